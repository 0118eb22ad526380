// OPTN: the option words and the user constants.
#include "gamepack.h"

namespace {

struct NamedOption {
  const char* name;
  uint32_t word;  // byte offset in the record
  uint32_t def;
  PackIntRange range;  // the values it takes
};

// Names for the options a game folder usually sets; any word can be set as "option.0xNN".
// The full-screen word is read by nothing but the -inawindow switch: a game starts in full
// screen by bit 0x1 of the header's flags.
constexpr PackIntRange kIndex{0, INT32_MAX};
const NamedOption kOptions[] = {
    {"fullscreen", 0x00, 0, kPackFlag},          {"new_audio", 0x08, 0, kPackFlag},
    {"show_cursor", 0x10, 1, kPackFlag},         {"window_colour", 0x20, 0xFFFFFF, {0, 0xFFFFFF, true}},
    {"set_display_mode", 0x24, 0, kPackFlag},    {"colour_depth", 0x28, 0, kIndex},
    {"resolution", 0x2C, 0, kIndex},             {"frequency", 0x30, 0, kIndex},
    {"alt_enter", 0x3C, 1, kPackFlag},           {"freeze_inactive", 0x58, 0, kPackFlag},
    {"loading_bar", 0x5C, 1, kPackFlag},         {"abort_on_error", 0x80, 0, kPackFlag},
    {"missing_variables_fail", 0x84, 0, kPackFlag},
};

bool WriteOptions(PackContext& ctx, PackWriter& w) {
  const Manifest& m = ctx.manifest;
  uint32_t words[35] = {0};
  words[0x14 / 4] = 100;
  for (uint32_t at : {0x40u, 0x44u, 0x48u, 0x4Cu, 0x50u, 0x74u}) words[at / 4] = 1;
  words[0x70 / 4] = 1;
  for (const NamedOption& o : kOptions) words[o.word / 4] = o.def;
  for (const NamedOption& o : kOptions)
    if (m.Has(std::string("option.") + o.name)) words[o.word / 4] = static_cast<uint32_t>(m.GetInt(std::string("option.") + o.name, 0));
  for (const ManifestEntry& e : m.entries) {
    if (e.key.rfind("option.0x", 0) != 0) continue;
    int64_t at = -1;
    if (!PackNumber_Int(e.key.substr(7), &at) || at < 0 || at % 4 != 0 || at / 4 >= 35)
      return ctx.FailAt(e.line, e.key + ": not a word of the options record (option.0x00 to option.0x88, "
                                        "a multiple of 4)");
    words[at / 4] = static_cast<uint32_t>(PackWord_Int(e.value));
  }
  for (uint32_t v : words) w.U32(v);
  auto constants = m.WithPrefix("constant ");
  w.U32(static_cast<uint32_t>(constants.size()));
  for (const auto& [name, value] : constants) {
    w.StringRef(name);
    w.StringRef(value);
  }
  return true;
}

}  // namespace

bool PackOptions_Range(const std::string& name, PackIntRange* range) {
  for (const NamedOption& o : kOptions)
    if (name == o.name) return *range = o.range, true;
  return false;
}

std::string PackOptions_Names() {
  std::string names;
  for (const NamedOption& o : kOptions) names += (names.empty() ? "" : ", ") + std::string(o.name);
  return names;
}

GAMEPACK_CHUNK("OPTN", WriteOptions);
