/*
 * Looks up manifest entries, reads input files and builds the packed output as bytes in memory.
 * The writer appends in order, and where a string's or label's position is not yet known it leaves
 * a zero word and notes the spot; Resolve fills those words in once the positions are settled, so
 * it has to come after the writing. Errors gather in the context, where the first one stands. A
 * separate registry maps chunk tags to the functions that write them.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "gamepack.h"

// --- Manifest ---------------------------------------------------------------------------------

bool Manifest::Has(const std::string& key) const {
  for (const auto& e : entries)
    if (e.key == key) return true;
  return false;
}

// With a repeated key the first entry wins; GetAll and Lines return every one, in manifest order.
std::string Manifest::Get(const std::string& key, const std::string& def) const {
  for (const auto& e : entries)
    if (e.key == key) return e.value;
  return def;
}

int64_t Manifest::GetInt(const std::string& key, int64_t def) const {
  if (!Has(key)) return def;
  int64_t v = def;
  // Text that is not a whole 64-bit number falls back to def as a missing key does: "1e2" gives
  // 100, "1.5" gives def.
  return PackNumber_Int(Get(key), &v) ? v : def;
}

int64_t PackOption_Int(const std::map<std::string, std::string>& options, const char* key,
                       int64_t def) {
  auto it = options.find(key);
  int64_t v = def;
  return it != options.end() && PackNumber_Int(it->second, &v) ? v : def;
}

double PackOption_Real(const std::map<std::string, std::string>& options, const char* key, double def) {
  auto it = options.find(key);
  double v = def;
  return it != options.end() && PackNumber_Real(it->second, &v) ? v : def;
}

std::vector<std::string> Manifest::GetAll(const std::string& key) const {
  std::vector<std::string> out;
  for (const auto& e : entries)
    if (e.key == key) out.push_back(e.value);
  return out;
}

std::vector<ManifestLine> Manifest::Lines(const std::string& key) const {
  std::vector<ManifestLine> out;
  for (const auto& e : entries)
    if (e.key == key) out.push_back({e.value, e.line});
  return out;
}

std::vector<std::pair<std::string, std::string>> Manifest::WithPrefix(const std::string& prefix) const {
  std::vector<std::pair<std::string, std::string>> out;
  // A key shorter than the prefix does not match, and a key equal to it yields an empty name.
  for (const auto& e : entries)
    if (e.key.compare(0, prefix.size(), prefix) == 0) out.emplace_back(e.key.substr(prefix.size()), e.value);
  return out;
}

// --- Context ----------------------------------------------------------------------------------

bool PackContext::ReadFile(const std::string& relative, std::string* out) const {
  // Generated content takes precedence over a file of the same relative name on disk.
  auto made = generated.find(relative);
  if (made != generated.end()) {
    *out = made->second;
    return true;
  }
  auto fail = [this](int code) {
    readError_ = std::strerror(code);
    return false;
  };
  int fd = open((folder + relative).c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);  // a pipe must not stall
  if (fd < 0) return fail(errno);
  struct stat st;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    // Code 0 marks something that is neither a regular file nor a directory, such as a pipe, for
    // which errno has no fitting text.
    int code = fstat(fd, &st) != 0 ? errno : S_ISDIR(st.st_mode) ? EISDIR : 0;
    close(fd);
    if (code != 0) return fail(code);
    readError_ = "not a regular file";
    return false;
  }
  // Cleared only once the file is open, so a failed open leaves *out as it was, while a read error
  // can leave part of the file in it.
  out->clear();
  char buffer[65536];
  for (;;) {
    ssize_t n = read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      int code = errno;
      close(fd);
      return fail(code);
    }
    if (n == 0) break;
    out->append(buffer, static_cast<size_t>(n));
  }
  close(fd);
  return true;
}

std::string PackContext::CannotRead(const std::string& relative) const {
  return "cannot read " + relative + ": " + (readError_.empty() ? "unknown error" : readError_);
}

bool PackContext::Fail(const std::string& message) { return FailAt(line, message); }

bool PackContext::FailAt(int at, const std::string& message) {
  // Only the first message is kept, so a later failure caused by it cannot hide it. The constant
  // false lets callers write "return Fail(...)".
  if (error.empty()) error = at > 0 ? "game.txt line " + std::to_string(at) + ": " + message : message;
  return false;
}

// --- Writer -----------------------------------------------------------------------------------

void PackWriter::U16(uint16_t v) {
  // Low byte first: 0x1234 is stored as 34 12. The wider writers build on the same order.
  U8(static_cast<uint8_t>(v));
  U8(static_cast<uint8_t>(v >> 8));
}
void PackWriter::U32(uint32_t v) {
  for (int i = 0; i < 4; ++i) U8(static_cast<uint8_t>(v >> (8 * i)));
}
void PackWriter::U64(uint64_t v) {
  U32(static_cast<uint32_t>(v));
  U32(static_cast<uint32_t>(v >> 32));
}
void PackWriter::F32(float v) {
  uint32_t u;
  std::memcpy(&u, &v, 4);
  U32(u);
}
void PackWriter::F64(double v) {
  uint64_t u;
  std::memcpy(&u, &v, 8);
  U64(u);
}
void PackWriter::Bytes(const void* data, size_t length) {
  const uint8_t* p = static_cast<const uint8_t*>(data);
  out_.insert(out_.end(), p, p + length);
}
// Pads relative to the start of the whole buffer: at 10 bytes, Align(4) adds two zeros. n must not
// be 0.
void PackWriter::Align(uint32_t n) {
  while (out_.size() % n != 0) U8(0);
}

// Equal texts share one index, numbered from 0 in order of first use.
uint32_t PackWriter::StringIndex(const std::string& text) {
  auto it = stringIndex_.find(text);
  if (it != stringIndex_.end()) return it->second;
  uint32_t index = static_cast<uint32_t>(strings_.size());
  strings_.push_back(text);
  stringIndex_[text] = index;
  return index;
}

void PackWriter::StringRef(const std::string& text) {
  stringFixups_.emplace_back(Here(), StringIndex(text));
  U32(0);
}

void PackWriter::Ref(const std::string& label) {
  labelFixups_.emplace_back(Here(), label);
  U32(0);
}

// A label defined again moves to the new position, and every Ref to it, even an earlier one,
// resolves there.
void PackWriter::Label(const std::string& label) { labels_[label] = Here(); }

// Overwrites four bytes that must already have been written; the buffer does not grow.
void PackWriter::Patch32(uint32_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) out_[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

// Returns the offset of the first zeroed slot, so entry i is patched at that offset plus 4 * i.
uint32_t PackWriter::List(uint32_t count) {
  U32(count);
  uint32_t first = Here();
  for (uint32_t i = 0; i < count; ++i) U32(0);
  return first;
}

bool PackWriter::Resolve(const std::vector<uint32_t>& stringRecords, std::string* error) {
  // stringRecords needs an offset for each index StringIndex gave out. The reference points 4
  // bytes into the record: one at 100 is stored as 104.
  for (const auto& [at, index] : stringFixups_) Patch32(at, stringRecords[index] + 4);
  for (const auto& [at, label] : labelFixups_) {
    auto it = labels_.find(label);
    if (it == labels_.end()) {
      *error = "reference to an undefined label '" + label + "'";
      return false;
    }
    Patch32(at, it->second);
  }
  return true;
}

// --- Registry ---------------------------------------------------------------------------------

static std::vector<std::pair<std::string, ChunkWriterFn>>& Registry() {
  // Being local, the list is built on first use, so registration works even from static
  // initialisers that run before this file's own.
  static std::vector<std::pair<std::string, ChunkWriterFn>> registry;
  return registry;
}

bool RegisterChunkWriter(const char* tag, ChunkWriterFn fn) {
  Registry().emplace_back(tag, fn);
  return true;
}

// A tag may have several writers; they come back in registration order, and an unknown tag gives
// an empty list.
std::vector<ChunkWriterFn> ChunkWritersFor(const std::string& tag) {
  std::vector<ChunkWriterFn> out;
  for (const auto& [t, fn] : Registry())
    if (t == tag) out.push_back(fn);
  return out;
}
