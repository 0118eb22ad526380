// Starting programs and handing texts to the desktop opener, with small shell scripts standing
// in for the programs (a fake xdg-open on PATH records what it was given).
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "base/files.h"
#include "os/process/process.h"

namespace {

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

void WriteScript(const std::string& path, const std::string& body) {
  std::ofstream(path, std::ios::binary) << "#!/bin/sh\n" << body;
  chmod(path.c_str(), 0755);
}

// Waits for a file that a started program writes (the program runs on its own).
std::string WaitForFile(const std::string& path) {
  for (int i = 0; i < 500; ++i) {
    std::string text = ReadFile(path);
    if (!text.empty() && text.back() == '\n') return text;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return "<not written>";
}

TEST(ProcessCommandLine, SplitsByTheDesktopRules) {
  struct Case {
    const char* text;
    std::vector<std::string> words;
  } const cases[] = {
      {"", {}},
      {"  a  b\tc ", {"a", "b", "c"}},
      {"\"a b\" c", {"a b", "c"}},
      {"a\"b c\"d", {"ab cd"}},
      {"\"\"", {""}},
      {"\"a\"\"b\"", {"a\"b"}},
      {"a\\\\\"b c\"", {"a\\b c"}},
      {"a\\\"b", {"a\"b"}},
      {"a\\\\\\\"b", {"a\\\"b"}},
      {"c:\\dir\\file", {"c:\\dir\\file"}},
      {"\"unclosed quote", {"unclosed quote"}},
  };
  for (const Case& c : cases) EXPECT_EQ(Process_SplitCommandLine(c.text), c.words) << c.text;
}

class ProcessTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char templ[] = "/tmp/qx_process_test_XXXXXX";
    dir_ = mkdtemp(templ);
    oldPath_ = std::getenv("PATH") != nullptr ? std::getenv("PATH") : "";
    Process_SelectBackend(nullptr);
  }
  void TearDown() override {
    setenv("PATH", oldPath_.c_str(), 1);
    Process_SetMessagePump(nullptr);
    Process_SelectBackend(nullptr);
    Directory_DeleteTree(dir_.c_str());
  }
  // A fake opener on PATH that writes each argument on a line of opened.txt.
  void FakeOpener() {
    mkdir((dir_ + "/bin").c_str(), 0755);
    WriteScript(dir_ + "/bin/xdg-open", "for a in \"$@\"; do printf '%s\\n' \"$a\"; done > '" + dir_ + "/opened.txt'\n");
    setenv("PATH", (dir_ + "/bin:" + oldPath_).c_str(), 1);
  }
  std::string dir_, oldPath_;
};

int g_Pumps = 0;

// Waiting returns only once the program has ended, and the messages are pumped meanwhile.
TEST_F(ProcessTest, WaitingReturnsAfterTheProgramEndedAndKeepsPumping) {
  g_Pumps = 0;
  Process_SetMessagePump([] { ++g_Pumps; });
  const std::string out = dir_ + "/done.txt";
  const std::string arguments = "-c \"sleep 0.2; pwd > done.txt\"";
  ASSERT_TRUE(Execute_Program("sh", arguments.c_str(), dir_.c_str(), true));
  // The program ran in the directory given and had finished its work.
  EXPECT_EQ(ReadFile(out), dir_ + "\n");
  EXPECT_GE(g_Pumps, 1);
}

TEST_F(ProcessTest, ProgramsAreRefusedWhenTheyCannotStart) {
  EXPECT_FALSE(Execute_Program(nullptr, "", nullptr, false));
  EXPECT_FALSE(Execute_Program("", "", nullptr, false));
  EXPECT_FALSE(Execute_Program("/no/such/program", "", nullptr, true));
  Process_SelectBackend("dummy");
  EXPECT_FALSE(Execute_Program("sh", "-c true", nullptr, true));
  EXPECT_FALSE(Execute_Shell("http://example.invalid/", "", nullptr));
}

// Arguments reach the program as the words of the text, whole however long they are.
TEST_F(ProcessTest, ArgumentsArePassedAsWordsAndNeverCut) {
  WriteScript(dir_ + "/echo_args", "for a in \"$@\"; do printf '%s\\n' \"$a\"; done > args.txt\n");
  const std::string longWord(3000, 'x');
  const std::string arguments = "one \"two words\" 'three' $HOME;rm " + longWord;
  ASSERT_TRUE(Execute_Program("echo_args", arguments.c_str(), dir_.c_str(), true));
  EXPECT_EQ(ReadFile(dir_ + "/args.txt"), "one\ntwo words\n'three'\n$HOME;rm\n" + longWord + "\n");
}

// A text that is not a program goes to the opener as one argument; no shell reads it.
TEST_F(ProcessTest, TheShellServiceHandsTheTextToTheOpenerWhole) {
  FakeOpener();
  const std::string text = "http://example.invalid/a b;$(touch " + dir_ + "/bad)&x=`id`";
  ASSERT_TRUE(Execute_Shell(text.c_str(), "ignored", dir_.c_str()));
  EXPECT_EQ(WaitForFile(dir_ + "/opened.txt"), text + "\n");
  EXPECT_FALSE(File_Exists((dir_ + "/bad").c_str()));
}

// A program given to the shell service runs with its parameters.
TEST_F(ProcessTest, TheShellServiceRunsAProgramWithItsParameters) {
  FakeOpener();
  WriteScript(dir_ + "/tool", "printf '%s|%s\\n' \"$1\" \"$2\" > ran.txt\n");
  ASSERT_TRUE(Execute_Shell("tool", "\"a b\" c", dir_.c_str()));
  EXPECT_EQ(WaitForFile(dir_ + "/ran.txt"), "a b|c\n");
  EXPECT_FALSE(File_Exists((dir_ + "/opened.txt").c_str()));
}

}  // namespace
