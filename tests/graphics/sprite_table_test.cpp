// The sprite and background tables at run time: adding from image files (missing, undecodable,
// valid), URLs with and without an image-request starter, replacing, duplicating, assigning and
// deleting.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "gfx_fixture.h"
#include "graphics/background.h"
#include "graphics/image_decode.h"
#include "graphics/sprite.h"
#include "graphics/texture_table.h"
#include "base/files.h"
#include "script/ds/ds_map.h"
#include "script/ds/ds_map_class.h"
#include "script/ds/ds_tables.h"
#include "support/test_files.h"

namespace {

// Runs the sprite and background tables against real files in a temporary directory, which the
// fixture builds for each test and removes again. One file is a valid 4 x 2 PNG, the other is
// plain text under a .png name. The file tests add, replace, copy and delete slots and check the
// indexes, counts and names that result. The URL tests pass the replies in by hand as a status and
// bytes, so they need no network. The tests expect exact slot numbers, so the tables must be empty
// when each one starts.
class SpriteTableTest : public RecordingFixture {
 protected:
  void SetUp() override {
    RecordingFixture::SetUp();
    GR_Texture_ClearTable();
    Sprite_DeleteAll();
    Background_FreeTextures();
    char dir[] = "/tmp/qx_sprite_table_XXXXXX";
    // mkdtemp writes the generated name over the X's in place, so dir has to be a writable array
    // and not a pointer to a literal.
    ASSERT_NE(mkdtemp(dir), nullptr);
    dir_ = dir;
    // A 4 x 2 strip: the left half red, the right half clear.
    std::vector<uint8_t> rgba(4 * 2 * 4, 0);
    for (int y = 0; y < 2; ++y)
      for (int x = 0; x < 2; ++x) {
        // Four bytes per pixel, four pixels per row: pixel (1, 1) starts at byte (1 * 4 + 1) * 4 =
        // 20. Only red and alpha are set; the buffer starts as zeros, so x = 2 and 3 stay fully
        // clear.
        uint8_t* p = &rgba[(y * 4 + x) * 4];
        p[0] = 255;
        p[3] = 255;
      }
    png_ = dir_ + "/strip.png";
    ASSERT_TRUE(GR_SavePNG_Path(png_.c_str(), rgba.data(), 4, 2));
    File_AddChosenForReading(png_.c_str());
    junk_ = dir_ + "/junk.png";
    FILE* f = std::fopen(junk_.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    // The file exists and opens but has no PNG signature, so adding it fails at decoding, a
    // different path from a missing file.
    std::fputs("not an image", f);
    std::fclose(f);
    File_AddChosenForReading(junk_.c_str());
  }
  void TearDown() override {
    Sprite_DeleteAll();
    Background_FreeTextures();
    GR_Texture_FreeAll();
    // rmdir removes only an empty directory, so both files have to go first.
    std::remove(png_.c_str());
    std::remove(junk_.c_str());
    rmdir(dir_.c_str());
    RecordingFixture::TearDown();
  }
  std::string dir_, png_, junk_;
};

// The entries of a ds map as text ("key=value"), in key order.
std::map<std::string, std::string> MapEntries(int index) {
  std::map<std::string, std::string> out;
  CDS_Map* m = g_DSMaps.Get(index);
  if (m == nullptr) return out;
  for (int id = m->FirstId(); id >= 0; id = m->NextId(id)) {
    const DS_MapNode* n = m->Node(id);
    // The kind decides whether str or val is read. Numbers are cut to whole ones before printing,
    // so 200.0 becomes "200" and compares equal to std::to_string of an int.
    std::string value = RValue_GetKind(&n->value) == VALUE_STRING
                            ? std::string(n->value.str != nullptr ? n->value.str : "")
                            : std::to_string(static_cast<long long>(n->value.val));
    out[n->key.str != nullptr ? n->key.str : ""] = value;
  }
  return out;
}

TEST_F(SpriteTableTest, AddingFromFilesAndUrls) {
  const std::string missing = dir_ + "/missing.png";
  EXPECT_EQ(Sprite_Add(missing.c_str(), 1, false, false, false, true, 0, 0), -1);
  EXPECT_EQ(Sprite_Add(missing.c_str(), 1, false, false, false, true, 0, 0), -1);  // the same index again
  EXPECT_EQ(Sprite_Count(), 0);
  EXPECT_EQ(Sprite_Add(junk_.c_str(), 1, false, false, false, true, 0, 0), -1);
  EXPECT_EQ(Sprite_Count(), 0);  // a failed add takes the count back
  // Two frames from a strip 4 wide make each frame 2 wide: frame 0 is the red half, frame 1 the
  // clear half. The flags ask for a precise sprite that is not transparent.
  int s = Sprite_Add(png_.c_str(), 2, true, false, false, true, 1, 0);
  ASSERT_EQ(s, 0);
  EXPECT_STREQ(Sprite_Name(s), "__newsprite0");
  EXPECT_EQ(Sprite_Find("__newsprite0"), 0);
  const CSprite* sprite = Sprite_Data(s);
  EXPECT_EQ(sprite->m_frameCount, 2);
  EXPECT_EQ(sprite->m_width, 2);
  EXPECT_EQ(sprite->m_xorigin, 1);
  // Not transparent: the image's own alpha is kept (the right frame stays clear), and no masks
  // are made from it (alpha masks are for transparent sprites).
  ASSERT_EQ(sprite->m_bitmaps.size(), 2u);
  EXPECT_EQ(sprite->m_bitmaps[0]->pixels[0] >> 24, 255u);
  EXPECT_EQ(sprite->m_bitmaps[1]->pixels[0] >> 24, 0u);
  EXPECT_EQ(sprite->MaskOf(0), nullptr);
  // No starter is installed here, yet the address still takes slot 1. Unlike a missing file, it
  // does not answer -1.
  int url = Sprite_Add("https://example.invalid/a.png", 1, false, false, false, true, 0, 0);
  EXPECT_EQ(url, 1);
  EXPECT_TRUE(Sprite_Exists(url));
  EXPECT_EQ(Sprite_Data(url)->m_frameCount, 0);  // empty until data would arrive
  EXPECT_EQ(Sprite_AddAlpha(missing.c_str(), 1, false, true, 0, 0), -1);
  EXPECT_EQ(Sprite_Count(), 2);
}

TEST_F(SpriteTableTest, ReplaceDuplicateAssignDelete) {
  // The slots are handed out in order: a is 0, b is 1 and the duplicate below is 2.
  int a = Sprite_Add(png_.c_str(), 1, false, false, false, true, 0, 0);
  int b = Sprite_AddEmpty();
  // Slot 7 was never added; replacing does not create it.
  EXPECT_FALSE(Sprite_Replace(7, png_.c_str(), 1, false, false, false, true, 0, 0));
  EXPECT_TRUE(Sprite_Replace(b, png_.c_str(), 2, false, false, false, true, 0, 0));
  EXPECT_EQ(Sprite_Data(b)->m_frameCount, 2);
  int c = Sprite_Duplicate(a);
  ASSERT_EQ(c, 2);
  EXPECT_STREQ(Sprite_Name(c), "__newsprite2");
  EXPECT_EQ(Sprite_Data(c)->m_width, 4);
  EXPECT_NE(Sprite_Data(c)->GetTPE(0), Sprite_Data(a)->GetTPE(0));  // textures of its own
  EXPECT_EQ(Sprite_Duplicate(9), -1);
  EXPECT_TRUE(Sprite_Assign(a, b));
  // a had one frame from its own add; two frames show that b's contents replaced them.
  EXPECT_EQ(Sprite_Data(a)->m_frameCount, 2);
  EXPECT_STREQ(Sprite_Name(a), "__newsprite0");  // the target keeps its name
  EXPECT_TRUE(Sprite_Delete(b));
  EXPECT_FALSE(Sprite_Exists(b));
  EXPECT_FALSE(Sprite_Delete(b));
  EXPECT_FALSE(Sprite_Assign(a, b));  // an empty source
  EXPECT_TRUE(Sprite_Assign(b, a));   // an empty target gets a sprite
  EXPECT_TRUE(Sprite_Exists(b));
  // Deleting b left its slot in the count, and assigning to b filled that same index again, so a,
  // b and c still make three.
  EXPECT_EQ(Sprite_Count(), 3);       // slots are never reused
}

TEST_F(SpriteTableTest, BackgroundsFromFiles) {
  const std::string missing = dir_ + "/missing.png";
  EXPECT_EQ(Background_Add(missing.c_str(), false, false, true), -1);
  EXPECT_EQ(Background_Count(), 0);
  // A file that exists but does not decode: -1, yet the new slot stays.
  EXPECT_EQ(Background_Add(junk_.c_str(), false, false, true), -1);
  EXPECT_EQ(Background_Count(), 1);
  // The undecodable file kept slot 0, so the valid one gets slot 1 and its default name carries
  // that number. A sprite add that fails to decode gives its slot back instead.
  int b = Background_Add(png_.c_str(), false, false, true);
  ASSERT_EQ(b, 1);
  EXPECT_STREQ(Background_Name(b), "__newbackground1");
  EXPECT_EQ(Background_Data(b)->GetWidth(), 4);
  EXPECT_TRUE(GR_Texture_Exists(Background_Data(b)->GetTexture()));
  int copy = Background_Duplicate(b);
  EXPECT_EQ(Background_Data(copy)->GetHeight(), 2);
  EXPECT_TRUE(Background_Delete(b));
  EXPECT_FALSE(Background_Exists(b));
  // Both ends are empty at this point: slot 0 holds the failed load and b has just been deleted.
  // The refusal comes from the empty source, since the next line shows that an empty target is
  // accepted.
  EXPECT_FALSE(Background_Assign(0, b));
  EXPECT_TRUE(Background_Assign(b, copy));
  EXPECT_TRUE(Background_Exists(b));
}

TEST_F(SpriteTableTest, BackgroundsWiderThanTheLargestTextureBecomeABlueImageOfThatSize) {
  // 4097 is one pixel more than the 4096 limit. The load still answers true, so only the size and
  // the pixel colour reveal that the image was substituted.
  std::vector<uint32_t> pixels(4097, 0xFF00FF00u);
  CBackground b;
  ASSERT_TRUE(b.LoadFromPixels(pixels.data(), 4097, 1, false, false, false, false));
  EXPECT_EQ(b.GetWidth(), 4096);
  EXPECT_EQ(b.GetHeight(), 1);
  ASSERT_NE(b.Bitmap(), nullptr);
  EXPECT_EQ(b.Bitmap()->pixels[0], 0xFF0000FFu);  // opaque blue, not the image's green
  EXPECT_TRUE(GR_Texture_Exists(b.GetTexture()));
}

// Loading needs a success status and data that decodes, while the map's "status" depends only on
// whether data came: it is "0" even for the 404 and the junk, and "-1" without data. The HTTP code
// is reported separately under "http_status".
TEST_F(SpriteTableTest, UrlCompletionsFillTheResultMapAndLoadWhatArrived) {
  std::string png = testfiles::ReadFile(png_), junk = "not an image";
  const auto* pngData = reinterpret_cast<const uint8_t*>(png.data());
  const auto* junkData = reinterpret_cast<const uint8_t*>(junk.data());
  const char* url = "https://example.invalid/strip.png";
  struct Case {
    int status;
    const uint8_t* data;
    uint32_t size;
    bool loaded;
    const char* mapStatus;
  } cases[] = {
      {200, pngData, static_cast<uint32_t>(png.size()), true, "0"},
      {404, pngData, static_cast<uint32_t>(png.size()), false, "0"},  // data, but not a success
      {200, junkData, static_cast<uint32_t>(junk.size()), false, "0"},  // an unknown format
      {200, nullptr, 0, false, "-1"},                                    // no data at all
  };
  for (const Case& c : cases) {
    // Fresh slots for each case, so an image loaded by an earlier case cannot hide a later one
    // that loads nothing.
    int s = Sprite_AddEmpty(), b = Background_AddEmpty();
    int spriteMap = DS_Map_CreateEmpty(), backgroundMap = DS_Map_CreateEmpty();
    // Asks for 2 frames with origin (1, 0). The result is 60 whether or not anything loaded, so
    // the checks below go by frame count and width.
    EXPECT_EQ(Sprite_HttpResult(s, 2, 1, 0, kUrlTransparent | kUrlPrecise, url, c.status, c.data, c.size, spriteMap),
              60);
    EXPECT_EQ(Background_HttpResult(b, kUrlPreload, url, c.status, c.data, c.size, backgroundMap), 60);
    std::map<std::string, std::string> expected = {
        {"filename", url}, {"id", std::to_string(s)}, {"http_status", std::to_string(c.status)},
        {"status", c.mapStatus}};
    EXPECT_EQ(MapEntries(spriteMap), expected) << c.status;
    // The two maps differ only in the slot number, so one expected map serves both. Comparing
    // whole maps also catches an extra key.
    expected["id"] = std::to_string(b);
    EXPECT_EQ(MapEntries(backgroundMap), expected) << c.status;
    EXPECT_EQ(Sprite_Data(s)->m_frameCount, c.loaded ? 2 : 0) << c.status;
    EXPECT_EQ(Background_Data(b)->GetWidth(), c.loaded ? 4 : 0) << c.status;
    if (c.loaded) {
      EXPECT_EQ(Sprite_Data(s)->m_xorigin, 1);
      EXPECT_TRUE(GR_Texture_Exists(Background_Data(b)->GetTexture()));
    }
    DS_Map_Destroy(spriteMap);
    DS_Map_Destroy(backgroundMap);
  }
  // A slot deleted while the request ran: the map is filled, nothing is loaded.
  int gone = Sprite_AddEmpty();
  Sprite_Delete(gone);
  int map = DS_Map_CreateEmpty();
  EXPECT_EQ(Sprite_HttpResult(gone, 1, 0, 0, 0, url, 200, pngData, static_cast<uint32_t>(png.size()), map), 60);
  EXPECT_EQ(MapEntries(map).at("id"), std::to_string(gone));
  EXPECT_FALSE(Sprite_Exists(gone));
  DS_Map_Destroy(map);
}

// Web addresses go to the installed starter with the slot and how to load it; the replace
// forms answer false at once. The reply comes back by kind to the sprite or background table.
TEST_F(SpriteTableTest, UrlsStartImageRequestsThatFillTheirSlot) {
  // Static so that the lambda can reach it without a capture. It outlives the test body, hence the
  // clear before use.
  static std::vector<std::pair<std::string, ImageRequest>> started;
  started.clear();
  ImageRequest_SetStarter([](const char* url, const ImageRequest& r) { started.emplace_back(url, r); });
  int s = Sprite_Add("http://127.0.0.1/s.png", 2, true, false, true, true, 3, 4);
  int b = Background_Add("https://127.0.0.1/b.png", true, false, true);
  // False here does not mean that nothing happened: the request was still started, as the third
  // and fourth records show.
  EXPECT_FALSE(Sprite_Replace(s, "https://127.0.0.1/r.png", 1, false, true, false, false, 0, 0));
  EXPECT_FALSE(Background_Replace(b, "http://127.0.0.1/q.png", false, true, false));
  // Slot 9 does not exist, so no request starts; five calls lead to only four records.
  EXPECT_FALSE(Sprite_Replace(9, "http://127.0.0.1/none.png", 1, false, true, false, false, 0, 0));
  // Taken out before the first ASSERT, which returns early on failure and would leave the starter
  // installed for later tests.
  ImageRequest_SetStarter(nullptr);
  ASSERT_EQ(started.size(), 4u);
  struct Want {
    const char* url;
    ImageRequest::Kind kind;
    int index, frames, xorigin, yorigin;
    uint32_t flags;
  } wants[] = {
      {"http://127.0.0.1/s.png", ImageRequest::kSprite, s, 2, 3, 4, kUrlPrecise | kUrlSmooth | kUrlPreload},
      {"https://127.0.0.1/b.png", ImageRequest::kBackground, b, 1, 0, 0, kUrlTransparent | kUrlPreload},
      {"https://127.0.0.1/r.png", ImageRequest::kSprite, s, 1, 0, 0, kUrlTransparent},
      {"http://127.0.0.1/q.png", ImageRequest::kBackground, b, 1, 0, 0, kUrlSmooth},
  };
  for (size_t i = 0; i < 4; ++i) {
    const ImageRequest& r = started[i].second;
    EXPECT_EQ(started[i].first, wants[i].url);
    EXPECT_EQ(r.kind, wants[i].kind) << i;
    EXPECT_EQ(r.index, wants[i].index) << i;
    EXPECT_EQ(r.flags, wants[i].flags) << i;
    // Frames and origin are compared for sprites only; the 1, 0, 0 in the background rows just
    // fill the table.
    if (r.kind == ImageRequest::kSprite) {
      EXPECT_EQ(r.frames, wants[i].frames) << i;
      EXPECT_EQ(r.xorigin, wants[i].xorigin) << i;
      EXPECT_EQ(r.yorigin, wants[i].yorigin) << i;
    }
  }
  std::string png = testfiles::ReadFile(png_);
  const auto* data = reinterpret_cast<const uint8_t*>(png.data());
  auto size = static_cast<uint32_t>(png.size());
  // Only the two add requests are completed. The replace requests stay unanswered, so the checks
  // below see what the adds asked for: 2 frames and y origin 4, kept although the image is only 2
  // high.
  EXPECT_EQ(ImageRequest_Complete(started[0].second, started[0].first.c_str(), 200, data, size, -1), 60);
  EXPECT_EQ(ImageRequest_Complete(started[1].second, started[1].first.c_str(), 200, data, size, -1), 60);
  EXPECT_EQ(Sprite_Data(s)->m_frameCount, 2);
  EXPECT_EQ(Sprite_Data(s)->m_yorigin, 4);
  EXPECT_EQ(Background_Data(b)->GetWidth(), 4);
}

}  // namespace
