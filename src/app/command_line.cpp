/*
 * Keeps the process command line as one text and turns it into option flags.
 * CommandLine_SetFromArgs joins argv and stores the line through CommandLine_Set; ParseCommandLine
 * walks a text with NextCommandLineToken, which leaves each token in the shared
 * g_CommandLineToken, and writes g_CommandLineFlags, then copies three of the flags to the script
 * engine. The functions after UsageRow do not use that line: they build the usage text or check
 * argv itself. The checks learn from kOptions which options take a value, so that table and the
 * parser's chain of comparisons have to change together.
 */
#include "app/command_line.h"

#include <cstring>

#include "base/console.h"
#include "script/code.h"
#include "script/error.h"
#include "script/vm/vm.h"
#include "physics/physics_host.h"

// The array starts with a marker text so that a memory dump shows where the line lives.
char g_CommandLineArray[COMMAND_LINE_SIZE] =
    "brindlegames_command_line_array_starts_here_No_Really!!__It DOES!!";
// Refilled by each NextCommandLineToken call, so a caller that needs a token for longer has to
// copy it first.
char g_CommandLineToken[COMMAND_TOKEN_SIZE];

void CommandLine_Set(const char* line) {
  // A null line is stored as an empty one.
  if (line == nullptr) line = "";
  // Cut at 8191 characters for every length, so the terminator always fits.
  size_t n = strnlen(line, COMMAND_LINE_SIZE - 1);
  std::memcpy(g_CommandLineArray, line, n);
  g_CommandLineArray[n] = 0;
}

void CommandLine_SetFromArgs(int argc, char** argv) {
  g_CommandLineArgs.clear();
  for (int i = 0; i < argc; ++i) g_CommandLineArgs.push_back(argv[i] != nullptr ? argv[i] : "");
  std::string line;
  // Once the line is 8192 characters long the rest would be cut by CommandLine_Set anyway, so
  // joining stops; g_CommandLineArgs is already complete by then.
  for (int i = 0; i < argc && line.size() < static_cast<size_t>(COMMAND_LINE_SIZE); ++i) {
    const char* arg = argv[i] != nullptr ? argv[i] : "";
    if (i > 0) line += ' ';
    // An empty argument is written as two quotes, which the tokenizer reads back as an empty
    // token. Without them it would vanish, and an option before it would take the next argument as
    // its value.
    bool quote = arg[0] == 0;
    for (const char* p = arg; *p != 0 && !quote; ++p)
      if (static_cast<unsigned char>(*p) < 33) quote = true;
    if (quote) line += '"';
    line += arg;
    if (quote) line += '"';
  }
  CommandLine_Set(line.c_str());
}

// In the text -game "my game.win" -debug, a call at 0 yields -game and returns 5; a call at 5
// skips the blank, yields my game.win and returns 19. At the end of the text the token is empty
// and the position stays on the terminator.
int NextCommandLineToken(int position, const char* text) {
  while (text[position] != 0 && static_cast<unsigned char>(text[position]) < 33) ++position;
  int out = 0;
  bool quoted = false;
  for (; text[position] != 0; ++position) {
    unsigned char c = static_cast<unsigned char>(text[position]);
    if (c == '"') {
      // Quotes may open and close in the middle of a token: a"b c"d gives ab cd. A quote that is
      // never closed runs to the end of the text.
      quoted = !quoted;
      continue;
    }
    if (c < 33 && !quoted) break;
    // A token longer than the buffer keeps its first 4095 characters.
    if (out < COMMAND_TOKEN_SIZE - 1) g_CommandLineToken[out++] = static_cast<char>(c);
  }
  g_CommandLineToken[out] = 0;
  return position;
}

// ParseCommandLine clears both flags when it starts, so debug mode from another source has to be
// turned on after the parse.
void CommandLine_EnableDebug() {
  g_CommandLineFlags.debug = 1;
  g_CommandLineFlags.debugOverlayFlags = 2;
  InstallPhysicsAssertHandler();
}

void ParseCommandLine(const char* text) {
  CommandLineFlags& f = g_CommandLineFlags;
  // These eight fields go back to their defaults on each call; the other fields keep what they
  // held unless an option below sets them.
  f.debug = 0;
  f.skipExternalCalls = 0;
  f.record = 0;
  f.playback = 0;
  f.useBytecode = 1;
  f.audio = 1;
  f.inAWindow = 0;
  f.debugOverlayFlags = 0;
  if (text == nullptr) return;

  int pos = 0;
  // Takes the value token of an option; an option at the end of the line gets an empty value.
  auto value = [&]() -> std::string {
    // Returned as a copy, because the next call refills the token buffer. The value is taken as it
    // stands, even when it begins with a dash.
    pos = NextCommandLineToken(pos, text);
    return g_CommandLineToken;
  };
  // Blanks at the end of the line produce one last empty token, which matches no option.
  while (text[pos] != 0) {
    pos = NextCommandLineToken(pos, text);
    const std::string token = g_CommandLineToken;
    if (token == "-debug") {
      // Debug mode belongs to the authoring suite's runs, which name the game after -debug.
      if (g_GameFileName.empty()) CommandLine_EnableDebug();
    } else if (token == "-trace") {
      f.trace = 1;
    } else if (token == "-ext") {
      f.skipExternalCalls = 1;
    } else if (token == "-noerrors") {
      f.showErrors = 0;
    } else if (token == "-oldexec") {
      f.useBytecode = 0;
    } else if (token == "-noaudio") {
      f.audio = 0;
    } else if (token == "-inawindow") {
      f.inAWindow = 1;
    } else if (token == "-game") {
      // The value is consumed even when a game name is already known, so that it is not read as an
      // option itself. The first name holds: -game a.win -game b.win plays a.win.
      std::string name = value();
      if (g_GameFileName.empty()) g_GameFileName = name;
    } else if (token == "-record") {
      f.record = 1;
      f.recordFile = value();
    } else if (token == "-playback") {
      f.playback = 1;
      // Shares recordFile with -record; when both are given, the later one names the file.
      f.recordFile = value();
    } else if (token == "-steam") {
      f.steam = 1;
    } else if (token == "-software") {
      f.softwareVertices = 1;
    } else if (token == "-intel") {
      f.manualClears = 1;
    } else if (token == "-vanillaGFX") {
      f.skipAdapterTest = 1;
    } else if (token == "-output") {
      f.outputFile = value();
      Console_SetOutputFile(f.outputFile);
    } else if (token == "-debugoutput") {
      f.debugOutputFile = value();
      Console_SetDebugOutputFile(f.debugOutputFile);
    }
    // Anything else (the program's own path among them) is ignored.
  }
  // The script engine keeps its own switches.
  g_fUseVM = f.useBytecode != 0;
  g_ShowErrorForm = f.showErrors != 0;
  g_VMCallTrace = f.trace != 0;
}

namespace {

// The value field does two jobs: it is printed in the usage row, and when it is not null the argv
// checks below skip the argument after the option.
struct OptionInfo {
  const char* name;
  const char* value;  // the value's placeholder; null for a switch
  const char* help;
};

// Every option ParseCommandLine reads, in the order the usage text lists them.
constexpr OptionInfo kOptions[] = {
    {"-game", "<file>", "play this game data file"},
    {"-debug", nullptr, "the debug overlay and debug window (counts only before -game)"},
    {"-noaudio", nullptr, "play without sound"},
    {"-inawindow", nullptr, "ignore the options' full-screen word (the header's flag 0x1 still holds)"},
    {"-noerrors", nullptr, "show no error dialog; errors are still reported"},
    {"-oldexec", nullptr, "run scripts with the tree interpreter instead of bytecode"},
    {"-output", "<file>", "append the game's output and error reports to this file"},
    {"-debugoutput", "<file>", "append the player's own log to this file"},
    {"-record", "<file>", "record the input of this run to this file"},
    {"-playback", "<file>", "play back the input recorded in this file"},
    {"-trace", nullptr, "trace every script call on the debug log"},
    {"-ext", nullptr, "skip the calls into extension libraries"},
    {"-software", nullptr, "transform vertices in software"},
    {"-intel", nullptr, "clear the screen by hand each frame"},
    {"-vanillaGFX", nullptr, "skip the graphics adapter test"},
    {"-steam", nullptr, "the game was started by a store client"},
};

// Matches the whole name, case included. Null for anything else, also for -h and --help, which are
// not in the table.
const OptionInfo* FindOption(const char* name) {
  for (const OptionInfo& o : kOptions)
    if (std::strcmp(o.name, name) == 0) return &o;
  return nullptr;
}

// One line of the usage text: the left column padded to 24 characters, then the help.
std::string UsageRow(const std::string& left, const char* help) {
  std::string row = "  " + left;
  if (row.size() < 24) row.append(24 - row.size(), ' ');
  return row + " " + help + "\n";
}

}  // namespace

std::string CommandLine_UsageText(const char* program) {
  std::string text = "usage: ";
  text += program != nullptr && program[0] != 0 ? program : "player";
  text += " [-game <file>] [options]\n";
  text += "A data.win beside the program is played even when -game names another file; with\n";
  text += "neither, a file dialog asks for the game.\n";
  text += "Without -output the game's output goes to standard output and errors to standard error.\n";
  text += "options:\n";
  for (const OptionInfo& o : kOptions)
    text += UsageRow(o.value != nullptr ? std::string(o.name) + " " + o.value : std::string(o.name), o.help);
  text += UsageRow("-h, --help", "show this text");
  text += "exit codes:\n";
  text += UsageRow("0", "the game ended itself, or its window was closed");
  text += UsageRow("1", "the game could not be loaded or started, or no game was named");
  text += UsageRow("255", "a run-time error ended the game (fatal, or its report answered Abort)");
  text += "environment:\n";
  text += UsageRow("SDL_VIDEODRIVER", "offscreen: run without a display (headless)");
  text += UsageRow("XDG_DATA_HOME", "holds the save area, <game name>/ (default ~/.local/share)");
  text += UsageRow("QX_DIALOG_ANSWERS", "headless: a file of answers to the dialogs, a line each in turn:");
  text += UsageRow("", "\"ok [text]\" (OK with the text typed, the file chosen or the high-score");
  text += UsageRow("", "name; Yes to a question, Ignore to an error), \"cancel\", \"yes\", \"no\",");
  text += UsageRow("", "\"login <user> [password]\"; a message takes any line; blank lines and");
  text += UsageRow("", "# lines are skipped; a line of another word is logged and the dialog");
  text += UsageRow("", "takes its default, as without a file: OK to a message, Abort to an error,");
  text += UsageRow("", "No to a question, else Cancel");
  // The sound plays through OpenAL Soft, which reads these two itself.
  text += UsageRow("ALSOFT_DRIVERS", "where the sound goes: null (nowhere), wave (a file), else the system's");
  text += UsageRow("ALSOFT_CONF", "an OpenAL Soft settings file (the wave file: [wave] file = out.wav)");
  text += UsageRow("QX_CD_DEVICE", "the CD drive that CD audio plays on (default /dev/cdrom)");
  return text;
}

std::vector<std::string> CommandLine_UnknownOptions(int argc, char** argv) {
  std::vector<std::string> unknown;
  for (int i = 1; i < argc; ++i) {
    const char* arg = argv[i] != nullptr ? argv[i] : "";
    // The two help switches are let through by name, because FindOption does not know them.
    if (arg[0] != '-' || std::strcmp(arg, "-h") == 0 || std::strcmp(arg, "--help") == 0) continue;
    const OptionInfo* o = FindOption(arg);
    if (o == nullptr) unknown.push_back(arg);
    else if (o->value != nullptr) ++i;
  }
  return unknown;
}

std::string CommandLine_OptionWithoutValue(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    const OptionInfo* o = FindOption(argv[i] != nullptr ? argv[i] : "");
    if (o == nullptr || o->value == nullptr) continue;
    // A value that begins with a dash still counts as a value, as it does for the parser: in
    // -output -game x.win the text -game is the output file.
    if (i + 1 >= argc || argv[i + 1] == nullptr || argv[i + 1][0] == 0) return o->name;
    ++i;
  }
  return std::string();
}

std::string CommandLine_GameWithoutOption(int argc, char** argv) {
  std::string bare;
  for (int i = 1; i < argc; ++i) {
    const char* arg = argv[i] != nullptr ? argv[i] : "";
    const OptionInfo* o = FindOption(arg);
    // A -game anywhere on the line settles the answer, even after a bare argument was found, so
    // the walk goes on to the end instead of returning the first bare name.
    if (o != nullptr && std::strcmp(o->name, "-game") == 0) return std::string();
    if (o != nullptr && o->value != nullptr) ++i;
    else if (bare.empty() && arg[0] != 0 && arg[0] != '-') bare = arg;
  }
  return bare;
}

// Gives -debug for -game a.win -debug, and an empty string for -debug -game a.win.
std::string CommandLine_OptionAfterGame(int argc, char** argv) {
  bool afterGame = false;
  for (int i = 1; i < argc; ++i) {
    const OptionInfo* o = FindOption(argv[i] != nullptr ? argv[i] : "");
    if (o == nullptr) continue;
    // -debug turns debug mode on only while no game file is known (see ParseCommandLine).
    if (afterGame && std::strcmp(o->name, "-debug") == 0) return o->name;
    if (std::strcmp(o->name, "-game") == 0) afterGame = true;
    if (o->value != nullptr) ++i;
  }
  return std::string();
}

bool CommandLine_AsksForHelp(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    const char* arg = argv[i] != nullptr ? argv[i] : "";
    if (std::strcmp(arg, "-h") == 0 || std::strcmp(arg, "--help") == 0) return true;
    const OptionInfo* o = FindOption(arg);
    // Skips the value, so that -output -h names a file called -h and does not ask for help.
    if (o != nullptr && o->value != nullptr) ++i;
  }
  return false;
}

std::string CommandLine_OptionValue(int argc, char** argv, const char* option) {
  // Stops one short of the end so that argv[i + 1] exists; an option standing last gives the same
  // empty result as an absent one.
  for (int i = 1; i + 1 < argc; ++i) {
    const char* arg = argv[i] != nullptr ? argv[i] : "";
    if (std::strcmp(arg, option) == 0) return argv[i + 1] != nullptr ? argv[i + 1] : "";
  }
  return std::string();
}
