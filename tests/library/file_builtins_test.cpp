// Numbered binary and text files and the older single-file interface: slot limits, the save-area
// rule, files found only in the game directory, the edges of reading text.
#include <cstdio>
#include <string>
#include <vector>

#include "file_test_util.h"

using namespace libtest;

namespace {

class FileBuiltins : public FileGroupTest {};

TEST_F(FileBuiltins, ThirtyOneFilesOfEachKindOpenTheThirtySecondIsRefused) {
  for (const char* open : {"file_bin_open", "file_text_open_write"}) {
    std::vector<double> ids;
    for (int i = 0; i < 31; ++i) {
      char name[16];
      snprintf(name, sizeof name, "f%d", i);
      std::vector<RValue> args = {T(name)};
      if (open[5] == 'b') args.push_back(R(1));
      ids.push_back(Num(open, args));
    }
    for (int i = 0; i < 31; ++i) EXPECT_EQ(ids[static_cast<size_t>(i)], i + 1) << open;
    ClearCaptured();
    std::vector<RValue> args = {T("one_too_many")};
    if (open[5] == 'b') args.push_back(R(1));
    EXPECT_EQ(Num(open, args), -1) << open;
    EXPECT_EQ(Reports(), std::vector<std::string>{"Cannot open another file (maximum exceeded)."});
    EXPECT_FALSE(InSave("one_too_many"));
    File_ClearTables();
  }
}

TEST_F(FileBuiltins, IdsOutsideOneToThirtyOneAreRefusedByEveryOperation) {
  WriteSave("f.bin", "abc");
  ASSERT_EQ(Num("file_bin_open", {T("f.bin"), R(2)}), 1);
  ASSERT_EQ(Num("file_text_open_read", {T("f.bin")}), 1);
  struct Case {
    const char* name;
    int extra;  // arguments after the id
    const char* report;
  } cases[] = {
      {"file_bin_rewrite", 0, "Trying to rewrite unopened file."},
      {"file_bin_close", 0, "Trying to close unopened file."},
      {"file_bin_seek", 1, "File is not opened."},
      {"file_bin_size", 0, "File is not opened."},
      {"file_bin_position", 0, "File is not opened."},
      {"file_bin_read_byte", 0, "File is not opened."},
      {"file_bin_write_byte", 1, "File is not opened."},
      {"file_text_close", 0, "Trying to close unexisting text file."},
      {"file_text_read_string", 0, "File is not opened for reading."},
      {"file_text_eof", 0, "File is not opened for reading."},
      {"file_text_write_string", 1, "File not opened for writing."},
  };
  for (const Case& c : cases) {
    for (double id : {0.0, 32.0}) {
      ClearCaptured();
      std::vector<RValue> args = {R(id)};
      if (c.extra > 0) args.push_back(R(65));
      Call(c.name, args);
      EXPECT_EQ(Reports(), std::vector<std::string>{c.report}) << c.name << " " << id;
    }
  }
  EXPECT_EQ(Num("file_bin_size", {R(1)}), 3);  // the open files are untouched
}

TEST_F(FileBuiltins, AFileOnlyInTheGameDirectoryIsReadThereAndNeverWrittenThere) {
  WriteGame("level.txt", "line one\nline two\n");
  WriteGame("data.bin", "\x01\x02\x03");
  double t = Num("file_text_open_read", {T("level.txt")});
  EXPECT_EQ(Str("file_text_read_string", {R(t)}), "line one");
  Call("file_text_close", {R(t)});
  double b = Num("file_bin_open", {T("data.bin"), R(0)});
  EXPECT_EQ(Num("file_bin_read_byte", {R(b)}), 1);
  Call("file_bin_close", {R(b)});

  // Read-write: copied into the save area first, then changed there.
  b = Num("file_bin_open", {T("data.bin"), R(2)});
  ASSERT_GT(b, 0);
  Call("file_bin_seek", {R(b), R(1)});
  Call("file_bin_write_byte", {R(b), R(9)});
  Call("file_bin_close", {R(b)});
  EXPECT_EQ(ReadSave("data.bin"), std::string("\x01\x09\x03"));
  EXPECT_EQ(ReadGame("data.bin"), std::string("\x01\x02\x03"));

  // Rewrite of a file read from the game directory empties a save-area file instead.
  WriteGame("rw.bin", "keep");
  b = Num("file_bin_open", {T("rw.bin"), R(0)});
  Call("file_bin_rewrite", {R(b)});
  Call("file_bin_write_byte", {R(b), R(65)});
  Call("file_bin_seek", {R(b), R(0)});
  EXPECT_EQ(Num("file_bin_read_byte", {R(b)}), 65);  // read-write after the rewrite
  Call("file_bin_close", {R(b)});
  EXPECT_EQ(ReadGame("rw.bin"), "keep");
  EXPECT_EQ(ReadSave("rw.bin"), "A");

  // Append: copied into the save area, appended there.
  t = Num("file_text_open_append", {T("level.txt")});
  Call("file_text_write_string", {R(t), T("line three")});
  Call("file_text_close", {R(t)});
  EXPECT_EQ(ReadSave("level.txt"), "line one\nline two\nline three");
  EXPECT_EQ(ReadGame("level.txt"), "line one\nline two\n");

  WriteGame("only_here.txt", "x");
  EXPECT_EQ(Num("file_delete", {T("only_here.txt")}), 0);
  EXPECT_EQ(Num("file_rename", {T("only_here.txt"), T("moved.txt")}), 0);
  EXPECT_EQ(ReadGame("only_here.txt"), "x");
  EXPECT_EQ(Num("file_exists", {T("only_here.txt")}), 1);
}

TEST_F(FileBuiltins, TextReadingEdges) {
  struct Step {
    const char* call;
    const char* expected;  // string results; null for the real below
    double real;
  };
  struct Case {
    const char* contents;
    std::vector<Step> steps;
  } cases[] = {
      {"\xEF\xBB\xBFhead\nx", {{"file_text_read_string", "head", 0}}},
      {"a\r\nb",
       {{"file_text_read_string", "a", 0},
        {"file_text_eoln", nullptr, 1},
        {"file_text_readln", "\r\n", 0},
        {"file_text_read_string", "b", 0},
        {"file_text_eof", nullptr, 1}}},
      {" 12.5abc", {{"file_text_read_real", nullptr, 12.5}, {"file_text_read_string", "abc", 0}}},
      {"0x1A", {{"file_text_read_real", nullptr, 0}, {"file_text_read_string", "x1A", 0}}},
      {"\n\n  -3e2\n7", {{"file_text_read_real", nullptr, -300}, {"file_text_read_real", nullptr, 7}}},
      {"inf nan", {{"file_text_read_real", nullptr, 0}, {"file_text_read_string", "inf nan", 0}}},
      {"", {{"file_text_eof", nullptr, 1}, {"file_text_read_string", "", 0}, {"file_text_read_real", nullptr, 0}}},
      {"\xFF\xFEz", {{"file_text_read_string", "\xFF\xFEz", 0}}},
      {"a\rb\nc",
       {{"file_text_read_string", "a", 0},
        {"file_text_readln", "\rb\n", 0},
        {"file_text_readln", "c", 0},
        {"file_text_eof", nullptr, 1},
        {"file_text_readln", "", 0}}},
      {"\nx\r", {{"file_text_read_string", "", 0}, {"file_text_readln", "\n", 0}, {"file_text_read_string", "x", 0}}},
  };
  int n = 0;
  for (const Case& c : cases) {
    char buffer[32];
    snprintf(buffer, sizeof buffer, "edge%d.txt", n++);
    std::string name = buffer;
    WriteSave(name, c.contents);
    double id = Num("file_text_open_read", {T(name.c_str())});
    ASSERT_EQ(id, 1) << name;
    for (const Step& s : c.steps) {
      if (s.expected != nullptr) EXPECT_EQ(Str(s.call, {R(id)}), s.expected) << name << " " << s.call;
      else EXPECT_EQ(Num(s.call, {R(id)}), s.real) << name << " " << s.call;
    }
    Call("file_text_close", {R(id)});
  }
  EXPECT_TRUE(Reports().empty());
}

TEST_F(FileBuiltins, ALongLineIsReadWholeAndReadlnStopsAt1024Bytes) {
  std::string line(5000, 'q');
  WriteSave("long.txt", line + "\nend");
  double id = Num("file_text_open_read", {T("long.txt")});
  EXPECT_EQ(Str("file_text_read_string", {R(id)}), line);
  Call("file_text_close", {R(id)});
  id = Num("file_text_open_read", {T("long.txt")});
  EXPECT_EQ(Str("file_text_readln", {R(id)}).size(), 1024u);
  Call("file_text_close", {R(id)});
  // Around the limit: a line feed as the 1024th byte is taken, one after it waits for the next call.
  struct Case {
    size_t letters;
    size_t first;         // bytes of the first readln
    const char* second;   // the next readln
  } cases[] = {{1023, 1024, "end"}, {1024, 1024, "\n"}, {1025, 1024, "q\n"}};
  for (const Case& c : cases) {
    WriteSave("edge.txt", std::string(c.letters, 'q') + "\nend");
    id = Num("file_text_open_read", {T("edge.txt")});
    EXPECT_EQ(Str("file_text_readln", {R(id)}).size(), c.first) << c.letters;
    EXPECT_EQ(Str("file_text_readln", {R(id)}), c.second) << c.letters;
    Call("file_text_close", {R(id)});
  }
}

// A file many times the reader's window: lines of every break kind, one longer than the
// window, and no final break; read to the end and once more past it.
TEST_F(FileBuiltins, AFileLargerThanTheReadWindowReadsWholeToItsEnd) {
  const char* breaks[] = {"\n", "\r\n", "\r"};
  std::vector<std::string> lines;
  std::string text;
  for (int i = 0; i < 30000; ++i) {
    lines.push_back(i == 1234 ? std::string(200000, 'w') : "line " + std::to_string(i));
    text += lines.back() + (i + 1 < 30000 ? breaks[i % 3] : "");
  }
  WriteSave("big.txt", text);
  double id = Num("file_text_open_read", {T("big.txt")});
  size_t i = 0;
  while (Num("file_text_eof", {R(id)}) == 0 && i < lines.size()) {
    ASSERT_EQ(Str("file_text_read_string", {R(id)}), lines[i]) << i;
    // readln stops only at a line feed: after a lone carriage return it takes the next line too.
    std::string expected;
    if (i + 1 == lines.size()) expected = "";
    else if (i % 3 == 0) expected = "\n";
    else if (i % 3 == 1) expected = "\r\n";
    else expected = "\r" + lines[i + 1] + "\n";
    ASSERT_EQ(Str("file_text_readln", {R(id)}), expected) << i;
    i += i + 1 < lines.size() && i % 3 == 2 ? 2 : 1;
  }
  EXPECT_EQ(i, lines.size());
  EXPECT_EQ(Num("file_text_eof", {R(id)}), 1);
  EXPECT_EQ(Str("file_text_readln", {R(id)}), "");
  EXPECT_EQ(Num("file_text_eoln", {R(id)}), 1);
  Call("file_text_close", {R(id)});
}

// Line texts are shared and a file's reader writes later lines into the blocks of earlier
// ones once nothing else holds them: a line a script keeps never changes, whether it is held
// by a variable that moves on, by several holders, or past the close; lengths and character
// counts always belong to the line now held.
TEST_F(FileBuiltins, LinesKeptByTheScriptNeverChange) {
  struct Line {
    const char* text;  // without its break
    bool keep;         // held to the end of the test
  };
  const std::string longLine(1000, 'k');
  const Line lines[] = {{"first line", false}, {"h\xC3\xA9llo \xC3\xA9t\xC3\xA9", false},
                        {"a much longer third line than any line before it", true},
                        {"x", false}, {"fifth", false}, {"sixth", true}, {"", false},
                        {longLine.c_str(), true}, {"after the long one", false}, {"ninth", false}};
  std::string text;
  for (const Line& l : lines) text += std::string(l.text) + "\n";
  WriteSave("kept.txt", text + "tail");
  struct Reader {
    const char* name;
    const char* tail;  // what its line ends with
  } readers[] = {{"file_text_readln", "\n"}, {"file_text_read_string", ""}};
  for (const Reader& r : readers) {
    const char* reader = r.name;
    double id = Num("file_text_open_read", {T("kept.txt")});
    RValue s{};  // the script's variable
    std::vector<RValue> held;
    for (const Line& l : lines) {
      std::string expected = std::string(l.text) + r.tail;
      std::string line = Str(reader, {R(id)});
      RValue_Copy(&s, &m_Result);
      if (r.tail[0] == 0) Call("file_text_readln", {R(id)});
      ASSERT_EQ(line, expected) << reader << " " << l.text;
      // Measured through the variable, as a script would.
      EXPECT_EQ(Num("string_length", {s}), Num("string_length", {RValue_BorrowText(expected.c_str())}))
          << reader << " " << l.text;
      if (l.keep) {
        held.push_back(RValue{});
        RValue_Copy(&held.back(), &s);
      }
    }
    EXPECT_EQ(Str(reader, {R(id)}), "tail") << reader;
    Call("file_text_close", {R(id)});
    size_t k = 0;
    for (const Line& l : lines) {
      if (!l.keep) continue;
      std::string expected = std::string(l.text) + r.tail;
      EXPECT_EQ(testvalues::ResultText(held[k]), expected) << reader << " " << k;
      EXPECT_EQ(Num("string_length", {held[k]}), Num("string_length", {RValue_BorrowText(expected.c_str())}))
          << reader << " " << k;
      ++k;
    }
    for (RValue& v : held) RValue_Free(&v);
    RValue_Free(&s);
  }
}

TEST_F(FileBuiltins, OpenedStringsReadAsFiles) {
  double id = Num("file_text_open_from_string", {T("7 8\nsecond")});
  ASSERT_EQ(id, 1);
  EXPECT_EQ(Num("file_text_read_real", {R(id)}), 7);
  EXPECT_EQ(Num("file_text_read_real", {R(id)}), 8);
  Call("file_text_readln", {R(id)});
  EXPECT_EQ(Str("file_text_read_string", {R(id)}), "second");
  EXPECT_EQ(Num("file_text_eof", {R(id)}), 1);
  ClearCaptured();
  EXPECT_EQ(Num("file_text_open_from_string", {R(3)}), -1);
  EXPECT_TRUE(Logged("ERROR!!! :: wrong type for filename"));
}

TEST_F(FileBuiltins, TextStreamsWriteLineFeedsAndTheNumbersFormats) {
  double id = Num("file_text_open_write", {T("sub/out.txt")});
  ASSERT_EQ(id, 1);
  Call("file_text_write_string", {R(id), T("a")});
  Call("file_text_write_real", {R(id), R(2.5)});
  Call("file_text_writeln", {R(id)});
  Call("file_text_write_real", {R(id), R(1e20)});
  Call("file_text_write_string", {R(id), R(5)});  // not a string: nothing
  Call("file_text_close", {R(id)});
  EXPECT_EQ(ReadSave("sub/out.txt"), "a2.5 \n1e+20 ");
  EXPECT_TRUE(Logged("Output file is " + save_ + "sub/out.txt"));
}

TEST_F(FileBuiltins, BinaryKindsAndTheirErrors) {
  double w = Num("file_bin_open", {T("b.bin"), R(1)});
  Call("file_bin_write_byte", {R(w), R(300)});  // the low 8 bits
  Call("file_bin_write_byte", {R(w), R(7)});
  EXPECT_EQ(Num("file_bin_size", {R(w)}), 2);
  EXPECT_EQ(Num("file_bin_position", {R(w)}), 2);
  ClearCaptured();
  EXPECT_EQ(Num("file_bin_read_byte", {R(w)}), 0);
  EXPECT_EQ(Reports(), std::vector<std::string>{"Error reading byte."});
  Call("file_bin_close", {R(w)});
  EXPECT_EQ(ReadSave("b.bin"), std::string("\x2C\x07"));

  double r = Num("file_bin_open", {T("b.bin"), R(0)});
  Call("file_bin_write_byte", {R(r), R(1)});  // read-only: nothing
  EXPECT_EQ(Num("file_bin_read_byte", {R(r)}), 0x2C);
  EXPECT_EQ(Num("file_bin_read_byte", {R(r)}), 7);
  ClearCaptured();
  EXPECT_EQ(Num("file_bin_read_byte", {R(r)}), 0);
  EXPECT_EQ(Reports(), std::vector<std::string>{"Error reading byte."});
  Call("file_bin_close", {R(r)});
  EXPECT_EQ(ReadSave("b.bin"), std::string("\x2C\x07"));

  // Read-write on a new file: "w+b"; reading and writing alternate.
  double rw = Num("file_bin_open", {T("rw.bin"), R(2)});
  Call("file_bin_write_byte", {R(rw), R(1)});
  Call("file_bin_write_byte", {R(rw), R(2)});
  Call("file_bin_seek", {R(rw), R(0)});
  EXPECT_EQ(Num("file_bin_read_byte", {R(rw)}), 1);
  Call("file_bin_write_byte", {R(rw), R(5)});
  Call("file_bin_close", {R(rw)});
  EXPECT_EQ(ReadSave("rw.bin"), std::string("\x01\x05"));

  ClearCaptured();
  EXPECT_EQ(Num("file_bin_open", {T("missing.bin"), R(0)}), -1);
  EXPECT_TRUE(Logged("Error opening binary file missing.bin"));
}

TEST_F(FileBuiltins, ClosingClearsTheSlotSoItIsReusedCleanly) {
  WriteSave("a.txt", "A");
  for (int round = 0; round < 3; ++round) {
    double b = Num("file_bin_open", {T("a.txt"), R(0)});
    double t = Num("file_text_open_read", {T("a.txt")});
    EXPECT_EQ(b, 1);
    EXPECT_EQ(t, 1);
    Call("file_bin_close", {R(b)});
    Call("file_text_close", {R(t)});
    Call("file_text_close", {R(t)});  // a free slot stays free
  }
  ClearCaptured();
  Call("file_bin_close", {R(1)});
  EXPECT_EQ(Reports(), std::vector<std::string>{"Trying to close unopened file."});
}

TEST_F(FileBuiltins, NamesThatLeaveThePlacesOrDoNotFitAreRefused) {
  std::string longName(1100, 'n');
  for (const std::string& name : {longName, std::string("../escape.txt"), std::string("/etc/passwd")}) {
    ClearCaptured();
    EXPECT_EQ(Num("file_text_open_write", {T(name.c_str())}), -1) << name;
    EXPECT_EQ(Num("file_bin_open", {T(name.c_str()), R(1)}), -1) << name;
    EXPECT_EQ(Num("file_text_open_read", {T(name.c_str())}), -1) << name;
  }
  EXPECT_EQ(access((root_ + "/escape.txt").c_str(), F_OK), -1);
}

// Links in the save area that lead elsewhere: to a file, to a directory, to a file not there yet,
// and a second (hard) link to a file outside. No built-in writes, creates or deletes anything
// outside through them: a write through the hard link's name gives that name a file of its own
// (with the old contents for the modes that keep them); a link that stays inside the save area
// works as before.
TEST_F(FileBuiltins, LinksInTheSaveAreaLeadNowhereOutsideIt) {
  const std::string outside = root_ + "/outside/";
  Write(outside + "victim.txt", "keep");
  WriteSave("real/inside.txt", "in");
  ASSERT_EQ(symlink((outside + "victim.txt").c_str(), (save_ + "filelink").c_str()), 0);
  ASSERT_EQ(symlink(outside.c_str(), (save_ + "dirlink").c_str()), 0);
  ASSERT_EQ(symlink((outside + "new.txt").c_str(), (save_ + "dangling").c_str()), 0);
  ASSERT_EQ(symlink((save_ + "real").c_str(), (save_ + "inlink").c_str()), 0);
  WriteGame("source.txt", "copied");
  struct Case {
    const char* call;
    std::vector<const char*> names;
    double refused;                // the result (an open that is not refused: its id)
    const char* saved = nullptr;   // what "hardlink.bin" holds once "x" was written through the call
    double mode = 1;               // of file_bin_open
  };
  const Case cases[] = {
      {"file_text_open_write", {"filelink"}, -1},
      {"file_text_open_write", {"dirlink/created.txt"}, -1},
      {"file_text_open_write", {"dangling"}, -1},
      {"file_text_open_append", {"filelink"}, -1},
      {"file_bin_open", {"filelink"}, -1},
      {"file_bin_open", {"dangling"}, -1},
      {"file_bin_open", {"dirlink/created.txt"}, -1},
      {"file_open_write", {"dirlink/created.txt"}, 0},
      {"file_delete", {"filelink"}, 0},
      {"file_delete", {"dirlink/victim.txt"}, 0},
      {"file_rename", {"dirlink/victim.txt", "moved.txt"}, 0},
      {"file_rename", {"real/inside.txt", "dirlink/created.txt"}, 0},
      {"file_copy", {"source.txt", "dirlink/created.txt"}, -1},
      {"file_copy", {"source.txt", "dangling"}, -1},
      {"directory_create", {"dirlink/made"}, 0},
      {"file_bin_open", {"hardlink.bin"}, 1, "x"},
      {"file_bin_open", {"hardlink.bin"}, 1, "xeep", 2},
      {"file_text_open_write", {"hardlink.bin"}, 1, "x"},
      {"file_text_open_append", {"hardlink.bin"}, 1, "keepx"},
      {"file_open_write", {"hardlink.bin"}, 0, "x"},
      {"file_open_append", {"hardlink.bin"}, 0, "keepx"},
      {"file_copy", {"source.txt", "hardlink.bin"}, 0, "copied"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.call) + " " + c.names[0]);
    // Each row finds the hard link in place, whatever the row before made of the name.
    unlink((save_ + "hardlink.bin").c_str());
    ASSERT_EQ(link((outside + "victim.txt").c_str(), (save_ + "hardlink.bin").c_str()), 0);
    std::vector<RValue> args;
    for (const char* n : c.names) args.push_back(T(n));
    const std::string call = c.call;
    if (call == "file_bin_open") args.push_back(R(c.mode));
    double result = Num(c.call, args);
    if (call != "file_open_write" && call != "file_open_append") {
      EXPECT_EQ(result, c.refused);
    }
    if (c.saved != nullptr && call == "file_bin_open") Call("file_bin_write_byte", {R(result), R('x')});
    if (c.saved != nullptr && call.rfind("file_text_open", 0) == 0) Call("file_text_write_string", {R(result), T("x")});
    if (c.saved != nullptr && call.rfind("file_open", 0) == 0) Call("file_write_string", {T("x")});
    Call("file_close", {});
    File_CloseAll();
    if (c.saved != nullptr) {
      EXPECT_EQ(ReadSave("hardlink.bin"), c.saved);
    }
    EXPECT_EQ(testfiles::ReadFile(outside + "victim.txt"), "keep");
    EXPECT_EQ(access((outside + "created.txt").c_str(), F_OK), -1);
    EXPECT_EQ(access((outside + "new.txt").c_str(), F_OK), -1);
    EXPECT_EQ(access((outside + "made").c_str(), F_OK), -1);
    EXPECT_EQ(ReadSave("real/inside.txt"), "in");
  }
  // Through a link that stays in the save area, files are written as ever.
  double id = Num("file_text_open_write", {T("inlink/new.txt")});
  ASSERT_GE(id, 1);
  Call("file_text_write_string", {R(id), T("ok")});
  Call("file_text_close", {R(id)});
  EXPECT_EQ(ReadSave("real/new.txt"), "ok");
}

TEST_F(FileBuiltins, TheOlderInterfaceReadsTextModeLines) {
  WriteSave("old.txt", "first\r\nsecond\rthird\n 0x1A 2.5\n");
  Call("file_open_read", {T("old.txt")});
  EXPECT_EQ(Str("file_read_string", {}), "first");
  EXPECT_EQ(Str("file_read_string", {}), "second");
  EXPECT_EQ(Str("file_readln", {}), "third\n");
  EXPECT_EQ(Num("file_read_real", {}), 0);  // "0", then "x1A" stays
  EXPECT_EQ(Str("file_read_string", {}), "x1A 2.5");
  EXPECT_EQ(Num("file_eof", {}), 0);
  EXPECT_EQ(Str("file_read_string", {}), "");
  EXPECT_EQ(Num("file_eof", {}), 1);
  ClearCaptured();
  Call("file_write_string", {T("no")});
  EXPECT_EQ(Reports(), std::vector<std::string>{"File not opened for writing."});
  Call("file_close", {});

  Call("file_open_write", {T("new.txt")});
  Call("file_write_string", {T("v=")});
  Call("file_write_real", {R(3.14159)});
  Call("file_writeln", {});
  Call("file_close", {});
  EXPECT_EQ(ReadSave("new.txt"), "v=    3.1416\n");

  WriteGame("game_only.txt", "g\n");
  Call("file_open_append", {T("game_only.txt")});
  Call("file_write_string", {T("h")});
  Call("file_close", {});
  EXPECT_EQ(ReadSave("game_only.txt"), "g\nh");
  EXPECT_EQ(ReadGame("game_only.txt"), "g\n");

  ClearCaptured();
  Call("file_open_read", {T("absent.txt")});
  EXPECT_EQ(Num("file_eof", {}), 0);
  EXPECT_EQ(Str("file_read_string", {}), "");
  EXPECT_EQ(Reports(), (std::vector<std::string>{"File is not opened for reading.", "File not opened for reading."}));
}

// A line of the older interface is read 1024 bytes at most; the rest of a longer one is left for
// the next read.
TEST_F(FileBuiltins, TheOlderInterfaceReadsAtMost1024BytesOfALine) {
  WriteSave("long.txt", std::string(2000, 'a') + "\n" + std::string(1500, 'b') + "\nend");
  Call("file_open_read", {T("long.txt")});
  EXPECT_EQ(Str("file_readln", {}), std::string(1024, 'a'));
  EXPECT_EQ(Str("file_readln", {}), std::string(976, 'a') + "\n");
  EXPECT_EQ(Str("file_read_string", {}), std::string(1024, 'b'));
  EXPECT_EQ(Str("file_read_string", {}), std::string(476, 'b'));
  EXPECT_EQ(Str("file_read_string", {}), "end");
  Call("file_close", {});
}

TEST_F(FileBuiltins, ShutdownClosesTextFilesSoTheirTextReachesTheDisk) {
  double id = Num("file_text_open_write", {T("pending.txt")});
  Call("file_text_write_string", {R(id), T("flushed")});
  File_CloseAll();
  EXPECT_EQ(ReadSave("pending.txt"), "flushed");
  EXPECT_EQ(Num("file_text_open_write", {T("again.txt")}), 1);  // the slot is free again
}

}  // namespace
