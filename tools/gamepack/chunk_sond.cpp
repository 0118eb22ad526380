// SOND and AUDO: the game's sounds. Manifest lines:
//
//   sound = <name> <file> [kind=0] [volume=1] [pan=0] [preload=1] [effects=0]
//
// A sound its layer would not play is refused (see README.md, "Sounds and the two layers");
// an Ogg sound without kind= in a game of the audio layer is written as kind 103.
//
// The sound's file-name field is its name plus the file's extension. WAV data, and Ogg data of a
// sound that is not streamed (kinds 0, 101, 102, 103), go into AUDO; streamed Ogg (kinds 1 to
// 100), MP3 and MIDI files are copied beside the output under that file name, where the player
// looks for them. Sounds take their indexes in manifest order; their names become constants of
// the game's code. A WAV or Ogg file is checked as the player will read it, by the player's own
// checks: one the player would not load is refused, naming its line and the file.
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "audio/ogg_image.h"
#include "audio/wave_image.h"
#include "gamepack.h"
#include "pack_code.h"

namespace {

struct PackedSound {
  int line = 0;  // of game.txt
  std::string name, source, extension;
  std::map<std::string, std::string> options;
  int64_t kind = 0;
  bool inData = false;  // its bytes go into AUDO
};

std::string LowerExtension(const std::string& file) {
  size_t dot = file.rfind('.');
  std::string ext = dot == std::string::npos ? "" : file.substr(dot);
  for (char& c : ext) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  return ext;
}

// Whether the game plays its sounds through the audio layer (its option word 2).
bool NewAudio(const Manifest& m) {
  if (m.Has("option.new_audio")) return m.GetInt("option.new_audio", 0) != 0;
  return m.Has("option.0x08") && m.GetInt("option.0x08", 0) != 0;
}

// A sound that its layer would never play is refused with what makes it play; an Ogg sound
// without a kind, in a game of the audio layer, is decoded whole at start (kind 103).
bool CheckPlayable(PackContext& ctx, PackedSound* s, const std::string& ext) {
  bool newAudio = NewAudio(ctx.manifest);
  bool kindGiven = s->options.count("kind") != 0;
  std::string what = "sound " + s->name + " (" + s->source + "): ";
  std::string kind = "kind=" + std::to_string(s->kind);
  bool music = ext == ".mp3" || ext == ".mid" || ext == ".midi";
  if (newAudio) {
    if (s->kind < 0 || s->kind > 103)
      return ctx.Fail(what + kind + " is no sound kind (0 to 3 and 100 to 103)");
    if (music)
      return ctx.Fail(what + "MP3 and MIDI sounds play only through the older sound layer "
                             "(option.new_audio = 0); the audio layer plays WAV and Ogg Vorbis");
    if (ext == ".ogg" && !kindGiven) {
      s->kind = 103;
    } else if (ext == ".ogg" && (s->kind == 0 || s->kind == 101)) {
      return ctx.Fail(what + kind + " plays WAV data only; an Ogg sound plays with kind=100 (streamed "
                             "from its file), kind=102 (compressed in memory) or kind=103 (decoded at "
                             "start, also the default without kind=)");
    } else if (ext == ".wav" && s->kind != 0 && s->kind != 101) {
      return ctx.Fail(what + kind + " plays Ogg Vorbis data only; a WAV sound plays with kind=0 or kind=101");
    }
  } else {
    if (ext == ".ogg")
      return ctx.Fail(what + "the older sound layer cannot play Ogg Vorbis: set option.new_audio = 1 "
                             "(the audio layer, the audio_* functions) or use a WAV file");
    if (ext == ".wav" && s->kind != 0 && s->kind != 2)
      return ctx.Fail(what + kind + " keeps no sample in the older sound layer: a WAV sound plays with "
                             "kind=0 (normal) or kind=2 (3-D), or set option.new_audio = 1");
  }
  return true;
}

// The sound's file, read whole and checked as the player reads it: a WAV file's header and
// chunks, an Ogg file's pages and Vorbis headers. MP3 and MIDI files go to the media layer as
// they are.
bool ReadSoundFile(PackContext& ctx, const PackedSound& s, std::string* bytes) {
  if (!ctx.ReadFile(s.source, bytes)) return ctx.Fail("sound " + s.name + ": " + ctx.CannotRead(s.source));
  const auto* data = reinterpret_cast<const uint8_t*>(bytes->data());
  std::string ext = LowerExtension(s.source), why;
  bool good = true;
  if (ext == ".wav") {
    WaveCheck check = Wave_Check(data, bytes->size(), nullptr, &why);
    good = check == WaveCheck::Good;
    if (!good) why = Wave_RefusalText(check, why);
  } else if (ext == ".ogg") {
    good = Ogg_CheckImage(data, bytes->size(), &why);
  }
  return good || ctx.Fail("sound " + s.name + ": cannot decode " + s.source + ": " + why);
}

bool Sounds(PackContext& ctx, std::vector<PackedSound>* out) {
  for (const auto& [line, number] : ctx.manifest.Lines("sound")) {
    AtLine at(ctx, number);
    std::vector<std::string> words;
    PackedSound s;
    s.line = number;
    if (!PackWorld_Split(line, &words, &s.options) || words.size() < 2)
      return ctx.Fail("sound: expected <name> <file>, not '" + line + "'");
    s.name = words[0];
    s.source = words[1];
    size_t dot = s.source.rfind('.');
    s.extension = dot == std::string::npos ? "" : s.source.substr(dot);
    s.kind = PackOption_Int(s.options, "kind", 0);
    std::string ext = LowerExtension(s.source);
    if (ext != ".wav" && ext != ".ogg" && ext != ".mp3" && ext != ".mid" && ext != ".midi")
      return ctx.Fail("sound " + s.name + ": unknown file kind " + s.source + " (.wav, .ogg, .mp3, .mid or .midi)");
    if (!CheckPlayable(ctx, &s, ext)) return false;
    bool streamedKind = s.kind >= 1 && s.kind <= 100;
    s.inData = ext == ".wav" || (ext == ".ogg" && !streamedKind);
    out->push_back(s);
  }
  return true;
}

// A real setting of a sound line; false (with the line's fault) when it is no number.
bool OptionFloat(PackContext& ctx, const PackedSound& s, const char* key, float def, float* out) {
  auto it = s.options.find(key);
  *out = def;
  if (it == s.options.end()) return true;
  double v = 0;
  std::string why;
  if (!PackNumber_Real(it->second, &v, &why)) return ctx.Fail("sound " + s.name + ": " + key + ": " + why);
  *out = static_cast<float>(v);
  return true;
}

bool WriteSounds(PackContext& ctx, PackWriter& w) {
  std::vector<PackedSound> sounds;
  if (!Sounds(ctx, &sounds)) return false;
  if (sounds.empty()) return true;
  std::string out = PackCode_OutputPath();
  std::string outDir = out.rfind('/') == std::string::npos ? "" : out.substr(0, out.rfind('/') + 1);
  uint32_t list = w.List(static_cast<uint32_t>(sounds.size()));
  int32_t audioIndex = 0;
  for (size_t i = 0; i < sounds.size(); ++i) {
    const PackedSound& s = sounds[i];
    w.Patch32(list + 4 * static_cast<uint32_t>(i), w.Here());
    w.StringRef(s.name);
    w.I32(static_cast<int32_t>(s.kind));
    w.StringRef(s.extension);
    w.StringRef(s.name + s.extension);
    w.I32(static_cast<int32_t>(PackOption_Int(s.options, "effects", 0)));
    AtLine at(ctx, s.line);
    float volume = 1, pan = 0;
    if (!OptionFloat(ctx, s, "volume", 1.0f, &volume) || !OptionFloat(ctx, s, "pan", 0.0f, &pan)) return false;
    w.F32(volume);
    w.F32(pan);
    w.U32(PackOption_Int(s.options, "preload", 1) != 0 ? 1 : 0);
    w.I32(s.inData ? audioIndex++ : -1);
    PackCode_AddConstant(s.name, static_cast<double>(i));
    if (!s.inData) {
      std::string bytes;
      if (!ReadSoundFile(ctx, s, &bytes)) return false;
      std::ofstream copy(outDir + s.name + s.extension, std::ios::binary);
      copy.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
      if (!copy) return ctx.Fail("sound " + s.name + ": cannot write " + outDir + s.name + s.extension + ": " + std::strerror(errno));
    }
  }
  return true;
}

bool WriteAudio(PackContext& ctx, PackWriter& w) {
  std::vector<PackedSound> sounds;
  if (!Sounds(ctx, &sounds)) return false;
  std::vector<const PackedSound*> data;
  for (const PackedSound& s : sounds)
    if (s.inData) data.push_back(&s);
  if (data.empty()) return true;
  uint32_t list = w.List(static_cast<uint32_t>(data.size()));
  for (size_t i = 0; i < data.size(); ++i) {
    std::string bytes;
    AtLine at(ctx, data[i]->line);
    if (!ReadSoundFile(ctx, *data[i], &bytes)) return false;
    w.Align(4);
    w.Patch32(list + 4 * static_cast<uint32_t>(i), w.Here());
    w.U32(static_cast<uint32_t>(bytes.size()));
    w.Bytes(bytes.data(), bytes.size());
  }
  return true;
}

}  // namespace

GAMEPACK_CHUNK("SOND", WriteSounds);
GAMEPACK_CHUNK("AUDO", WriteAudio);
