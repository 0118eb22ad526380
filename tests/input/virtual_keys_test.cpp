// The virtual buttons: options.ini sections, what IO_Init keeps, the saved-game form and its
// refusals, and the keys and buttons a contact drives.
#include <gtest/gtest.h>

#include <string>

#include "base/ini_file.h"
#include "graphics/d3d_device.h"
#include "input/input_fixture.h"
#include "input/virtual_keys.h"
#include "os/window/window.h"
#include "script/buffer/buffer.h"
#include "script/buffer/save_io.h"
#include "script/variables/constants.h"

namespace {

// The tests feed options text to the input layer, then check the button records it fills, their
// saved form, and the key and mouse state they drive. ReadIni turns text into records,
// IO_VirtualKey_Get exposes them for checks or direct edits, and UsedCount tallies them. The
// records are shared state that a further read adds to, so a test that needs an empty start resets
// them itself. The constants are set up before the input layer and freed after it, so names such
// as VK_LEFT resolve while a test reads its options.
class VirtualKeysTest : public InputTest {
 protected:
  void SetUp() override {
    Code_Constant_Free();
    Code_Constant_Init();
    InputTest::SetUp();
  }
  void TearDown() override {
    InputTest::TearDown();
    Code_Constant_Free();
  }
  static void ReadIni(const std::string& text) {
    IniFile ini;
    ini.SetText(text.c_str());
    IO_ReadIniOptions(&ini);
  }
  static int UsedCount() {
    int n = 0;
    for (int i = 0; i < IO_VIRTUAL_KEYS; ++i) n += IO_VirtualKey_Get(i)->used & 1;
    // Masking bit 0 counts a record once whatever its other bits: a used value of 5 adds 1.
    return n;
  }
};

TEST_F(VirtualKeysTest, ButtonsFromOptionsIni) {
  struct Case {
    const char* key;
    const char* button;
    int32_t wantKey, wantButton;
  };
  // An unknown VK_ name gives 0, while vk_left and A give the code of their first character.
  // MB_LEFT as a KEY gives 0, not 'M', and a BUTTON must be a name, so "2" gives 0.
  const Case cases[] = {
      {"VK_LEFT", "", 37, 0},         {"vk_left", "", 'v', 0},  // only the capital prefix names a constant
      {"VK_NOSUCHKEY", "", 0, 0},    {"A", "", 'A', 0},      {"MB_LEFT", "MB_RIGHT", 0, 2},
      {"", "MB_MIDDLE", 0, 3},       {"", "MB_NONESUCH", 0, 0}, {"", "2", 0, 0},
  };
  std::string text = "[IO_VIRTUAL_BUTTONS]\nNUM_BUTTONS=" + std::to_string(std::size(cases)) + "\nTEXTURE=pad.png\n";
  for (size_t i = 0; i < std::size(cases); ++i) {
    text += "[IO_BUTTON_" + std::to_string(i) + "]\nX=10\nY=20\nW=30\nH=40\nU=1\nV=2\n";
    // An empty string leaves the line out, so its expected 0 covers a missing entry.
    if (cases[i].key[0]) text += std::string("KEY=") + cases[i].key + "\n";
    if (cases[i].button[0]) text += std::string("BUTTON=") + cases[i].button + "\n";
  }
  ReadIni(text);
  EXPECT_STREQ(IO_VirtualKeys_Texture(), "pad.png");
  for (size_t i = 0; i < std::size(cases); ++i) {
    const VirtualKey* k = IO_VirtualKey_Get(static_cast<int>(i));
    EXPECT_EQ(k->used, 1) << i;
    EXPECT_EQ(k->id, i);
    EXPECT_EQ(k->key, cases[i].wantKey) << cases[i].key;
    EXPECT_EQ(k->button, cases[i].wantButton) << cases[i].button;
    EXPECT_EQ(k->x1, 10);
    // W and H are sizes but the record keeps edges: 10 + 30 = 40 and 20 + 40 = 60.
    EXPECT_EQ(k->x2, 40);
    EXPECT_EQ(k->y2, 60);
    EXPECT_EQ(k->u, 1);
  }
  // Start-up's IO_Init comes after the loader read the file: the buttons stay.
  IO_Init();
  EXPECT_EQ(UsedCount(), static_cast<int>(std::size(cases)));
  IO_VirtualKey_Delete(0);
  IO_VirtualKey_Delete(-1);
  IO_VirtualKey_Delete(IO_VIRTUAL_KEYS);
  // Record 0 is found although those from 8 on are free too.
  EXPECT_EQ(IO_VirtualKey_FindFree(), 0);
  IO_VirtualKey_ClearAll();
  EXPECT_EQ(UsedCount(), 0);
}

TEST_F(VirtualKeysTest, CountsBelowZeroOrBeyondTheRecordsTakeWhatFits) {
  ReadIni("[IO_VIRTUAL_BUTTONS]\nNUM_BUTTONS=-4\n");
  EXPECT_EQ(UsedCount(), 0);
  ReadIni("[IO_VIRTUAL_BUTTONS]\nNUM_BUTTONS=100\n");
  // The second read takes free records instead of overwriting the first 100, and stops when none
  // is left.
  ReadIni("[IO_VIRTUAL_BUTTONS]\nNUM_BUTTONS=100\n");
  EXPECT_EQ(UsedCount(), IO_VIRTUAL_KEYS);
  EXPECT_EQ(IO_VirtualKey_FindFree(), -1);
  EXPECT_EQ(IO_VirtualKey_Get(IO_VIRTUAL_KEYS), nullptr);
  EXPECT_EQ(IO_VirtualKey_Get(-1), nullptr);
}

TEST_F(VirtualKeysTest, SavedFormRoundTripsAndDamagedFormsChangeNothing) {
  ReadIni("[IO_VIRTUAL_BUTTONS]\nNUM_BUTTONS=2\n[IO_BUTTON_0]\nX=-5\nW=7\nKEY=VK_SPACE\n[IO_BUTTON_1]\nBUTTON=MB_LEFT\n");
  IO_VirtualKey_Get(1)->used |= 4;
  Buffer_Standard saved(1, BUFFER_GROW, 1);
  IO_VirtualKeys_Save(&saved);
  // An 8-byte header, version then count, comes before 44 bytes for each record, used or not.
  ASSERT_EQ(saved.m_Cursor, 8 + IO_VIRTUAL_KEYS * 44);
  std::string bytes(reinterpret_cast<const char*>(saved.m_pData), static_cast<size_t>(saved.m_Cursor));

  IO_VirtualKeys_Reset();
  // Loading starts at the cursor, which saving left at the end.
  saved.Seek(0, 0);
  ASSERT_TRUE(IO_VirtualKeys_Load(&saved));
  EXPECT_EQ(IO_VirtualKey_Get(0)->x1, -5);
  EXPECT_EQ(IO_VirtualKey_Get(0)->x2, 2);
  EXPECT_EQ(IO_VirtualKey_Get(0)->key, 32);
  EXPECT_EQ(IO_VirtualKey_Get(1)->used, 5);
  EXPECT_EQ(IO_VirtualKey_Get(1)->button, 1);
  EXPECT_EQ(IO_VirtualKey_Get(127)->id, 127);

  // Record 3 is a marker that the saved form holds as unused. A load that applied even part of a
  // refused form could clear it or bring back records 0 and 1, changing the count.
  auto refused = [&](std::string form, const char* why) {
    IO_VirtualKeys_Reset();
    IO_VirtualKey_Get(3)->used = 1;
    Buffer_Standard b(static_cast<int>(form.size()), BUFFER_FIXED, 1);
    memcpy(b.m_pData, form.data(), form.size());
    EXPECT_FALSE(IO_VirtualKeys_Load(&b)) << why;
    EXPECT_EQ(UsedCount(), 1) << why;
    EXPECT_EQ(IO_VirtualKey_Get(3)->used, 1) << why;
  };
  std::string wrongVersion = bytes;
  // 850 is 0x352, so changing the low byte is enough.
  wrongVersion[0] = 0x52;  // 850
  refused(wrongVersion, "version 850");
  std::string wrongCount = bytes;
  wrongCount[4] = 127;
  refused(wrongCount, "count 127");
  // Only the last record is cut, so the load must find the shortage before it changes the earlier
  // ones.
  refused(bytes.substr(0, bytes.size() - 1), "one byte short");
  refused(bytes.substr(0, 8), "the header alone");
  refused("", "empty");
  EXPECT_FALSE(IO_VirtualKeys_Load(nullptr));
}

// A contact in a key button's rectangle presses the key, holds it while it stays and releases it
// when it goes; a mouse button's does the same on device 0. Rectangles take their left and top
// edge, not their right and bottom one.
TEST_F(VirtualKeysTest, ContactsDriveKeysAndButtons) {
  // Copies the global sizes when built and puts them back on leaving the test, so later tests see
  // them unchanged.
  struct Sizes {
    int32_t w = g_GameWidth, h = g_GameHeight, ww = g_WindowWidth, wh = g_WindowHeight;
    ~Sizes() {
      g_GameWidth = w, g_GameHeight = h, g_WindowWidth = ww, g_WindowHeight = wh;
    }
  } saved;
  // With game and window the same size, contacts and rectangles share one scale.
  g_GameWidth = g_WindowWidth = 200;
  g_GameHeight = g_WindowHeight = 100;
  ReadIni("[IO_VIRTUAL_BUTTONS]\nNUM_BUTTONS=2\n[IO_BUTTON_0]\nX=10\nY=10\nW=20\nH=20\nKEY=VK_UP\n"
          "[IO_BUTTON_1]\nX=50\nY=10\nW=20\nH=20\nBUTTON=MB_RIGHT\n");
  IO_Touch_SetContact(0, 10, 10);
  IO_Touch_SetContact(1, 50, 29);
  IO_Update();
  EXPECT_TRUE(IO_Key_Pressed(oswin::VK_UP));
  EXPECT_TRUE(IO_Mouse_Button_Pressed(2, 0));
  // The last point inside 10 to 30 on both axes, so the key stays held without a new press.
  IO_Touch_SetContact(0, 29, 29);
  IO_Touch_SetContact(1, 70, 10);  // the right edge: outside
  IO_Update();
  EXPECT_FALSE(IO_Key_Pressed(oswin::VK_UP));
  EXPECT_TRUE(IO_Key_Down(oswin::VK_UP));
  EXPECT_TRUE(IO_Mouse_Button_Released(2, 0));
  IO_Update();  // contacts are used up: the key is let go
  EXPECT_TRUE(IO_Key_Released(oswin::VK_UP));
  EXPECT_FALSE(IO_Key_Down(oswin::VK_UP));
}

}  // namespace
