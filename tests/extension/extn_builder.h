// Builds EXTN chunks for the extension tests from a description of packages, files and
// functions: the payload (package list, records) followed by the texts, in one image, so that a
// test can also damage any word it wants.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "base/game_file.h"

namespace exttest {

// Turns nested package, file and function descriptions into the bytes of one tagged chunk. Each
// record is appended with zeroed words, its children are appended behind it, and their offsets are
// then written back into its slots. Texts are only queued meanwhile and land after the last
// record, outside the payload but inside the image. All offsets count from the image's first byte,
// so the tag is at 0, the length at 4 and the package list at 8.
struct FunctionSpec {
  const char* name;
  int32_t id;
  const char* externalName = nullptr;
  std::vector<int32_t> kinds = {};
  int32_t returnKind = 2;
  int32_t convention = 12;
  int32_t argc = -1;  // -1: the number of kinds
  bool missing = false;  // a null record offset
};

struct FileSpec {
  const char* fileName;
  int32_t kind;
  std::vector<FunctionSpec> functions;
  const char* init = nullptr;
  const char* final = nullptr;
  // A missing entry still counts in its parent's total; its offset slot just stays 0.
  bool missing = false;
};

struct PackageSpec {
  const char* name;
  const char* folder;
  std::vector<FileSpec> files;
  bool missing = false;
};

class ExtnImage {
 public:
  explicit ExtnImage(const std::vector<PackageSpec>& packages) {
    Tag();
    const uint32_t list = Words(1 + static_cast<uint32_t>(packages.size()));
    Put(list, static_cast<uint32_t>(packages.size()));
    for (size_t i = 0; i < packages.size(); ++i)
      if (!packages[i].missing) Put(list + 4 + 4 * static_cast<uint32_t>(i), Package(packages[i]));
    // Taken before any text is appended, so the length covers records only. One package without
    // files: list at 8, record at 16, end at 28, length 20.
    payloadEnd_ = Size();
    Put(4, payloadEnd_ - 8);
    // No record is added from here on, so each text's final position is known and can be written
    // into its waiting slot.
    for (auto& [at, text] : texts_) {
      Put(at, Size());
      bytes_.insert(bytes_.end(), text.begin(), text.end());
      bytes_.push_back(0);
    }
  }
  // Word `at` of the image (a file offset).
  void Put(uint32_t at, uint32_t v) { std::memcpy(bytes_.data() + at, &v, 4); }
  uint32_t Word(uint32_t at) const {
    uint32_t v;
    std::memcpy(&v, bytes_.data() + at, 4);
    return v;
  }
  uint32_t PayloadBegin() const { return 8; }
  uint32_t PayloadEnd() const { return payloadEnd_; }
  // Build it after the damage is done: the size is read now, while the payload end stays as the
  // constructor set it.
  GameChunk Chunk() {
    GameChunk chunk;
    chunk.tag = GameFile_Tag("EXTN");
    std::memcpy(chunk.name, "EXTN", 5);
    chunk.offset = 8;
    chunk.length = payloadEnd_ - 8;
    chunk.payload = GameFileReader(bytes_.data(), Size(), 8, payloadEnd_);
    chunk.image = GameFileReader(bytes_.data(), Size(), 0, Size());
    return chunk;
  }
  std::vector<uint8_t>& Bytes() { return bytes_; }

 private:
  uint32_t Size() const { return static_cast<uint32_t>(bytes_.size()); }
  void Tag() {
    bytes_.reserve(4096);
    for (char c : {'E', 'X', 'T', 'N'}) bytes_.push_back(static_cast<uint8_t>(c));
    Words(1);
  }
  // Returns an offset, not a pointer, because later growth may move the buffer.
  uint32_t Words(uint32_t n) {
    const uint32_t at = Size();
    for (uint32_t i = 0; i < 4 * n; ++i) bytes_.push_back(0);
    return at;
  }
  // A null text queues nothing and leaves its slot 0, whereas an empty one gets an offset to a
  // lone terminator.
  void TextAt(uint32_t at, const char* text) {
    if (text != nullptr) texts_.emplace_back(at, text);
  }
  uint32_t Package(const PackageSpec& p) {
    const uint32_t rec = Words(3 + static_cast<uint32_t>(p.files.size()));
    // The folder comes before the name here, unlike in the spec.
    TextAt(rec, p.folder);
    TextAt(rec + 4, p.name);
    Put(rec + 8, static_cast<uint32_t>(p.files.size()));
    for (size_t j = 0; j < p.files.size(); ++j)
      if (!p.files[j].missing) Put(rec + 12 + 4 * static_cast<uint32_t>(j), File(p.files[j]));
    return rec;
  }
  uint32_t File(const FileSpec& f) {
    const uint32_t rec = Words(5 + static_cast<uint32_t>(f.functions.size()));
    TextAt(rec, f.fileName);
    // The final function's name precedes the init function's.
    TextAt(rec + 4, f.final);
    TextAt(rec + 8, f.init);
    Put(rec + 12, static_cast<uint32_t>(f.kind));
    Put(rec + 16, static_cast<uint32_t>(f.functions.size()));
    for (size_t k = 0; k < f.functions.size(); ++k)
      if (!f.functions[k].missing) Put(rec + 20 + 4 * static_cast<uint32_t>(k), Function(f.functions[k]));
    return rec;
  }
  uint32_t Function(const FunctionSpec& f) {
    const uint32_t rec = Words(6 + static_cast<uint32_t>(f.kinds.size()));
    TextAt(rec, f.name);
    Put(rec + 4, static_cast<uint32_t>(f.id));
    Put(rec + 8, static_cast<uint32_t>(f.convention));
    Put(rec + 12, static_cast<uint32_t>(f.returnKind));
    TextAt(rec + 16, f.externalName != nullptr ? f.externalName : f.name);
    // An explicit count is written as given, but only the listed kinds get words: 17 with two
    // kinds stores 17 followed by two.
    Put(rec + 20, static_cast<uint32_t>(f.argc >= 0 ? f.argc : static_cast<int32_t>(f.kinds.size())));
    for (size_t a = 0; a < f.kinds.size(); ++a) Put(rec + 24 + 4 * static_cast<uint32_t>(a), static_cast<uint32_t>(f.kinds[a]));
    return rec;
  }

  std::vector<uint8_t> bytes_;
  std::vector<std::pair<uint32_t, std::string>> texts_;
  uint32_t payloadEnd_ = 0;
};

}  // namespace exttest
