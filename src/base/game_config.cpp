/*
 * Holds the single definitions of the shared configuration globals and derives the game's name
 * from the header or, failing that, from the data file's name.
 */
#include "base/game_config.h"

CommandLineFlags g_CommandLineFlags;
std::vector<std::string> g_CommandLineArgs;
std::string g_GameFileName;
GameOptions g_GameOptions;
GeneralHeader g_GeneralHeader;
uint8_t g_RunningFlag = 0;

std::string GeneralHeader_GameName() {
  if (g_GeneralHeader.gameName != nullptr && g_GeneralHeader.gameName[0] != 0)
    return g_GeneralHeader.gameName;
  return GeneralHeader_FileBaseName();
}

std::string GeneralHeader_FileBaseName() {
  // The data file's base name without its extension.
  std::string base = g_GameFileName;
  size_t slash = base.find_last_of("/\\");
  if (slash != std::string::npos) base = base.substr(slash + 1);
  // With directories already cut, "a.b/my.game.win" gives "my.game"; a leading dot is no
  // extension, so ".win" stays whole.
  size_t dot = base.find_last_of('.');
  if (dot != std::string::npos && dot > 0) base = base.substr(0, dot);
  return base.empty() ? "game" : base;
}

// Not a plain zeroing: debugOff goes back to 1 and functionUse to all bits set.
void GeneralHeader_Reset() { g_GeneralHeader = GeneralHeader(); }
