/*
 * Fills g_GameOptions from the options record of the game file and hands settings on to the
 * modules that act on them. Option_Load checks the record's size and reads the user constants
 * before it changes anything, then stores the option words. Option_Init goes back to the defaults
 * but keeps a few loaded fields. Both end in Option_Apply. The command line flags and the general
 * header must be in place before Option_Load, which consults both.
 */
#include "app/options.h"

#include <cstdlib>

#include "os/window/main_window.h"
#include "app/command_line.h"
#include "app/general_header.h"
#include "script/error.h"
#include "script/variables/variable_list.h"


// Builds a default record, copies the surviving fields into it and moves it over the old one, so a
// field not copied here, the user constants included, is reset.
void Option_Init() {
  GameOptions& o = g_GameOptions;
  GameOptions d;
  // These are set by Option_Load only and survive a reset.
  d.newAudio = o.newAudio;
  d.option68 = o.option68;
  d.option88 = o.option88;
  d.versionMajor = o.versionMajor;
  d.versionMinor = o.versionMinor;
  o = std::move(d);
  Option_Apply();
}

bool Option_Load(const GameChunk& chunk) {
  const GameFileReader& r = chunk.payload;
  const uint32_t base = chunk.offset;
  // Words 0x00 to 0x88 are fixed; the constant count follows at 0x8C.
  if (!r.Contains(base, 0x90)) return GameFile_Error(chunk, "options record too short (%u bytes)", chunk.length);
  // The read result can be ignored because the ranges are checked before use; offsets count from
  // the start of the record.
  auto word = [&](uint32_t at) {
    uint32_t v = 0;
    r.ReadU32(base + at, &v);
    return v;
  };
  // Compares before narrowing: a word of 256 cast straight to a byte would give 0.
  auto flag = [&](uint32_t at) { return static_cast<uint8_t>(word(at) != 0); };

  uint32_t count = word(0x8C);
  // The product is 64-bit because a count of 0x20000000 times 8 would wrap to 0 in 32 bits and
  // pass. Checking here also keeps a bad count from sizing the vectors below.
  if (!r.Contains(base + 0x90, static_cast<uint64_t>(count) * 8))
    return GameFile_Error(chunk, "%u user constants run past the chunk", count);
  // Read every text first, so a bad one leaves the options untouched.
  std::vector<std::string> names(count), values(count);
  std::vector<uint8_t> hasName(count);
  for (uint32_t i = 0; i < count; ++i) {
    const char* name = nullptr;
    const char* value = nullptr;
    // Each constant takes two words, name then value: constant 2 has them at 0xA0 and 0xA4.
    if (!chunk.image.ReadText(word(0x90 + i * 8), &name) || !chunk.image.ReadText(word(0x94 + i * 8), &value))
      return GameFile_Error(chunk, "user constant %u: text offset outside the file", i);
    hasName[i] = name != nullptr;
    if (name != nullptr) names[i] = name;
    if (value != nullptr) values[i] = value;
  }

  GameOptions& o = g_GameOptions;
  // The command line's window flag wins over the file's full-screen option.
  o.fullScreen = g_CommandLineFlags.inAWindow ? 0 : flag(0x00);
  o.option04 = flag(0x04);
  o.newAudio = flag(0x08);
  o.option0C = flag(0x0C);
  o.showCursor = flag(0x10);
  o.option14 = static_cast<int32_t>(word(0x14));
  o.option18 = flag(0x18);
  o.option1C = flag(0x1C);
  o.windowColour = static_cast<int32_t>(word(0x20));
  GR_Window_Set_Colour(o.windowColour);
  o.setDisplayMode = flag(0x24);
  o.colourDepthIndex = static_cast<int32_t>(word(0x28));
  o.resolutionIndex = static_cast<int32_t>(word(0x2C));
  o.frequencyIndex = static_cast<int32_t>(word(0x30));
  o.option34 = flag(0x34);
  o.option38 = static_cast<int32_t>(word(0x38));
  o.altEnterFullScreen = flag(0x3C);
  GameWindow_ApplyOptionWords(o.showCursor != 0, o.altEnterFullScreen != 0);
  o.option40 = flag(0x40);
  o.option44 = flag(0x44);
  o.option48 = flag(0x48);
  o.option4C = flag(0x4C);
  o.option50 = flag(0x50);
  o.option54 = static_cast<int32_t>(word(0x54));
  o.freezeWhenInactive = flag(0x58);
  o.showLoadingBar = flag(0x5C);
  o.option68 = word(0x68);
  o.option6C = flag(0x6C);
  o.option70 = flag(0x70);
  o.option74 = flag(0x74);
  o.option7C = flag(0x7C);
  o.abortOnAllErrors = flag(0x80);
  o.missingVariablesFail = flag(0x84);
  // Before version 5 the word is ignored and the field keeps its earlier value.
  if (g_GeneralHeader.version >= 5) o.option88 = flag(0x88);

  for (uint32_t i = 0; i < count; ++i) {
    if (!hasName[i]) continue;
    // Text that does not start with a number gives 0, and of duplicate names the last one counts.
    if (names[i] == "VersionMajor") o.versionMajor = std::atoi(values[i].c_str());
    if (names[i] == "VersionMinor") o.versionMinor = std::atoi(values[i].c_str());
  }
  // The three lists stay parallel by index. They are moved only now because the loop above still
  // reads them.
  o.constantNames = std::move(names);
  o.constantValues = std::move(values);
  o.constantHasName = std::move(hasName);
  Option_Apply();
  return true;
}

void Option_Apply() {
  // The error reporter and the variable lists keep their own copies of the two options they read.
  g_AbortOnAllErrors = g_GameOptions.abortOnAllErrors != 0;
  Variable_SetMissingVariablesFail(g_GameOptions.missingVariablesFail != 0);
}
