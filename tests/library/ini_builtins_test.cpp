// The ini built-ins over one open ini file, and the in-memory registry.
#include <string>
#include <vector>

#include "file_test_util.h"

using namespace libtest;

namespace {

// Runs the ini and registry built-ins by name and checks what they return, what they report and
// which files they leave in the save and game folders. The ini calls share one open file: an open
// call sets it, reads and writes act on it in memory, and its text reaches disk at a close, at a
// flush command or when another file is opened. The steps inside a test therefore build on one
// another and cannot be reordered freely. The registry needs no open call and keeps its entries
// until File_CloseAll.
class IniBuiltins : public FileGroupTest {};

TEST_F(IniBuiltins, WithoutAnOpenFileEachFunctionReportsAndYieldsItsPreset) {
  // Closing with nothing open is no error: it gives the empty text and reports nothing, unlike the
  // calls in the table below.
  EXPECT_EQ(Str("ini_close", {}), "");
  EXPECT_TRUE(Reports().empty());
  struct Case {
    const char* name;
    std::vector<RValue> args;
    const char* report;
  } cases[] = {
      {"ini_read_string", {T("s"), T("k"), T("d")}, "Trying to read from undefined INI file"},
      {"ini_write_string", {T("s"), T("k"), T("v")}, "Trying to read from undefined INI file"},
      {"ini_write_real", {T("s"), T("k"), R(1)}, "Trying to read from undefined INI file"},
      {"ini_key_exists", {T("s"), T("k")}, "Trying to read from undefined INI file"},
      {"ini_section_exists", {T("s")}, "Trying to read from undefined INI file"},
      {"ini_key_delete", {T("s"), T("k")}, "Trying to change undefined INI file"},
      {"ini_section_delete", {T("s")}, "Trying to change undefined INI file"},
  };
  // Captured reports pile up, so they are cleared before each call; otherwise the comparison with
  // a one-element vector would fail from the second case on.
  for (Case& c : cases) {
    ClearCaptured();
    Call(c.name, c.args);
    EXPECT_EQ(Reports(), std::vector<std::string>{c.report}) << c.name;
  }
  // The two readers differ here: the string reader drops the caller's default "d" and gives the
  // empty text, while the real reader hands back its default 4.5.
  EXPECT_EQ(Str("ini_read_string", {T("s"), T("k"), T("d")}), "");
  EXPECT_EQ(Num("ini_read_real", {T("s"), T("k"), R(4.5)}), 4.5);
}

TEST_F(IniBuiltins, ArgumentKindsAreChecked) {
  // A file must be open, or these calls would report the undefined file instead of their argument
  // types.
  Call("ini_open_from_string", {T("[s]\nk=5\n")});
  struct Case {
    const char* name;
    std::vector<RValue> args;
    const char* report;
  } cases[] = {
      {"ini_read_string", {T("s"), T("k"), R(1)}, "ini_read_string wrong type of arguments"},
      {"ini_read_real", {T("s"), T("k"), T("1")}, "ini_read_real wrong type of arguments"},
      {"ini_write_string", {T("s"), R(1), T("v")}, "Wrong argument types for ini_write_string"},
      {"ini_write_real", {T("s"), T("k"), T("v")}, "Wrong argument types for ini_write_real"},
  };
  for (Case& c : cases) {
    ClearCaptured();
    Call(c.name, c.args);
    EXPECT_EQ(Reports(), std::vector<std::string>{c.report}) << c.name;
  }
  ClearCaptured();
  // A number as file name is refused before the open file is given up: the read below still finds
  // k=5 and not its default 0.
  Call("ini_open", {R(3)});
  EXPECT_EQ(Reports(), std::vector<std::string>{"FATAL:invalid parameter"});
  EXPECT_EQ(Num("ini_read_real", {T("s"), T("k"), R(0)}), 5);  // still the same file
}

TEST_F(IniBuiltins, ReadingWritingAndTheTextAtClose) {
  Call("ini_open_from_string", {T("[video]\nscale=2\nname=abc\n")});
  EXPECT_EQ(Str("ini_read_string", {T("video"), T("name"), T("none")}), "abc");
  EXPECT_EQ(Str("ini_read_string", {T("video"), T("absent"), T("none")}), "none");
  EXPECT_EQ(Num("ini_read_real", {T("video"), T("scale"), R(9)}), 2);
  EXPECT_EQ(Num("ini_read_real", {T("video"), T("name"), R(9)}), 0);  // no number: 0, not the default
  EXPECT_EQ(Num("ini_read_real", {T("video"), T("absent"), R(9)}), 9);
  // Reals are stored as text with six decimals, so 1.5 reads back as "1.500000".
  Call("ini_write_real", {T("video"), T("gamma"), R(1.5)});
  EXPECT_EQ(Str("ini_read_string", {T("video"), T("gamma"), T("")}), "1.500000");
  EXPECT_EQ(Num("ini_key_exists", {T("video"), T("gamma")}), 1);
  Call("ini_key_delete", {T("video"), T("name")});
  EXPECT_EQ(Num("ini_key_exists", {T("video"), T("name")}), 0);
  // Deleting one key leaves the section in place, as scale and gamma are still in it.
  EXPECT_EQ(Num("ini_section_exists", {T("video")}), 1);
  Call("ini_section_delete", {T("video")});
  EXPECT_EQ(Num("ini_section_exists", {T("video")}), 0);
  Call("ini_write_string", {T("s"), T("k"), T("v")});
  // The section video is gone, so only s is left; lines end in CR LF although the text was opened
  // with bare line feeds.
  EXPECT_EQ(Str("ini_close", {}), "[s]\r\nk=v\r\n");
  EXPECT_EQ(Str("ini_close", {}), "");
}

TEST_F(IniBuiltins, AChangedFileIsWrittenAtCloseAnUnchangedOneIsNot) {
  WriteGame("settings.ini", "[a]\nx=1\n");
  Call("ini_open", {T("settings.ini")});
  // The returned text has CR LF endings even though nothing changed; that difference alone does
  // not count as a change, so no save copy appears.
  EXPECT_EQ(Str("ini_close", {}), "[a]\r\nx=1\r\n");
  EXPECT_FALSE(InSave("settings.ini"));

  Call("ini_open", {T("settings.ini")});
  Call("ini_write_string", {T("a"), T("y"), T("2")});
  // The text that close returns is the same text it writes. It goes to the save folder, and the
  // game's own copy keeps its bytes.
  std::string text = Str("ini_close", {});
  EXPECT_EQ(ReadSave("settings.ini"), text);
  EXPECT_EQ(ReadGame("settings.ini"), "[a]\nx=1\n");

  // Opening another file closes (and writes) the open one; a file still open at exit is written.
  Call("ini_open", {T("one.ini")});
  Call("ini_write_string", {T("s"), T("k"), T("1")});
  Call("ini_open", {T("two.ini")});
  EXPECT_EQ(ReadSave("one.ini"), "[s]\r\nk=1\r\n");
  Call("ini_write_real", {T("s"), T("k"), R(2)});
  // Stands in for the program's exit: two.ini was never closed by a call.
  File_CloseAll();
  EXPECT_EQ(ReadSave("two.ini"), "[s]\r\nk=2.000000\r\n");
}

TEST_F(IniBuiltins, TheFlushCommandWritesAtOnce) {
  Call("ini_open", {T("flush.ini")});
  Call("ini_write_string", {T("s"), T("k"), T("v")});
  EXPECT_FALSE(InSave("flush.ini"));
  // This section, key and value together act as a command, not an entry: the file written holds
  // only [s], and it is on disk while still open.
  Call("ini_write_string", {T("SYSTEM_COMMAND"), T("INI_FILE_FLUSH"), T("NOW")});
  EXPECT_EQ(ReadSave("flush.ini"), "[s]\r\nk=v\r\n");
}

// A write that would not read back from the file as written (here a value that would forge a
// section and a key, and a key that would be read as the one there) is refused with a warning
// naming the call, and the file stays as it was.
TEST_F(IniBuiltins, WritesThatWouldNotReadBackAreRefusedWithAWarning) {
  WriteSave("kept.ini", "[s]\r\nk=old\r\n");
  Call("ini_open", {T("kept.ini")});
  ClearCaptured();
  // Written as it stands, this value would end the line after "a" and add a section x holding
  // k2=1.
  Call("ini_write_string", {T("s"), T("k"), T("a\n[x]\nk2=1")});
  // The line would be split at the first "=", giving a key a instead of "a=b".
  Call("ini_write_real", {T("s"), T("a=b"), R(1)});
  Call("ini_write_string", {T("s"), T("k\n"), T("forged")});
  // Adjacent literals join, so the five pieces below are three warnings, one for each refused
  // write.
  EXPECT_EQ(ConsoleLines(), (std::vector<std::string>{
                                "WARNING: ini_write_string refused: the value holds a line break, \"#\" or \";\", "
                                "which would not read back\n",
                                "WARNING: ini_write_real refused: the key holds \"=\", which would not read back\n",
                                "WARNING: ini_write_string refused: the key holds a line break, which would not read "
                                "back\n"}));
  EXPECT_TRUE(Reports().empty());
  EXPECT_EQ(Str("ini_read_string", {T("s"), T("k"), T("")}), "old");
  EXPECT_EQ(Num("ini_section_exists", {T("x")}), 0);
  EXPECT_EQ(Str("ini_close", {}), "[s]\r\nk=old\r\n");
  EXPECT_EQ(ReadSave("kept.ini"), "[s]\r\nk=old\r\n");
  // A write that reads back still goes through, and the flush command is no entry.
  Call("ini_open", {T("kept.ini")});
  Call("ini_write_string", {T("s"), T("k"), T("new")});
  Call("ini_write_string", {T("SYSTEM_COMMAND"), T("INI_FILE_FLUSH"), T("NOW")});
  EXPECT_EQ(ReadSave("kept.ini"), "[s]\r\nk=new\r\n");
}

TEST_F(IniBuiltins, TheRegistryLivesInMemoryOnly) {
  EXPECT_EQ(Num("registry_exists", {T("score")}), 0);
  EXPECT_EQ(Str("registry_read_string", {T("score")}), "");
  EXPECT_EQ(Num("registry_read_real", {T("score")}), 0);
  // The registry keeps a real as text with six decimals but still reads it back as the number
  // 12.25.
  Call("registry_write_real", {T("score"), R(12.25)});
  EXPECT_EQ(Str("registry_read_string", {T("score")}), "12.250000");
  EXPECT_EQ(Num("registry_read_real", {T("score")}), 12.25);
  // Replaces the entry whatever kind it had; a text that is no number then reads as 0.
  Call("registry_write_string", {T("score"), T("high")});
  EXPECT_EQ(Str("registry_read_string", {T("score")}), "high");
  EXPECT_EQ(Num("registry_read_real", {T("score")}), 0);
  EXPECT_EQ(Num("registry_exists", {T("Score")}), 0);  // names compare exactly
  // The other roots never see the plain entries.
  EXPECT_EQ(Str("registry_read_string_ext", {T("root"), T("score")}), "");
  EXPECT_EQ(Num("registry_exists_ext", {T("root"), T("score")}), 0);
  // The separation holds the other way too: an entry under a named root is not seen by the plain
  // calls.
  Call("registry_write_string_ext", {T("root"), T("k"), T("v")});
  EXPECT_EQ(Num("registry_exists", {T("k")}), 0);
  File_CloseAll();
  EXPECT_EQ(Num("registry_exists", {T("score")}), 0);  // empty at every run
}

}  // namespace
