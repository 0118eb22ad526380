// TFont over fontconfig: the face matched for each style, the name buffer's reuse, separate
// copies of the name, fonts that never share a handle, and every setter making the face again.
#include <gtest/gtest.h>

#include <fontconfig/fontconfig.h>

#include <cstring>
#include <memory>

#include <ft2build.h>
#include FT_FREETYPE_H

#include "graphics/font.h"
#include "graphics/system_font.h"
#include "base/memory_manager.h"

namespace {

class SystemFontTest : public ::testing::Test {
 protected:
  void SetUp() override {
    font.SetName("DejaVu Sans");
    font.SetSize(16);
    if (font.GetHandle() == nullptr || font.GetHandle()->family.find("DejaVu") == std::string::npos)
      GTEST_SKIP() << "DejaVu Sans is not installed";
  }
  TFont font;
};

TEST_F(SystemFontTest, StylesPickWeightAndSlant) {
  struct Case {
    int32_t style;
    bool bold, italic;
  };
  for (Case c : {Case{0, false, false}, Case{1, true, false}, Case{2, false, true}, Case{3, true, true},
                 Case{16, false, false}}) {
    font.SetStyle(c.style);
    const SystemFontHandle* h = font.GetHandle();
    ASSERT_NE(h, nullptr) << c.style;
    EXPECT_EQ(font.GetStyle(), c.style);
    EXPECT_EQ(h->weight, c.bold ? 700 : 400) << c.style;
    EXPECT_EQ(h->italic, c.italic) << c.style;
    EXPECT_EQ(h->matchedWeight >= FC_WEIGHT_BOLD, c.bold) << c.style << " " << h->file;
    EXPECT_EQ(h->matchedSlant != FC_SLANT_ROMAN, c.italic) << c.style << " " << h->file;
    EXPECT_NE(h->face, nullptr) << c.style;
  }
  // Style 16 has no effect on the face: the same file as style 0.
  font.SetStyle(0);
  std::string plain = font.GetHandle()->file;
  font.SetStyle(16);
  EXPECT_EQ(font.GetHandle()->file, plain);
}

TEST_F(SystemFontTest, NamesAreCopiedAndTheirBufferReused) {
  font.SetName("DejaVu Sans Mono");
  char* buffer = font.GetName();
  ASSERT_NE(buffer, nullptr);
  EXPECT_STREQ(buffer, "DejaVu Sans Mono");
  char* again = font.GetName();
  EXPECT_NE(again, buffer);  // a separate copy each time
  MemoryManager::Free(buffer);
  MemoryManager::Free(again);
  // A shorter name reuses the buffer; a longer one takes one large enough.
  const char* own = font.NameBuffer();
  font.SetName("Sans");
  EXPECT_EQ(font.NameBuffer(), own);
  EXPECT_EQ(font.GetHandle()->requested, "Sans");
  font.SetName("DejaVu Sans Mono Bold Oblique");
  EXPECT_GE(MemoryManager::GetSize(font.NameBuffer()), std::strlen("DejaVu Sans Mono Bold Oblique") + 1);
  EXPECT_STREQ(font.NameBuffer(), "DejaVu Sans Mono Bold Oblique");
  font.SetName(nullptr);
  EXPECT_EQ(font.GetName(), nullptr);
  EXPECT_EQ(font.GetHandle()->requested, "");
}

TEST_F(SystemFontTest, AssignedFontsKeepHandlesOfTheirOwn) {
  font.SetValue(7);
  font.SetStyle(3);
  auto copy = std::make_unique<TFont>();
  copy->Assign(font);
  EXPECT_EQ(copy->GetValue(), 7);
  EXPECT_EQ(copy->GetSize(), 16);
  EXPECT_EQ(copy->GetStyle(), 3);
  ASSERT_NE(copy->GetHandle(), nullptr);
  EXPECT_NE(copy->GetHandle()->serial, font.GetHandle()->serial);
  EXPECT_EQ(copy->GetHandle()->file, font.GetHandle()->file);
  copy.reset();
  // The first font's face is still usable.
  ASSERT_NE(font.GetHandle()->face, nullptr);
  EXPECT_EQ(FT_Load_Char(font.GetHandle()->face, 'A', 0), 0);
}

TEST_F(SystemFontTest, EverySetterMakesTheFaceAgain) {
  uint32_t before = font.GetHandle()->serial;
  font.SetValue(3);
  EXPECT_GT(font.GetHandle()->serial, before);
  before = font.GetHandle()->serial;
  font.SetSize(20);
  EXPECT_GT(font.GetHandle()->serial, before);
  EXPECT_EQ(font.GetHandle()->height, 20);
}

TEST_F(SystemFontTest, AFontRecordMakesATFontOfItsStyle) {
  CFontQX record(nullptr, 0, 0, -1);
  std::unique_ptr<TFont> made(record.CreateTFont());
  EXPECT_EQ(made->GetStyle(), 0);
  EXPECT_EQ(made->GetSize(), 10);
  char* name = made->GetName();
  EXPECT_STREQ(name, "debug");
  MemoryManager::Free(name);
}

}  // namespace
