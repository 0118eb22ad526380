// The process command line: kept whole (at most 8191 characters) in one array, split into
// tokens, and read into option flags that the other subsystems consult.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/game_config.h"

constexpr int COMMAND_LINE_SIZE = 8192;  // bytes of the array, terminator included
constexpr int COMMAND_TOKEN_SIZE = 4096;

// The command-line array: 8191 characters at most, always terminated.
extern char g_CommandLineArray[COMMAND_LINE_SIZE];
// The current token of NextCommandLineToken.
extern char g_CommandLineToken[COMMAND_TOKEN_SIZE];


// Joins argv into one line the way the system's command line reads: arguments separated by one
// blank, an argument that holds a blank (or is empty) wrapped in double quotes. The line is cut
// to 8191 characters, whatever its length, and stored in the command-line array.
void CommandLine_SetFromArgs(int argc, char** argv);
// Stores a ready line in the array (cut to 8191 characters).
void CommandLine_Set(const char* line);

// Copies the next token at position into the token buffer and returns the position after it.
// Characters below 33 separate tokens unless inside double quotes; a quote toggles quoting and is
// not copied. A token longer than the buffer is cut (the rest of it is skipped).
int NextCommandLineToken(int position, const char* text);

// Resets the flags and reads the options of the line (see command_line.cpp for the table).
void ParseCommandLine(const char* text);

// Called when a debug switch turns debug mode on (-debug, options.ini "Debug").
void CommandLine_EnableDebug();

// The usage text: one line per command-line option with a few words each. Printed for -h and
// --help (to standard output) and for an unknown option (to standard error).
std::string CommandLine_UsageText(const char* program);
// Every argument of argv[1..] that starts with '-' and is no option of the player, in order,
// skipping the values of options that take one; empty when every option is known.
std::vector<std::string> CommandLine_UnknownOptions(int argc, char** argv);
// The first option of argv[1..] that takes a value but has none (it ends the line, or its value
// is empty); empty when every such option has one.
std::string CommandLine_OptionWithoutValue(int argc, char** argv);
// When no -game is on the line: the first argument of argv[1..] that is neither an option nor an
// option's value (a game file named without -game; it is not played). Empty otherwise.
std::string CommandLine_GameWithoutOption(int argc, char** argv);
// The first option of argv[1..] that counts only before -game (-debug) and stands after it; empty
// when there is none.
std::string CommandLine_OptionAfterGame(int argc, char** argv);
// True when argv[1..] asks for the usage text (-h or --help).
bool CommandLine_AsksForHelp(int argc, char** argv);
// The value given to `option` in argv (the first one counts, as for the parser); empty when the option is absent.
std::string CommandLine_OptionValue(int argc, char** argv, const char* option);
