// Ini texts: parsing rules, lookups, writes and the rendered text.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "base/ini_file.h"
#include "base/memory_manager.h"

namespace {

struct Lookup {
  const char* text;
  const char* section;
  const char* key;
  const char* value;  // null: no entry
};

TEST(IniFile, ParsingTable) {
  const Lookup cases[] = {
      {"[s]\nkey = value ; note\n", "s", "key", "value"},
      {"[s]\r\nkey=value\r\n", "s", "key", "value"},
      {"\xEF\xBB\xBF[s]\nk=v\n", "s", "k", "v"},
      {"junk before\n[s]\nk=v", "s", "k", "v"},
      {"[s]\nk=\"a;b#c\"  trailing\n", "s", "k", "a;b#c"},
      {"[s]\nk='single'\n", "s", "k", "single"},
      {"[s]\nk=\"unclosed\nnext=1\n", "s", "k", "unclosed"},
      {"[s]\nk=\nnext=1\n", "s", "k", nullptr},  // "=" last on its line: dropped
      {"[s]\nk=\nnext=1\n", "s", "next", "1"},
      {"[s]\nk= # only a comment\n", "s", "k", nullptr},
      {"[s]\n# comment\n; another\nk=v\t \n", "s", "k", "v"},
      {"[s]\nk=1\nk=2\n", "s", "k", "2"},  // the last occurrence wins
      {"[ a ]\nk=v\n", " a ", "k", "v"},   // section names are not trimmed
      {"[s]\nk=v\n", "S", "k", nullptr},   // names are case-sensitive
      {"[s]\nk=v\n[t\nx=y\n", "s", "k", "v"},  // "[" without "]" ends the parse
      {"[s]\nk=v\n[t\nx=y\n", "t", "x", nullptr},
      {"[s]\nno equals sign here", "s", "no equals sign here", nullptr},
      {"[a]\nk=1\n[b]\nk=2\n[a]\nk=3\n", "a", "k", "3"},
  };
  for (const Lookup& c : cases) {
    IniFile ini;
    EXPECT_TRUE(ini.SetText(c.text)) << c.text;
    IniEntry* e = ini.GetEntry(c.section, c.key);
    if (c.value == nullptr) {
      EXPECT_EQ(e, nullptr) << c.text;
    } else {
      ASSERT_NE(e, nullptr) << c.text;
      EXPECT_STREQ(e->value, c.value) << c.text;
    }
  }
}

TEST(IniFile, ReadsWithDefaults) {
  IniFile ini;
  ini.SetText("[DEFAULT]\nDebug=1\nScale=2.5\n");
  EXPECT_EQ(ini.ReadReal("DEFAULT", "Debug", 0), 1);
  EXPECT_EQ(ini.ReadReal("DEFAULT", "Missing", 7), 7);
  EXPECT_DOUBLE_EQ(ini.ReadFloat("DEFAULT", "Scale", 0), 2.5);
  EXPECT_STREQ(ini.ReadString("OTHER", "x", "def"), "def");
  IniFile empty;
  EXPECT_FALSE(empty.SetText(nullptr));
  EXPECT_STREQ(empty.ReadString("a", "b", "d"), "d");
}

TEST(IniFile, RenderingReversesOrderAndRoundTrips) {
  IniFile ini;
  ini.SetText("[one]\na=1\nb=2\n[two]\nc=3\n");
  char* text = ini.ToText();
  EXPECT_STREQ(text, "[two]\r\nc=3\r\n[one]\r\nb=2\r\na=1\r\n");
  // Reading the rendering back gives the same entries.
  IniFile again;
  again.SetText(text);
  EXPECT_STREQ(again.ReadString("one", "a", ""), "1");
  EXPECT_STREQ(again.ReadString("two", "c", ""), "3");
  QX_FREE(text);
}

TEST(IniFile, WritesAndDeletes) {
  IniFile ini;
  ini.SetText("[s]\nk=v\n");
  EXPECT_FALSE(ini.IsDirty());
  EXPECT_TRUE(ini.WriteString("s", "k", "new"));
  EXPECT_TRUE(ini.IsDirty());
  EXPECT_TRUE(ini.WriteString("t", "x", "1"));
  EXPECT_FALSE(ini.WriteString(nullptr, "x", "1"));
  EXPECT_TRUE(ini.WriteString("SYSTEM_COMMAND", "anything", "x"));
  EXPECT_EQ(ini.GetSection("SYSTEM_COMMAND"), nullptr);
  EXPECT_STREQ(ini.ReadString("s", "k", ""), "new");
  EXPECT_TRUE(ini.DeleteKey("s", "k"));
  EXPECT_FALSE(ini.DeleteKey("s", "k"));
  EXPECT_TRUE(ini.DeleteSection("t"));
  EXPECT_EQ(ini.GetSection("t"), nullptr);
  char* text = ini.ToText();
  EXPECT_STREQ(text, "[s]\r\n");
  QX_FREE(text);
}

}  // namespace
