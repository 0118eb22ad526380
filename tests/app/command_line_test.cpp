// The command-line array, the tokenizer and the options.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "app/command_line.h"

namespace {

TEST(CommandLine, ArrayHoldsAtMost8191Characters) {
  for (size_t n : {0u, 8190u, 8191u, 8192u, 8193u, 20000u}) {
    std::string line(n, 'x');
    CommandLine_Set(line.c_str());
    EXPECT_EQ(std::strlen(g_CommandLineArray), n < 8191 ? n : 8191u) << n;
  }
}

TEST(CommandLine, ArgumentsAreJoinedWithQuotesWhereNeeded) {
  std::vector<std::string> args = {"/bin/player", "-game", "my game.win", "", "-debug"};
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  CommandLine_SetFromArgs(static_cast<int>(argv.size()), argv.data());
  EXPECT_STREQ(g_CommandLineArray, "/bin/player -game \"my game.win\" \"\" -debug");
}

TEST(CommandLine, TokensSplitOnBlanksOutsideQuotes) {
  const char* text = "  -game \"a b\"c\t\"\" end";
  std::vector<std::string> tokens;
  for (int pos = 0; text[pos] != 0;) {
    pos = NextCommandLineToken(pos, text);
    tokens.push_back(g_CommandLineToken);
  }
  EXPECT_EQ(tokens, (std::vector<std::string>{"-game", "a bc", "", "end"}));
}

TEST(CommandLine, LongTokenIsCutInsideItsBuffer) {
  std::string text(10000, 'y');
  int pos = NextCommandLineToken(0, (text + " next").c_str());
  EXPECT_EQ(pos, 10000);
  EXPECT_EQ(std::strlen(g_CommandLineToken), static_cast<size_t>(COMMAND_TOKEN_SIZE - 1));
}

struct Parse {
  const char* line;
  const char* existingGame;  // a game file already known ("data.win" beside the program)
  const char* game;          // the game file name afterwards
  uint8_t debug, record, playback;
  const char* recordFile;
};

TEST(CommandLine, OptionsTable) {
  const Parse cases[] = {
      {"p -debug -game a.win", "", "a.win", 1, 0, 0, ""},
      {"p -game a.win -debug", "", "a.win", 0, 0, 0, ""},
      {"p -debug", "/x/data.win", "/x/data.win", 0, 0, 0, ""},
      {"p -game a.win -game b.win", "", "a.win", 0, 0, 0, ""},
      {"p -game a.win", "/x/data.win", "/x/data.win", 0, 0, 0, ""},
      {"p -record r.dat -playback p.dat", "", "", 0, 1, 1, "p.dat"},
      {"p -playback \"my p.dat\"", "", "", 0, 0, 1, "my p.dat"},
      {"p -game", "", "", 0, 0, 0, ""},
      {"p -Debug -GAME x", "", "", 0, 0, 0, ""},  // options are case-sensitive
  };
  for (const Parse& c : cases) {
    g_GameFileName = c.existingGame;
    g_CommandLineFlags.recordFile.clear();
    ParseCommandLine(c.line);
    EXPECT_EQ(g_GameFileName, c.game) << c.line;
    EXPECT_EQ(g_CommandLineFlags.debug, c.debug) << c.line;
    EXPECT_EQ(g_CommandLineFlags.debugOverlayFlags, c.debug ? 2u : 0u) << c.line;
    EXPECT_EQ(g_CommandLineFlags.record, c.record) << c.line;
    EXPECT_EQ(g_CommandLineFlags.playback, c.playback) << c.line;
    EXPECT_EQ(g_CommandLineFlags.recordFile, c.recordFile) << c.line;
  }
  g_GameFileName.clear();
}

TEST(CommandLine, SwitchesAreResetOnEachParse) {
  g_GameFileName.clear();
  ParseCommandLine("p -oldexec -noaudio -inawindow -ext");
  EXPECT_EQ(g_CommandLineFlags.useBytecode, 0);
  EXPECT_EQ(g_CommandLineFlags.audio, 0);
  EXPECT_EQ(g_CommandLineFlags.inAWindow, 1);
  EXPECT_EQ(g_CommandLineFlags.skipExternalCalls, 1);
  ParseCommandLine("p");
  EXPECT_EQ(g_CommandLineFlags.useBytecode, 1);
  EXPECT_EQ(g_CommandLineFlags.audio, 1);
  EXPECT_EQ(g_CommandLineFlags.inAWindow, 0);
  EXPECT_EQ(g_CommandLineFlags.skipExternalCalls, 0);
  g_GameFileName.clear();
}

}  // namespace

namespace {

std::vector<char*> Argv(std::vector<std::string>& args) {
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  return argv;
}

TEST(CommandLineUsage, ListsEveryOptionOnItsOwnLine) {
  std::string text = CommandLine_UsageText("/bin/player");
  EXPECT_EQ(text.rfind("usage: /bin/player [-game <file>] [options]\n", 0), 0u);
  for (const char* option : {"-game <file>", "-debug ", "-noaudio ", "-inawindow ", "-noerrors ", "-oldexec ",
                             "-output <file>", "-debugoutput <file>", "-record <file>",
                             "-playback <file>", "-h, --help"})
    EXPECT_NE(text.find(std::string("\n  ") + option), std::string::npos) << option;
  EXPECT_NE(text.find("append"), std::string::npos);  // -output appends
  // -debug after -game is ignored: the text says so on -debug's line.
  size_t debug = text.find("\n  -debug ");
  ASSERT_NE(debug, std::string::npos);
  EXPECT_NE(text.substr(debug + 1, text.find('\n', debug + 1) - debug - 1).find("only before -game"), std::string::npos);
}

// Every row of the options, exit codes and environment has its text in one column, "-h, --help"
// included; the exit codes and the variables a user needs are there.
TEST(CommandLineUsage, ListsExitCodesAndEnvironmentInOneColumn) {
  std::string text = CommandLine_UsageText("player");
  std::vector<std::string> rows;
  for (size_t at = 0; at < text.size();) {
    size_t end = text.find('\n', at);
    std::string line = text.substr(at, end - at);
    at = end == std::string::npos ? text.size() : end + 1;
    if (line.rfind("  ", 0) == 0) rows.push_back(line);
  }
  ASSERT_GT(rows.size(), 20u);
  for (const std::string& row : rows) {
    ASSERT_GT(row.size(), 25u) << row;
    EXPECT_EQ(row[23], ' ') << row;  // the left column ends before column 25
    EXPECT_EQ(row[24], ' ') << row;
    EXPECT_NE(row[25], ' ') << row;  // and every text starts there
  }
  auto rowOf = [&](const std::string& left) -> std::string {
    for (const std::string& row : rows)
      if (row.rfind("  " + left + " ", 0) == 0) return row;
    return "";
  };
  for (const char* left : {"-h, --help", "0", "1", "255", "SDL_VIDEODRIVER", "XDG_DATA_HOME", "QX_DIALOG_ANSWERS"})
    EXPECT_FALSE(rowOf(left).empty()) << left;
  EXPECT_NE(rowOf("SDL_VIDEODRIVER").find("offscreen"), std::string::npos);
  EXPECT_NE(rowOf("255").find("error"), std::string::npos);
  EXPECT_LT(text.find("exit codes:\n"), text.find("\n  0 "));
  EXPECT_LT(text.find("environment:\n"), text.find("\n  XDG_DATA_HOME "));
  // A data.win beside the program wins over -game.
  EXPECT_NE(text.find("A data.win beside the program is played even when -game names another file"), std::string::npos);
}

// Where the sound goes, which CD drive plays and the headless dialogs' answers are chosen by the
// environment: -h names each variable with the values a user gives it (the answers file: the
// form of its lines and what another line does), on its row and the rows that go on from it.
TEST(CommandLineUsage, NamesEachVariableWithItsValues) {
  std::string text = CommandLine_UsageText("player");
  size_t environment = text.find("environment:\n");
  ASSERT_NE(environment, std::string::npos);
  struct Row {
    const char* variable;
    std::vector<const char*> words;
  };
  const Row rows[] = {
      {"ALSOFT_DRIVERS", {"null", "wave", "system"}},
      {"ALSOFT_CONF", {"OpenAL Soft", "[wave] file ="}},
      {"QX_CD_DEVICE", {"CD", "/dev/cdrom"}},
      {"QX_DIALOG_ANSWERS",
       {"\"ok [text]\"", "\"cancel\"", "\"yes\"", "\"no\"", "\"login <user> [password]\"", "message takes any line",
        "# lines are skipped", "another word is logged", "default"}},
  };
  const std::string goesOn = "\n" + std::string(25, ' ');  // a row of no left column
  for (const Row& r : rows) {
    size_t at = text.find(std::string("\n  ") + r.variable + " ", environment);
    ASSERT_NE(at, std::string::npos) << r.variable;
    size_t end = text.find('\n', at + 1);
    while (text.compare(end, goesOn.size(), goesOn) == 0) end = text.find('\n', end + 1);
    std::string row = text.substr(at + 1, end - at - 1);
    for (const char* word : r.words) EXPECT_NE(row.find(word), std::string::npos) << row << " lacks " << word;
  }
}

TEST(CommandLineUsage, HelpUnknownOptionsAndValues) {
  struct Case {
    std::vector<std::string> args;
    bool help;
    std::vector<std::string> unknown;  // each gets its notice, in order
    std::string game;
    std::string withoutValue = "";
  };
  const Case cases[] = {
      {{"p", "-game", "a.win", "-noaudio"}, false, {}, "a.win"},
      {{"p", "--help"}, true, {}, ""},
      {{"p", "-h", "-game", "b.win"}, true, {}, "b.win"},
      {{"p", "-output", "-h"}, false, {}, ""},  // a value is not an option
      {{"p", "-game", "a.win", "-widht", "3"}, false, {"-widht"}, "a.win"},
      {{"p", "-quitafter", "30", "-foo", "-bar"}, false, {"-quitafter", "-foo", "-bar"}, ""},
      {{"p", "-foo", "-output", "-bar", "-game", "a.win", "-foo"}, false, {"-foo", "-foo"}, "a.win"},
      {{"p", "-game", "a.win", "-game", "b.win"}, false, {}, "a.win"},  // the first counts
      {{"p", "-game"}, false, {}, "", "-game"},
      {{"p", "-game", ""}, false, {}, "", "-game"},
      {{"p", "-game", "a.win", "-record"}, false, {}, "a.win", "-record"},
      {{"p", "-output", "-game"}, false, {}, "", ""},  // "-game" is -output's value
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = c.args;
    std::vector<char*> argv = Argv(args);
    int argc = static_cast<int>(argv.size());
    EXPECT_EQ(CommandLine_AsksForHelp(argc, argv.data()), c.help) << args[1];
    EXPECT_EQ(CommandLine_UnknownOptions(argc, argv.data()), c.unknown) << args[1];
    EXPECT_EQ(CommandLine_OptionValue(argc, argv.data(), "-game"), c.game) << args[1];
    EXPECT_EQ(CommandLine_OptionWithoutValue(argc, argv.data()), c.withoutValue) << args[1];
  }
}

// A game file named without -game, and -debug after -game, are named for the notice that start-up
// gives; a value of an option, an unknown option and a line with -game are no such mistake.
TEST(CommandLineUsage, GameWithoutOptionAndOptionAfterGame) {
  struct Case {
    std::vector<std::string> args;
    std::string loose;  // the game file named without -game
    std::string late;   // the option that stands after -game but counts only before it
  };
  const Case cases[] = {
      {{"p", "mine.win"}, "mine.win", ""},
      {{"p", "-noaudio", "mine.win", "other.win"}, "mine.win", ""},
      {{"p", "-output", "log.txt", "mine.win"}, "mine.win", ""},
      {{"p", "-output", "log.txt"}, "", ""},            // a value is no game file
      {{"p", "-widht", "-debug"}, "", ""},
      {{"p", "mine.win", "-game", "a.win"}, "", ""},    // with -game a loose word is the game's
      {{"p", "-game", "mine.win", "-debug"}, "", "-debug"},
      {{"p", "-game", "mine.win", "-noaudio", "-debug", "-trace"}, "", "-debug"},
      {{"p", "-debug", "-game", "mine.win"}, "", ""},
      {{"p", "-game", "mine.win", "-noaudio"}, "", ""},  // the other options count anywhere
      {{"p", "-output", "-game", "-debug"}, "", ""},     // "-game" is -output's value
      {{"p", "-game", "-debug"}, "", ""},                // "-debug" is the game file's name
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = c.args;
    std::vector<char*> argv = Argv(args);
    int argc = static_cast<int>(argv.size());
    std::string line;
    for (const std::string& a : c.args) line += a + " ";
    EXPECT_EQ(CommandLine_GameWithoutOption(argc, argv.data()), c.loose) << line;
    EXPECT_EQ(CommandLine_OptionAfterGame(argc, argv.data()), c.late) << line;
  }
}

}  // namespace
