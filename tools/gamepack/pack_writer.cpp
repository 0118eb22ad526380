#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "gamepack.h"

// --- Numbers ----------------------------------------------------------------------------------

bool PackNumber_Int(const std::string& text, int64_t* out, std::string* why) {
  // An optional sign, then decimal digits, or hexadecimal ones after 0x: nothing else.
  size_t at = text.empty() || (text[0] != '-' && text[0] != '+') ? 0 : 1;
  const bool hex = text.size() > at + 1 && text[at] == '0' && (text[at + 1] == 'x' || text[at + 1] == 'X');
  const size_t digits = hex ? at + 2 : at;
  bool ok = text.size() > digits;
  for (size_t i = digits; ok && i < text.size(); ++i)
    ok = hex ? std::isxdigit(static_cast<unsigned char>(text[i])) != 0
             : std::isdigit(static_cast<unsigned char>(text[i])) != 0;
  if (ok) {
    errno = 0;
    const long long v = std::strtoll(text.c_str(), nullptr, hex ? 16 : 10);
    if (errno == 0) {
      *out = static_cast<int64_t>(v);
      return true;
    }
  }
  if (why != nullptr) {
    double real = 0;
    const bool isReal = PackNumber_Real(text, &real);
    *why = "'" + text + (!isReal ? "' is not a number" : ok ? "' is out of range" : "' is not a whole number");
  }
  return false;
}

bool PackNumber_Real(const std::string& text, double* out, std::string* why) {
  // strtod skips leading blanks and takes "inf" and "nan": neither is a number of the folder.
  char* end = nullptr;
  const double v = text.empty() || std::isspace(static_cast<unsigned char>(text[0])) != 0
                       ? 0
                       : std::strtod(text.c_str(), &end);
  if (end != nullptr && end != text.c_str() && *end == 0 && std::isfinite(v)) {
    *out = v;
    return true;
  }
  if (why != nullptr) *why = "'" + text + "' is not a number";
  return false;
}

int64_t PackWord_Int(const std::string& word) {
  int64_t v = 0;
  return PackNumber_Int(word, &v) ? v : 0;
}

// --- Manifest ---------------------------------------------------------------------------------

bool Manifest::Has(const std::string& key) const {
  for (const auto& e : entries)
    if (e.key == key) return true;
  return false;
}

std::string Manifest::Get(const std::string& key, const std::string& def) const {
  for (const auto& e : entries)
    if (e.key == key) return e.value;
  return def;
}

int64_t Manifest::GetInt(const std::string& key, int64_t def) const {
  if (!Has(key)) return def;
  int64_t v = def;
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
  for (const auto& e : entries)
    if (e.key.compare(0, prefix.size(), prefix) == 0) out.emplace_back(e.key.substr(prefix.size()), e.value);
  return out;
}

// --- Context ----------------------------------------------------------------------------------

bool PackContext::ReadFile(const std::string& relative, std::string* out) const {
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
    int code = fstat(fd, &st) != 0 ? errno : S_ISDIR(st.st_mode) ? EISDIR : 0;
    close(fd);
    if (code != 0) return fail(code);
    readError_ = "not a regular file";
    return false;
  }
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
  if (error.empty()) error = at > 0 ? "game.txt line " + std::to_string(at) + ": " + message : message;
  return false;
}

// --- Writer -----------------------------------------------------------------------------------

void PackWriter::U16(uint16_t v) {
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
void PackWriter::Align(uint32_t n) {
  while (out_.size() % n != 0) U8(0);
}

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

void PackWriter::Label(const std::string& label) { labels_[label] = Here(); }

void PackWriter::Patch32(uint32_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) out_[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

uint32_t PackWriter::List(uint32_t count) {
  U32(count);
  uint32_t first = Here();
  for (uint32_t i = 0; i < count; ++i) U32(0);
  return first;
}

bool PackWriter::Resolve(const std::vector<uint32_t>& stringRecords, std::string* error) {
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
  static std::vector<std::pair<std::string, ChunkWriterFn>> registry;
  return registry;
}

bool RegisterChunkWriter(const char* tag, ChunkWriterFn fn) {
  Registry().emplace_back(tag, fn);
  return true;
}

std::vector<ChunkWriterFn> ChunkWritersFor(const std::string& tag) {
  std::vector<ChunkWriterFn> out;
  for (const auto& [t, fn] : Registry())
    if (t == tag) out.push_back(fn);
  return out;
}
