#include "base/console.h"

#include <gtest/gtest.h>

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
