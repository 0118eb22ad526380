// The game packer: writes a game data file from a game folder (see README.md).
//
// Each chunk has one writer function, registered with GAMEPACK_CHUNK in its own file
// (chunk_<tag>.cpp). The packer calls the registered writers in the file's fixed chunk order;
// a writer appends the chunk's payload through PackWriter (the packer writes tag and length) and
// returns false after PackContext::Fail when the folder is wrong. A writer that writes nothing
// leaves its chunk out.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

// The values a number field can hold, for the one reading of numbers below; Text() gives them
// for messages ("1 to 2147483647", "0 to 0xFFFFFF", "above 0 to 3.40282e+38").
struct PackIntRange {
  int64_t min, max;
  bool hex = false;  // bounds shown in hexadecimal (colours, bit words)
  std::string Text() const;
};
struct PackRealRange {
  double min, max;  // a max of at most FLT_MAX: the field is a 32-bit float
  bool aboveMin = false;
  std::string Text() const;
};
inline constexpr PackIntRange kPackInt64{INT64_MIN, INT64_MAX};
inline constexpr PackIntRange kPackI32{INT32_MIN, INT32_MAX};
inline constexpr PackIntRange kPackU32{0, UINT32_MAX, true};
inline constexpr PackIntRange kPackFlag{0, 1};
inline constexpr PackRealRange kPackDouble{-1.7976931348623157e308, 1.7976931348623157e308};
inline constexpr PackRealRange kPackFloat{-3.40282346638528859812e+38, 3.40282346638528859812e+38};

// One manifest entry; line is its line in game.txt (0 for entries the packer adds itself).
struct ManifestEntry {
  std::string key, value;
  int line = 0;
};
// A value of a repeated key with the game.txt line it stands on.
struct ManifestLine {
  std::string value;
  int line;
};

// The manifest game.txt: "key = value" lines; "#" starts a comment line; keys may repeat.
struct Manifest {
  std::vector<ManifestEntry> entries;
  bool Has(const std::string& key) const;
  std::string Get(const std::string& key, const std::string& def = "") const;
  // An integer value, read as PackNumber_Int reads it; def when absent. The manifest reader has
  // checked the value against its field's range, so a writer may store it in the field's word.
  int64_t GetInt(const std::string& key, int64_t def) const;
  std::vector<std::string> GetAll(const std::string& key) const;
  // GetAll with each value's line, for messages that name it.
  std::vector<ManifestLine> Lines(const std::string& key) const;
  // Every entry whose key starts with prefix (the prefix removed from the key).
  std::vector<std::pair<std::string, std::string>> WithPrefix(const std::string& prefix) const;
};

struct PackContext;

// Reads game.txt into the manifest; false with *error ("game.txt line <n>: ...") for a line
// that is not "key = value", an unknown key or line setting, a number key, number setting or
// number word of a line whose value is not wholly a number, an unclosed double quote, or a
// resource name given twice for one kind. Text keys (name, display_name, splash_text) may be
// written in double quotes.
bool PackManifest_Read(const std::string& text, Manifest* m, std::string* error);
std::string PackManifest_Trim(const std::string& s);
// Whether a user constant's name is one the player takes (its own rule: blanks and control
// characters around it dropped, then a letter or "_", then letters, digits or "_"); false with
// *problem naming it.
bool PackManifest_ConstantName(const std::string& name, std::string* problem);
// Checks a line's words and settings against the fields of its kind of line (a number key's
// value against its range): false with *problem ("<key>[ <name>]: <field>: <why>") for a word past
// the line's last field, an unknown setting, or a number its field cannot hold.
bool PackManifest_CheckLine(const std::string& key, const std::string& value, bool isResource,
                            std::string* problem);
// The checks that need the whole manifest (an index of a resource that exists, ids left for
// the placed instances and tiles); false with *error ("game.txt line <n>: ...").
bool PackManifest_CheckIndexes(const Manifest& m, std::string* error);
// Whether "option.<name>" names a word of the options record, and the values it holds
// (chunk_optn.cpp).
bool PackOptions_Range(const std::string& name, PackIntRange* range);
std::string PackOptions_Names();  // separated by ", "

// The tokens of a manifest line: plain words, and key=value options (into `options` when it is
// not null). False when the line has no plain word. `repeated`, when not null, receives the
// first setting name the line gives twice (empty when none).
bool PackWorld_Split(const std::string& line, std::vector<std::string>* words,
                     std::map<std::string, std::string>* options, std::string* repeated = nullptr);
// The index of the `key` line (resources take their indexes in manifest order) whose name, its
// first word, is `name`; -1 when none.
int PackWorld_NameIndex(const Manifest& m, const char* key, const std::string& name);
// A field that names a resource of the `key` lines takes the resource's name or its index: the
// index written, else the index of the line so named; false when the word is neither.
bool PackWorld_RefIndex(const Manifest& m, const char* key, const std::string& word, int64_t* out);
// PackWorld_RefIndex of a word the manifest reader has checked (0 for one that is neither).
int64_t PackWorld_Ref(const Manifest& m, const char* key, const std::string& word);
// The one reading of a number of the game folder: the whole text must be the number and the
// number one that its field holds, else false with the reason in *why ("'30O' is not a
// number", "'1.5' is not a whole number", "'4294967296' is out of range (1 to 2147483647)"). A
// whole number is an optional sign and decimal digits, hexadecimal ones after 0x, or a decimal
// real whose value is whole ("1e2" is 100); a real is a finite decimal number (fraction and
// exponent allowed). A real field stored as a 32-bit float is judged by the float it becomes.
bool PackNumber_IntIn(const std::string& text, const PackIntRange& range, int64_t* out,
                      std::string* why = nullptr);
bool PackNumber_RealIn(const std::string& text, const PackRealRange& range, double* out,
                       std::string* why = nullptr);
// Any 64-bit whole number, any finite double.
bool PackNumber_Int(const std::string& text, int64_t* out, std::string* why = nullptr);
bool PackNumber_Real(const std::string& text, double* out, std::string* why = nullptr);
// The integer of a word the manifest reader has checked (0 for one that is not a number).
int64_t PackWord_Int(const std::string& word);
// An integer option of a split line, read as PackNumber_Int reads it (and checked against its
// field's range by the manifest reader); def when absent.
int64_t PackOption_Int(const std::map<std::string, std::string>& options, const char* key,
                       int64_t def);
// The last instance id and the last tile id given out, as the header names them: the
// manifest's first_instance_id / first_tile_id, else 100000 / 10000000 plus the number of
// instance / tile lines, so that placed instances count up from 100001 (tiles from 10000001).
int64_t PackWorld_LastInstanceId(const PackContext& ctx);
int64_t PackWorld_LastTileId(const PackContext& ctx);
// A real option of a split line; def when absent.
double PackOption_Real(const std::map<std::string, std::string>& options, const char* key, double def);
// The index of a named object (-1 when none); shared by the object and room writers.
int PackWorld_ObjectIndex(const PackContext& ctx, const std::string& name);
class PackWriter;
// An event body as object events and time-line moments hold it: an unused word, the offset of
// the action record, and the action record right behind it with the code under `codeName`
// (compiled in the bytecode form).
void PackWorld_WriteEventBody(PackContext& ctx, PackWriter& w, const std::string& codeName,
                              const std::string& code, const std::string& file);

struct PackContext {
  std::string folder;  // the game folder, with a trailing "/"
  Manifest manifest;
  bool bytecode = false;  // --bytecode: the game's code is packed compiled
  int version = 8;        // format version of the general header (8 to 14)
  std::string error;
  // Files the packer makes itself (texture pages packed from the game's images), by name; the
  // writers read them through ReadFile like files of the folder.
  std::map<std::string, std::string> generated;

  // The bytes of a file of the folder (a path relative to it); false when it cannot be read
  // (CannotRead then says why).
  bool ReadFile(const std::string& relative, std::string* out) const;
  // "cannot read <file>: <the system's reason>" for the last ReadFile that failed.
  std::string CannotRead(const std::string& relative) const;
  // The game.txt line being packed (0 for none), set by an AtLine while a writer works on it.
  int line = 0;
  // Records the first failure, prefixed with "game.txt line <n>: " while a line is being
  // packed; returns false.
  bool Fail(const std::string& message);
  // Fail for a fault of game.txt's line `at`.
  bool FailAt(int at, const std::string& message);

 private:
  mutable std::string readError_;
};

// Names a game.txt line as the one being packed for as long as it lives.
class AtLine {
 public:
  AtLine(PackContext& ctx, int line) : ctx_(ctx), saved_(ctx.line) { ctx.line = line; }
  ~AtLine() { ctx_.line = saved_; }
  AtLine(const AtLine&) = delete;
  AtLine& operator=(const AtLine&) = delete;

 private:
  PackContext& ctx_;
  int saved_;
};

class PackWriter {
 public:
  // The file offset the next byte gets.
  uint32_t Here() const { return static_cast<uint32_t>(out_.size()); }
  void U8(uint8_t v) { out_.push_back(v); }
  void U16(uint16_t v);
  void U32(uint32_t v);
  void I32(int32_t v) { U32(static_cast<uint32_t>(v)); }
  void U64(uint64_t v);
  void F32(float v);
  void F64(double v);
  void Bytes(const void* data, size_t length);
  void Align(uint32_t n);
  // A word holding the file offset of a string's text in the string table (STRG).
  void StringRef(const std::string& text);
  // The index of a string in the string table (for code operands).
  uint32_t StringIndex(const std::string& text);
  // A word holding the file offset of a label, defined here or in a later chunk.
  void Ref(const std::string& label);
  void Label(const std::string& label);
  // Overwrites the word at a file offset already written.
  void Patch32(uint32_t at, uint32_t v);
  // A counted list of `count` offsets; returns the file offset of its first entry word, to be
  // filled with Patch32 as the records are written.
  uint32_t List(uint32_t count);

  // Used by the packer itself.
  std::vector<uint8_t>& Data() { return out_; }
  const std::vector<std::string>& Strings() const { return strings_; }
  // Resolves string and label references once the string table is written at stringRecords.
  bool Resolve(const std::vector<uint32_t>& stringRecords, std::string* error);

 private:
  std::vector<uint8_t> out_;
  std::vector<std::string> strings_;
  std::map<std::string, uint32_t> stringIndex_;
  std::vector<std::pair<uint32_t, uint32_t>> stringFixups_;      // (at, string index)
  std::vector<std::pair<uint32_t, std::string>> labelFixups_;    // (at, label)
  std::map<std::string, uint32_t> labels_;
};

using ChunkWriterFn = bool (*)(PackContext& context, PackWriter& writer);
bool RegisterChunkWriter(const char* tag, ChunkWriterFn fn);
// Every writer registered for a tag, in registration order.
std::vector<ChunkWriterFn> ChunkWritersFor(const std::string& tag);

#define GAMEPACK_CONCAT2(a, b) a##b
#define GAMEPACK_CONCAT(a, b) GAMEPACK_CONCAT2(a, b)
#define GAMEPACK_CHUNK(tag, fn) \
  static const bool GAMEPACK_CONCAT(gamepack_registered_, __LINE__) = RegisterChunkWriter(tag, fn)
