// The registration of every built-in family: compiled code stores built-in function ids, so the
// names, their ids (registration order) and their argument counts must stay exactly those of
// builtin_ids.txt. A change that adds or moves built-ins on purpose rewrites that file with
// QX_WRITE_BUILTIN_IDS=1 and shows the difference in review.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/builtin_families.h"
#include "app/startup.h"
#include "base/game_config.h"
#include "script/function_table.h"
#include "support/test_files.h"
#include "support/source_dir.h"

namespace {

const std::string kIdsFile = std::string(QX_SOURCE_DIR) + "/tests/app/builtin_ids.txt";

// "id name argcount" for every record, in id order.
std::vector<std::string> RegisteredLines() {
  std::vector<std::string> lines;
  for (int id = 0; id < Function_Count(); ++id) {
    const BuiltinFunction* r = Function_Record(id);
    lines.push_back(std::to_string(id) + " " + r->name + " " + std::to_string(r->argCount));
  }
  return lines;
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);)
    if (!line.empty()) lines.push_back(line);
  return lines;
}

std::string NameOf(const std::string& line) {
  size_t a = line.find(' '), b = line.rfind(' ');
  return line.substr(a + 1, b - a - 1);
}

// Registers everything the way start-up does, with the Steam switch as given.
std::vector<std::string> RegisterAll(bool steam) {
  uint8_t saved = g_CommandLineFlags.steam;
  g_CommandLineFlags.steam = steam ? 1 : 0;
  ForgetAllFunctions();
  Builtins_RegisterAll();
  std::vector<std::string> lines = RegisteredLines();
  // Empty, as the tests after this one may find it: a game loaded then fills it again.
  ForgetAllFunctions();
  g_CommandLineFlags.steam = saved;
  return lines;
}

void ExpectSameLines(const std::vector<std::string>& want, const std::vector<std::string>& got) {
  size_t n = want.size() < got.size() ? want.size() : got.size();
  for (size_t i = 0; i < n; ++i)
    ASSERT_EQ(want[i], got[i]) << "first difference at record " << i;
  EXPECT_EQ(want.size(), got.size());
}

TEST(BuiltinFamilies, NamesIdsAndArgumentCountsStayTheRecordedOnes) {
  std::vector<std::string> got = RegisterAll(false);
  if (const char* write = std::getenv("QX_WRITE_BUILTIN_IDS"); write != nullptr && *write == '1') {
    std::ofstream out(kIdsFile, std::ios::binary);
    for (const std::string& line : got) out << line << '\n';
  }
  std::vector<std::string> want = Lines(testfiles::ReadFile(kIdsFile));
  ASSERT_GT(want.size(), 500u) << kIdsFile;
  ExpectSameLines(want, got);
}

// In Steam mode the external_* family is left out and nothing else changes order.
TEST(BuiltinFamilies, SteamModeLeavesOutOnlyTheExternalFamily) {
  std::vector<std::string> want;
  for (const std::string& line : Lines(testfiles::ReadFile(kIdsFile)))
    if (NameOf(line).rfind("external_", 0) != 0) want.push_back(NameOf(line));
  std::vector<std::string> got;
  for (const std::string& line : RegisterAll(true)) got.push_back(NameOf(line));
  ASSERT_GT(want.size(), 400u);
  ExpectSameLines(want, got);
}

}  // namespace
