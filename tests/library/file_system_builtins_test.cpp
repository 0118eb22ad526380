// Files and directories as wholes, listings and their masks, file-name parts, the command line,
// the environment and the starting of programs.
#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "file_test_util.h"
#include "os/process/process.h"

using namespace libtest;

namespace {

// Calls the file-group built-ins by name through the fixture's helpers and compares their return
// values, their console lines and the files they leave behind. Each TEST_F case begins with a
// fresh game directory and save directory, so cases cannot see each other's files; the mask cases
// need no files and use a plain TEST. Listing wraps the first, next, close sequence of a search
// for the cases that compare whole listings. The command line, PATH and the process backend belong
// to the whole process, so the cases that change them put them back themselves.
class FileSystemBuiltins : public FileGroupTest {
 protected:
  // Collects names until the built-ins return an empty string, which is the end mark. The search
  // position is not passed between the calls, so one search must finish before the next begins.
  // Names stay in the order returned, because callers check that order too.
  std::vector<std::string> Listing(const char* mask, double attributes) {
    std::vector<std::string> names;
    for (std::string name = Str("file_find_first", {T(mask), R(attributes)}); !name.empty();
         name = Str("file_find_next", {}))
      names.push_back(name);
    Call("file_find_close", {});
    return names;
  }
};

TEST(FileMasks, MatchAsTheOriginalPlatformListsNames) {
  // Letter case is ignored, and a mask ending in ".*" also accepts a name with no dot, as "save.*"
  // does "save". A "?" takes exactly one character, so "?.txt" refuses "ab.txt". The mask must use
  // up the whole name: "*a*b" fails on "xaxxbx" because the last x is left over.
  struct Case {
    const char* mask;
    const char* name;
    bool match;
  } cases[] = {
      {"*.*", "readme", true},   {"*.*", "a.b.c", true},      {"*", ".hidden", true},
      {"*.txt", "A.TXT", true},  {"*.txt", "a.txt.bak", false}, {"?.txt", "ab.txt", false},
      {"?.txt", "b.txt", true},  {"save*", "Save1.dat", true},  {"save.*", "save", true},
      {"s*e?.dat", "sXXe1.dat", true}, {"*a*b*", "xaxxbx", true}, {"*a*b", "xaxxbx", false},
      {"", "x", false},          {"x", "", false},            {"*", "", true},
  };
  for (const Case& c : cases) EXPECT_EQ(File_MaskMatches(c.mask, c.name), c.match) << c.mask << " " << c.name;
}

TEST_F(FileSystemBuiltins, ListingsTakeBothPlacesOnceAndHonourTheDirectoryBit) {
  // Written before a.sav, so the expected a, b order cannot come from creation order alone.
  WriteSave("b.sav", "1");
  WriteSave("a.sav", "1");
  WriteGame("a.sav", "game copy");
  WriteGame("c.sav", "1");
  WriteGame("notes.txt", "1");
  // The name fits the mask, so only the attribute argument decides whether it is listed. A plain
  // mkdir makes one level only, so the WriteSave calls above must come first to create the save
  // directory itself.
  mkdir((save_ + "slots.sav").c_str(), 0755);
  EXPECT_EQ(Listing("*.sav", 0), (std::vector<std::string>{"a.sav", "b.sav", "c.sav"}));
  // The order shows two runs: the save directory's names sorted, then game names not yet seen.
  // That is why c.sav follows slots.sav, and why a.sav, present in both places, appears once.
  EXPECT_EQ(Listing("*.sav", 16), (std::vector<std::string>{"a.sav", "b.sav", "slots.sav", "c.sav"}));
  EXPECT_EQ(Listing("*.none", 0), std::vector<std::string>{});
  WriteSave("sub/inner.sav", "1");
  // Names come back without the "sub/" of the mask.
  EXPECT_EQ(Listing("sub/*.*", 0), std::vector<std::string>{"inner.sav"});
  // The search is over after its close, and after a search that found nothing.
  EXPECT_EQ(Str("file_find_next", {}), "");
}

TEST_F(FileSystemBuiltins, AttributesOfFilesAndDirectories) {
  WriteSave("plain.txt", "1");
  WriteSave(".dot", "1");
  WriteGame("game.txt", "1");
  mkdir((save_ + "dir").c_str(), 0755);
  // Here 32 answers for plain files, 16 for directories and 2 for names with a leading dot. The
  // absent file is asked with several bits at once and still gives 0.
  struct Case {
    const char* name;
    double wanted;
    double result;
  } cases[] = {
      {"plain.txt", 32, 1}, {"plain.txt", 16, 0}, {".dot", 2, 1},   {"plain.txt", 2, 0},
      {"dir", 16, 1},       {"dir", 32, 0},       {"game.txt", 32, 1}, {"absent", 55, 0},
      {"plain.txt", 4, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(Num("file_attributes", {T(c.name), R(c.wanted)}), c.result) << c.name;
  // The entries "." and ".." would fit this mask too, and neither may appear.
  EXPECT_EQ(Listing(".*", 2), std::vector<std::string>{".dot"});
}

TEST_F(FileSystemBuiltins, CopyRenameDeleteAndDirectories) {
  WriteGame("src.txt", "game text");
  // The source is found in the game directory while the copy lands in the save directory. Success
  // is 0 and failure -1 here, whereas rename and delete return 1 when done and 0 when not.
  EXPECT_EQ(Num("file_copy", {T("src.txt"), T("dst.txt")}), 0);
  EXPECT_EQ(ReadSave("dst.txt"), "game text");
  // Onto itself: the file stays whole.
  EXPECT_EQ(Num("file_copy", {T("dst.txt"), T("dst.txt")}), 0);
  EXPECT_EQ(ReadSave("dst.txt"), "game text");
  ClearCaptured();
  EXPECT_EQ(Num("file_copy", {T("absent.txt"), T("x.txt")}), -1);
  EXPECT_TRUE(Logged("Unable to open source file absent.txt"));
  // Missing parent directories of the destination are created; the next copy relies on new/dir
  // existing.
  EXPECT_EQ(Num("file_copy", {T("src.txt"), T("new/dir/x.txt")}), 0);
  EXPECT_EQ(ReadSave("new/dir/x.txt"), "game text");
  EXPECT_EQ(Num("file_copy", {T("src.txt"), T("new/dir")}), -1);  // a directory stands there
  EXPECT_TRUE(Logged("Unable to open destination file new/dir"));

  WriteSave("taken.txt", "keep");
  // An existing target is never overwritten: the rename is refused and dst.txt stays, ready for
  // the rename that follows.
  EXPECT_EQ(Num("file_rename", {T("dst.txt"), T("taken.txt")}), 0);
  EXPECT_EQ(ReadSave("taken.txt"), "keep");
  EXPECT_EQ(Num("file_rename", {T("dst.txt"), T("moved.txt")}), 1);
  EXPECT_EQ(ReadSave("moved.txt"), "game text");
  EXPECT_EQ(Num("file_exists", {T("dst.txt")}), 0);
  EXPECT_EQ(Num("file_delete", {T("moved.txt")}), 1);
  EXPECT_EQ(Num("file_delete", {T("moved.txt")}), 0);

  EXPECT_EQ(Num("directory_exists", {T("levels")}), 0);
  EXPECT_EQ(Num("directory_create", {T("levels/deep")}), 0);
  EXPECT_EQ(Num("directory_exists", {T("levels/deep")}), 1);
  mkdir((game_ + "shipped").c_str(), 0755);
  EXPECT_EQ(Num("directory_exists", {T("shipped")}), 1);
  EXPECT_EQ(Num("file_exists", {T("shipped")}), 0);  // a directory is no file
}

TEST_F(FileSystemBuiltins, FileNameParts) {
  // Both slash kinds separate, and the last one ends the path: "a/b\c.tar.gz" gives path "a/b\"
  // and dir "a/b". The extension starts at the last dot after that point, so the dot in
  // "a.dir/readme" does not count.
  struct Case {
    const char* name;
    const char* file;
    const char* path;
    const char* dir;
    const char* drive;
    const char* ext;
  } cases[] = {
      {"C:\\games\\save.dat", "save.dat", "C:\\games\\", "C:\\games", "C:", ".dat"},
      {"a/b\\c.tar.gz", "c.tar.gz", "a/b\\", "a/b", "", ".gz"},
      {"a.dir/readme", "readme", "a.dir/", "a.dir", "", ""},
      {"plain", "plain", "", "", "", ""},
      {"", "", "", "", "", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Str("filename_name", {T(c.name)}), c.file) << c.name;
    EXPECT_EQ(Str("filename_path", {T(c.name)}), c.path) << c.name;
    EXPECT_EQ(Str("filename_dir", {T(c.name)}), c.dir) << c.name;
    EXPECT_EQ(Str("filename_drive", {T(c.name)}), c.drive) << c.name;
    EXPECT_EQ(Str("filename_ext", {T(c.name)}), c.ext) << c.name;
  }
  // An existing extension is replaced together with its dot, but a name without one gains a dot
  // before the given text, hence "readme..txt". An empty name or an empty extension gives an empty
  // result.
  struct Change {
    const char* name;
    const char* ext;
    const char* result;
  } changes[] = {
      {"a.b.txt", ".png", "a.b.png"}, {"readme", "txt", "readme.txt"}, {"readme", ".txt", "readme..txt"},
      {"a.dir/readme", "txt", "a.dir/readme.txt"}, {"", ".txt", ""}, {"x.y", "", ""},
  };
  for (const Change& c : changes)
    EXPECT_EQ(Str("filename_change_ext", {T(c.name), T(c.ext)}), c.result) << c.name << " " << c.ext;
  // A number in place of the name gives an empty string.
  EXPECT_EQ(Str("filename_change_ext", {R(1), T(".txt")}), "");
}

TEST_F(FileSystemBuiltins, ParametersEnvironmentAndPrograms) {
  std::vector<std::string> saved = g_CommandLineArgs;
  std::string longWord = std::string(1023, 'w') + "\xC3\xA9";  // a two-byte character across 1024
  g_CommandLineArgs = {"/usr/bin/player", "-game", longWord};
  EXPECT_EQ(Num("parameter_count", {}), 3);
  EXPECT_EQ(Str("parameter_string", {R(0)}), "/usr/bin/player");
  EXPECT_EQ(Str("parameter_string", {R(1)}), "-game");
  // The argument is 1025 bytes long and its last character covers bytes 1024 and 1025. The cut
  // drops that character whole, leaving 1023 bytes rather than half a character.
  EXPECT_EQ(Str("parameter_string", {R(2)}), std::string(1023, 'w'));
  EXPECT_EQ(Str("parameter_string", {R(3)}), "");
  EXPECT_EQ(Str("parameter_string", {R(-1)}), "");
  g_CommandLineArgs.clear();
  EXPECT_EQ(Num("parameter_count", {}), 0);
  g_CommandLineArgs = saved;

  setenv("QX_FILE_GROUP_TEST", "value here", 1);
  EXPECT_EQ(Str("environment_get_variable", {T("QX_FILE_GROUP_TEST")}), "value here");
  EXPECT_EQ(Str("environment_get_variable", {T("QX_FILE_GROUP_UNSET")}), "");
  unsetenv("QX_FILE_GROUP_TEST");

  // Without a process service: a refusal, reported.
  Process_SelectBackend("dummy");
  ClearCaptured();
  EXPECT_EQ(Num("execute_program", {T("tool"), T("-x"), R(1)}), -1);
  EXPECT_EQ(Num("execute_shell", {T("page.html"), T("")}), -1);
  EXPECT_TRUE(Logged("Cannot execute tool"));
  EXPECT_TRUE(Logged("Cannot execute page.html"));
  Process_SelectBackend(nullptr);
}

// The program built-ins reach the process layer: a program in the working directory runs with
// its argument text split into words, and a document goes to the desktop's opener (a fake one on
// PATH here, which records what it was given).
TEST_F(FileSystemBuiltins, ProgramsStartAndDocumentsGoToTheOpener) {
  // The script prints each argument on its own line, so the output shows how the text was split.
  // The chmod is needed because a file written through a stream is not executable.
  auto script = [](const std::string& path, const std::string& out) {
    Write(path, "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > '" + out + "'\n");
    chmod(path.c_str(), 0755);
  };
  script(game_ + "tool", root_ + "/tool.txt");
  // The output is read straight after this call, so the program must have ended by the time it
  // returns.
  EXPECT_EQ(Num("execute_program", {T("tool"), T("-x \"a b\""), R(1)}), 0);
  EXPECT_EQ(testfiles::ReadFile(root_ + "/tool.txt"), "-x\na b\n");

  mkdir((root_ + "/bin").c_str(), 0755);
  script(root_ + "/bin/xdg-open", root_ + "/opened.txt");
  // Copied into a string because setenv may invalidate the pointer from getenv, and a null pointer
  // cannot initialise a string.
  const std::string oldPath = std::getenv("PATH") != nullptr ? std::getenv("PATH") : "";
  setenv("PATH", (root_ + "/bin:" + oldPath).c_str(), 1);
  EXPECT_EQ(Num("execute_shell", {T("page one.html"), T("ignored")}), 0);
  std::string opened;
  // The opener may still be running when the call returns, so the file is polled for up to 500
  // times 10 ms, about five seconds. The shell creates the file empty before printing, so the wait
  // is for the closing newline, not for the file.
  for (int i = 0; i < 500 && (opened.empty() || opened.back() != '\n'); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    opened = testfiles::ReadFile(root_ + "/opened.txt");
  }
  setenv("PATH", oldPath.c_str(), 1);
  EXPECT_EQ(opened, "page one.html\n");
}

TEST_F(FileSystemBuiltins, TheGroupHasItsEightyNames) {
  const char* names[] = {
      "file_bin_open", "file_text_open_from_string", "file_writeln", "file_exists", "file_find_close",
      "filename_change_ext", "environment_get_variable", "ini_open", "ini_section_delete",
      "registry_set_root", "json_decode", "json_encode", "http_get", "http_post_string", "http_request"};
  for (const char* name : names) EXPECT_NE(ArgCount(name), -999) << name;
  int first = -1, last = -1;
  // Asserted, since the count below means nothing without both ids.
  ASSERT_TRUE(Function_Find("file_bin_open", &first));
  ASSERT_TRUE(Function_Find("http_request", &last));
  // This holds only while the group's ids form one unbroken run from file_bin_open to
  // http_request; a built-in added between them changes the count.
  EXPECT_EQ(last - first + 1, 80);
  EXPECT_EQ(ArgCount("file_attributes"), 2);
  EXPECT_EQ(ArgCount("http_request"), 4);
  EXPECT_EQ(ArgCount("execute_program"), 3);
}

}  // namespace
