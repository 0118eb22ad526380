/*
 * Checks where the two global consoles send their lines: to a log file when one is set, otherwise
 * to the standard streams or nowhere. The file settings are global, so the tests that set a file
 * clear it again with an empty name before reading it back.
 */
#include "base/console.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <string>

#include "support/test_files.h"

using testfiles::ReadFile;
using testfiles::TempPath;

TEST(Console, AppendsToItsLogFileAndCutsAt4095) {
  std::string path = TempPath("console_debug.log");
  Console_SetDebugOutputFile(path);
  g_pDebugConsole->Output("a %d%%\n", 1);
  g_pDebugConsole->Output("%s", std::string(5000, 'x').c_str());
  Console_SetDebugOutputFile("");
  g_pDebugConsole->Output("not logged\n");
  std::string text = ReadFile(path);
  // The 5000 characters lose their last 905, and the line before them is still there because
  // output is added to the file.
  EXPECT_EQ(text, "a 1%\n" + std::string(4095, 'x'));
}

TEST(Console, ProgramOutputGoesToItsOwnFile) {
  std::string out = TempPath("console_out.log");
  std::string dbg = TempPath("console_dbg.log");
  Console_SetOutputFile(out);
  Console_SetDebugOutputFile(dbg);
  g_pOutputConsole->Output("game\n");
  g_pDebugConsole->Output("system\n");
  Console_SetOutputFile("");
  Console_SetDebugOutputFile("");
  EXPECT_EQ(ReadFile(out), "game\n");
  EXPECT_EQ(ReadFile(dbg), "system\n");
}

// Without a -output file the game's lines reach standard output and error reports standard
// error; the debug console stays off both.
TEST(Console, WithoutOutputFileLinesGoToStdoutAndErrorsToStderr) {
  std::string outPath = TempPath("console_stdout.txt");
  std::string errPath = TempPath("console_stderr.txt");
  // Anything still buffered has to go to the real streams before they are redirected.
  fflush(stdout);
  fflush(stderr);
  // freopen closes the original descriptors, so these copies are the only way back to them.
  int savedOut = dup(1), savedErr = dup(2);
  ASSERT_TRUE(freopen(outPath.c_str(), "w", stdout) != nullptr);
  ASSERT_TRUE(freopen(errPath.c_str(), "w", stderr) != nullptr);
  Console_SetOutputFile("");
  Console_SetDebugOutputFile("");
  g_pOutputConsole->Output("line %d\n", 1);
  {
    ConsoleErrorScope toErrors;
    g_pOutputConsole->Output("report\n");
  }
  g_pOutputConsole->Output("line 2\n");
  g_pDebugConsole->Output("system\n");
  // The flush must come before dup2, or buffered lines would end up on the restored streams and be
  // missing from the files.
  fflush(stdout);
  fflush(stderr);
  dup2(savedOut, 1);
  dup2(savedErr, 2);
  close(savedOut);
  close(savedErr);
  EXPECT_EQ(ReadFile(outPath), "line 1\nline 2\n");
  EXPECT_EQ(ReadFile(errPath), "report\n");
}
