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

// Whether the entry, rendered into a file's text and read again, gives back the section, the key
// and the value as written (and no other section).
bool ReadsBack(const std::string& section, const std::string& key, const std::string& value) {
  IniFile ini;
  ini.SetText(("[" + section + "]\r\n" + key + "=" + value + "\r\n").c_str());
  IniSection* first = ini.FirstSection();
  if (first == nullptr || first->next != nullptr || section != first->name) return false;
  if (first->entries == nullptr || first->entries->next != nullptr) return false;
  return key == first->entries->key && value == first->entries->value;
}

// A write that would not read back from the file as written is refused and changes nothing; one
// that would is written, and reads back through the rendered text, as written or as the reading
// rules make it (quotes taken off, blanks trimmed, an empty value no entry).
TEST(IniFile, WritesThatWouldNotReadBackAreRefused) {
  const std::string kDefault = "<none>";
  struct Case {
    std::string section, key, value;
    bool refused;
    bool readsBackAlone = false;  // refused though this reader would read it back on its own
    // Kept, but read back changed: under this key ("": the key written) as this value.
    std::string readKey = "";
    const char* readsBackAs = nullptr;
  } table[] = {
      {"s", "k", "a\n[x]\nk2=1", true},
      {"s", "k", "a\rb", true},
      {"s", "k", "a;b", true},
      {"s", "k", "#ff0000", true},
      {"s", "[x", "1", true},
      {"s", " \t[x", "1", true},
      {"s", "\n[x", "1", true},
      {"s", "\r#k", "1", true},
      {"s", ";k", "1", true},
      {"s", "#k", "1", true},
      {"s", "a=b", "1", true},
      {"a]b", "k", "1", true},
      {"s]", "k", "1", true},
      // A key is one line: cut at its line break, its value would go to another key.
      {"s", "k6\n", "v6", true},
      {"s", "k\r", "1", true},
      {"s", "\nk", "1", true},
      {"s", "a\nb", "1", true, true},
      // These read back as written.
      {"s", "k", "a=b [c] 'd' \"e\"", false},
      {"s", "a[b]", "1", false},
      {"s", "a;b#c", "1", false},
      {"a\nb", "k", "1", false},
      {"a[b", "k", "v", false},
      {"", "", "v", false},
      // These are kept and read back changed.
      {"s", "k", "'\"quoted'", false, false, "", "\"quoted"},
      {"s", "k", "\"'q'\"", false, false, "", "'q'"},
      {"s", "k", "  pad  ", false, false, "", "pad"},
      {"s", "k", "", false, false, "", kDefault.c_str()},  // no entry: the default
      {"s", " k5 ", "v5", false, false, "k5", "v5"},
  };
  for (const Case& c : table) {
    SCOPED_TRACE("[" + c.section + "] " + c.key + "=" + c.value);
    // The rule agrees with the reader: what it refuses does not read back (but for a key with a
    // line break inside it, which this reader reads whole and which leaves a line of no entry).
    if (c.refused) {
      EXPECT_EQ(ReadsBack(c.section, c.key, c.value), c.readsBackAlone);
    }
    IniFile ini;
    ini.SetText("[s]\nk=old\n");
    EXPECT_EQ(IniFile::WriteRefusal(c.section.c_str(), c.key.c_str(), c.value.c_str()) != nullptr, c.refused);
    EXPECT_EQ(ini.WriteString(c.section.c_str(), c.key.c_str(), c.value.c_str()), !c.refused);
    EXPECT_EQ(ini.IsDirty(), !c.refused);
    char* text = ini.ToText();
    if (c.refused) {
      EXPECT_STREQ(text, "[s]\r\nk=old\r\n");
    } else {
      IniFile again;
      again.SetText(text);
      const std::string& key = c.readKey.empty() ? c.key : c.readKey;
      const char* expected = c.readsBackAs != nullptr ? c.readsBackAs : c.value.c_str();
      EXPECT_STREQ(again.ReadString(c.section.c_str(), key.c_str(), kDefault.c_str()), expected);
      // Only a value read back changed does not read back as written.
      EXPECT_EQ(ReadsBack(c.section, c.key, c.value), c.readsBackAs == nullptr);
    }
    QX_FREE(text);
  }
}

}  // namespace
