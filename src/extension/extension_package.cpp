// The extension package classes: lists, look-ups, copies and the stream form.
#include "extension/extension_package.h"

#include <cstdio>
#include <cstring>

#include "base/files.h"
#include "base/memory_manager.h"
#include "base/random.h"
#include "base/stream.h"
#include "base/string_helpers.h"

namespace {

// Resizes a list of owned objects: entries past n are deleted, new ones are made.
template <typename T>
void SetCount(std::vector<std::unique_ptr<T>>* list, int n) {
  // Treating a negative count as 0 comes first, because the cast to size_t would otherwise turn -1
  // into an enormous size.
  if (n < 0) n = 0;
  const size_t count = static_cast<size_t>(n);
  const size_t old = list->size();
  // Entries below both sizes keep their objects and contents. Going from 3 to 5 leaves 0 to 2
  // alone and adds two null pointers, which the loop fills at 3 and 4. Going back to 2 deletes the
  // rest. The look-up loops in this code dereference entries untested, so no null may remain in a
  // list.
  list->resize(count);
  for (size_t i = old; i < count; ++i) (*list)[i] = std::make_unique<T>();
}

// The pointer handed out stays owned by the list. Growing the list moves the unique_ptrs but not
// the objects, so the pointer survives that; shrinking past its index or clearing the list ends
// it.
template <typename T>
T* Entry(const std::vector<std::unique_ptr<T>>& list, int i) {
  return i >= 0 && static_cast<size_t>(i) < list.size() ? list[static_cast<size_t>(i)].get() : nullptr;
}

// A null name compares as the empty text, so looking up null finds the first entry whose name is
// empty. Comparing a std::string with a null pointer directly would be undefined.
bool Same(const std::string& text, const char* name) { return text == (name != nullptr ? name : ""); }

// The stream form's texts: a length word and the bytes. A missing text (length 0) is empty.
bool ReadText(CStream* stream, std::string* out) {
  // This makes sure that the length word itself is there before ReadString is called.
  if (stream->GetPosition() + 4 > stream->GetSize()) return false;
  char* text = nullptr;
  stream->ReadString(&text);
  *out = text != nullptr ? text : "";
  // The buffer from ReadString is released here, after its characters have been copied into the
  // string.
  QX_FREE(text);
  return true;
}

bool ReadWord(CStream* stream, int32_t* out) {
  if (stream->GetPosition() + 4 > stream->GetSize()) return false;
  *out = stream->ReadInteger();
  return true;
}

// A count of records that each take at least four bytes: more than the stream holds is a
// damaged stream, refused before anything is made for it.
bool ReadCount(CStream* stream, int32_t* out) {
  if (!ReadWord(stream, out) || *out < 0) return false;
  // The product is taken in 64 bits, since a count such as 0x40000000 times 4 would overflow 32.
  // With 40 bytes left, a count of 10 passes and 11 is refused.
  return static_cast<int64_t>(*out) * 4 <= static_cast<int64_t>(stream->GetSize()) - stream->GetPosition();
}

// Every record (package, file, function, constant) begins with its own version word, so this runs
// once for each of them and not just at the head of the stream.
bool ReadVersion(CStream* stream) {
  int32_t version = 0;
  return ReadWord(stream, &version) && version == EXTENSION_STREAM_VERSION;
}

// Characters below 33 removed at both ends.
std::string Trimmed(const std::string& text) {
  // For " ab" followed by a tab, begin stops at 1 and end at 3, giving "ab". A text of blanks
  // alone ends with begin equal to end and yields an empty string. The unsigned casts keep bytes
  // of 128 and up, as in UTF-8 letters, from counting as negative and being cut off.
  size_t begin = 0, end = text.size();
  while (begin < end && static_cast<unsigned char>(text[begin]) < 33) ++begin;
  while (end > begin && static_cast<unsigned char>(text[end - 1]) < 33) --end;
  return text.substr(begin, end - begin);
}

}  // namespace

// --- constants ---------------------------------------------------------------------------------

void CExtensionConstant::Assign(const CExtensionConstant& other) {
  name = other.name;
  value = other.value;
}

bool CExtensionConstant::LoadFromStream(CStream* stream) {
  return ReadVersion(stream) && ReadText(stream, &name) && ReadText(stream, &value);
}

// --- functions ---------------------------------------------------------------------------------

void CExtensionFunction::Reset() {
  name.clear();
  externalName.clear();
  callConvention = 0;
  id = 0;
  idSet = false;
  argumentCount = -1;
  for (int32_t& kind : argumentKinds) kind = EXTENSION_KIND_REAL;
  returnKind = EXTENSION_KIND_REAL;
  scriptText.reset();
}

// The package pointer is left as it is in the target, so a function that was just made and then
// assigned has a null package until someone sets it.
void CExtensionFunction::Assign(const CExtensionFunction& other) {
  name = other.name;
  externalName = other.externalName;
  callConvention = other.callConvention;
  id = other.id;
  idSet = other.idSet;
  argumentCount = other.argumentCount;
  std::memcpy(argumentKinds, other.argumentKinds, sizeof argumentKinds);
  returnKind = other.returnKind;
  scriptText = other.scriptText;
}

int32_t CExtensionFunction::GetArgKind(int i) const {
  return i >= 0 && i < EXTENSION_ARG_SLOTS ? argumentKinds[i] : EXTENSION_KIND_REAL;
}

void CExtensionFunction::SetArgKind(int i, int32_t kind) {
  if (i >= 0 && i < EXTENSION_ARG_SLOTS) argumentKinds[i] = kind;
}

bool CExtensionFunction::LoadFromStream(CStream* stream) {
  // Reset clears idSet, and it is set again only after the last word has been read. A record that
  // breaks off midway therefore never passes HasUsableId, though the fields read before the break
  // keep their values.
  Reset();
  if (!ReadVersion(stream) || !ReadText(stream, &name) || !ReadText(stream, &externalName)) return false;
  // The stream holds 17 kind words, one more than there are slots. All are read so that the return
  // kind is taken from the right position; the copy below takes the first 16 and drops the last.
  int32_t kinds[EXTENSION_ARG_SLOTS + 1];
  if (!ReadWord(stream, &callConvention) || !ReadWord(stream, &id) || !ReadWord(stream, &argumentCount))
    return false;
  for (int32_t& kind : kinds)
    if (!ReadWord(stream, &kind)) return false;
  std::memcpy(argumentKinds, kinds, sizeof argumentKinds);
  if (!ReadWord(stream, &returnKind)) return false;
  // Any return kind other than the two known ones becomes real, so later code has just two cases
  // to handle. The argument kinds are stored as read.
  if (returnKind != EXTENSION_KIND_STRING && returnKind != EXTENSION_KIND_REAL) returnKind = EXTENSION_KIND_REAL;
  idSet = true;
  return true;
}

// --- files -------------------------------------------------------------------------------------

void CExtensionFile::SetFunctionCount(int n) { SetCount(&functions, n); }
void CExtensionFile::SetConstantCount(int n) { SetCount(&constants, n); }
CExtensionFunction* CExtensionFile::GetFunction(int i) const { return Entry(functions, i); }
CExtensionConstant* CExtensionFile::GetConstant(int i) const { return Entry(constants, i); }

void CExtensionFile::SetFunction(int i, const CExtensionFunction& other) {
  if (CExtensionFunction* f = GetFunction(i)) f->Assign(other);
}

void CExtensionFile::SetConstant(int i, const CExtensionConstant& other) {
  if (CExtensionConstant* c = GetConstant(i)) c->Assign(other);
}

CExtensionFunction* CExtensionFile::FindFunction(const char* name) const {
  for (const auto& f : functions)
    if (f->HasUsableId() && Same(f->name, name)) return f.get();
  return nullptr;
}

CExtensionFunction* CExtensionFile::FindFunctionById(int32_t id) const {
  for (const auto& f : functions)
    if (f->HasUsableId() && f->id == id) return f.get();
  return nullptr;
}

CExtensionConstant* CExtensionFile::FindConstant(const char* name) const {
  for (const auto& c : constants)
    if (Same(c->name, name)) return c.get();
  return nullptr;
}

void CExtensionFile::Clear() {
  fileName.clear();
  initFunction.clear();
  finalFunction.clear();
  kind = 0;
  functions.clear();
  constants.clear();
}

void CExtensionFile::Assign(const CExtensionFile& other) {
  // Without this test a self-assignment would empty the source in Clear before anything was
  // copied.
  if (this == &other) return;
  Clear();
  fileName = other.fileName;
  kind = other.kind;
  initFunction = other.initFunction;
  finalFunction = other.finalFunction;
  SetFunctionCount(other.FunctionCount());
  for (int i = 0; i < other.FunctionCount(); ++i) SetFunction(i, *other.GetFunction(i));
  SetConstantCount(other.ConstantCount());
  for (int i = 0; i < other.ConstantCount(); ++i) SetConstant(i, *other.GetConstant(i));
}

bool CExtensionFile::LoadFromStream(CStream* stream) {
  Clear();
  int32_t count = 0;
  if (!ReadVersion(stream) || !ReadText(stream, &fileName) || !ReadWord(stream, &kind) ||
      !ReadText(stream, &initFunction) || !ReadText(stream, &finalFunction) || !ReadCount(stream, &count))
    return false;
  // The entries are made before their records are read. When a record fails, the file keeps its
  // full count, with the remaining entries at their construction values.
  SetFunctionCount(count);
  for (auto& f : functions)
    if (!f->LoadFromStream(stream)) return false;
  if (!ReadCount(stream, &count)) return false;
  SetConstantCount(count);
  for (auto& c : constants)
    if (!c->LoadFromStream(stream)) return false;
  return true;
}

// --- packages ----------------------------------------------------------------------------------

CExtensionPackage::CExtensionPackage() { DrawFolderName(); }

CExtensionPackage::~CExtensionPackage() { DrawFolderName(); }

void CExtensionPackage::DrawFolderName() {
  // The longest name, "temp998", takes 8 bytes with its terminator, so it fits.
  char text[16];
  std::snprintf(text, sizeof text, "temp%u", Random_IntMod(999));
  folderName = text;
}

void CExtensionPackage::SetFileCount(int n) { SetCount(&files, n); }
CExtensionFile* CExtensionPackage::GetFile(int i) const { return Entry(files, i); }

void CExtensionPackage::SetFile(int i, const CExtensionFile& other) {
  if (CExtensionFile* f = GetFile(i)) f->Assign(other);
}

CExtensionFunction* CExtensionPackage::FindFunction(const char* name) const {
  // File order decides when two files define the same name or id: the earlier file hides the later
  // one. Functions without a usable id are passed over, so a later file can still supply the
  // match.
  for (const auto& file : files)
    if (CExtensionFunction* f = file->FindFunction(name)) return f;
  return nullptr;
}

CExtensionFunction* CExtensionPackage::FindFunctionById(int32_t id) const {
  for (const auto& file : files)
    if (CExtensionFunction* f = file->FindFunctionById(id)) return f;
  return nullptr;
}

CExtensionConstant* CExtensionPackage::FindConstant(const char* name) const {
  for (const auto& file : files)
    if (CExtensionConstant* c = file->FindConstant(name)) return c;
  return nullptr;
}

void CExtensionPackage::Clear() {
  name.clear();
  text3.clear();
  text4.clear();
  // This spends one number of the shared random sequence even when Assign or LoadFromStream
  // replaces the folder name straight afterwards. Dropping or repeating the call would shift the
  // random numbers drawn later.
  DrawFolderName();
  files.clear();
}

void CExtensionPackage::Assign(const CExtensionPackage& other) {
  if (this == &other) return;
  Clear();
  name = other.name;
  folderName = other.folderName;
  SetFileCount(other.FileCount());
  for (int i = 0; i < other.FileCount(); ++i) SetFile(i, *other.GetFile(i));
}

bool CExtensionPackage::LoadFromStream(CStream* stream) {
  // A failed load does not restore the old contents: they are gone from here on, and the package
  // is left with whatever was read before the failure.
  Clear();
  int32_t count = 0;
  if (!ReadVersion(stream) || !ReadText(stream, &name) || !ReadText(stream, &folderName) ||
      !ReadText(stream, &text3) || !ReadText(stream, &text4) || !ReadCount(stream, &count))
    return false;
  SetFileCount(count);
  for (auto& file : files)
    if (!file->LoadFromStream(stream)) return false;
  for (auto& file : files) {
    for (auto& f : file->functions) {
      f->name = Trimmed(f->name);
      f->externalName = Trimmed(f->name);
      if (f->externalName.empty()) f->externalName = name;
      // With 5 or more arguments every slot and the result are made real. This agrees with
      // DLL_Define, which refuses a text argument among more than 4.
      if (f->argumentCount > 4) {
        for (int32_t& kind : f->argumentKinds) kind = EXTENSION_KIND_REAL;
        f->returnKind = EXTENSION_KIND_REAL;
      }
    }
  }
  if (stream->GetPosition() + 4 > stream->GetSize()) return false;
  // The files' contents: a key word, then the scrambled compressed blocks, one per file that
  // has content.
  CStream* embedded = stream->ReadStream();
  CStream content;
  content.CopyBytes(embedded, 0);
  delete embedded;
  // The copy is rewound so that the key is read from its first word.
  content.SetPosition(0);
  if (content.GetSize() < 4) return false;
  const uint32_t key = static_cast<uint32_t>(content.ReadInteger());
  // Having read the key, the position is 4, so 5 is passed. This has to come before the first
  // ZDecompressStream call, which needs the blocks unscrambled.
  content.Descramble(key, static_cast<int32_t>(content.GetPosition()) + 1, 0);
  // File and folder names come from the stream: each is kept to one path component, so that
  // nothing is written outside the run's temporary directory (made when a file has content).
  std::string directory;
  for (auto& file : files) {
    // Blocks carry no file index and are matched by order alone. A file of this kind has no block,
    // so it must be skipped before decompressing, or each later file would get its neighbour's
    // content.
    if (file->kind == EXTENSION_FILE_NO_CONTENT) continue;
    CStream* block = content.ZDecompressStream();
    // Files written for earlier entries stay on disk when a later block fails.
    if (block == nullptr) return false;
    if (file->kind == EXTENSION_FILE_LIBRARY || file->kind == EXTENSION_FILE_NOTHING) {
      // The directory is made once, for the first file that needs it. If no path can be formed,
      // the string stays empty, the next file tries again, nothing is written and the load still
      // succeeds.
      if (directory.empty()) {
        char* temp = File_GetTempDirectory();
        const std::string folder = File_SanitiseComponent(folderName);
        if (temp != nullptr && temp[0] != 0 && !folder.empty()) {
          directory = temp;
          if (directory.back() != '/') directory += '/';
          directory += folder;
          Directory_Create(directory.c_str());
        }
        QX_FREE(temp);
      }
      const std::string leaf = File_SanitiseComponent(file->fileName);
      if (!directory.empty() && !leaf.empty()) {
        const std::string path = directory + "/" + leaf;
        LoadSave_WriteFile(path.c_str(), block->GetMemory(), block->GetSize());
      }
    } else if (file->kind == EXTENSION_FILE_SCRIPT) {
      // The length is passed explicitly, so the block needs no terminating zero. The splitter then
      // reads the text only up to its first zero byte.
      std::string text(reinterpret_cast<const char*>(block->GetMemory()), block->GetSize());
      // Sections are matched by external name, so this must follow the loop above that settles the
      // names.
      Extension_SplitScriptFile(file.get(), text.c_str());
    }
    delete block;
  }
  return true;
}

void Extension_SplitScriptFile(CExtensionFile* file, const char* text) {
  constexpr size_t kLineLength = 1023;
  constexpr size_t kMaxLines = 1280;
  // Functions whose section is absent from the new text end up with no script text instead of
  // keeping an old one.
  for (auto& f : file->functions) f->scriptText.reset();
  // Lines end at a carriage return; line feeds are dropped; text after the last carriage
  // return belongs to no line.
  std::vector<std::string> lines;
  std::string line;
  for (const char* p = text; p != nullptr && *p != 0; ++p) {
    if (*p == '\r') {
      // Lines beyond the first 1280 are dropped, and so are the characters of a line beyond its
      // first 1023. Text with line feeds only has no carriage return, so it yields no lines and no
      // sections.
      if (lines.size() < kMaxLines) lines.push_back(line);
      line.clear();
    } else if (*p != '\n' && line.size() < kLineLength) {
      line += *p;
    }
  }
  static const char kDefine[] = "#define";
  const size_t defineLength = sizeof kDefine - 1;
  // Lines ahead of the first "#define" belong to no section and are skipped. The word must start
  // the line; with a space before it, the line counts as ordinary text.
  size_t i = 0;
  while (i < lines.size() && lines[i].compare(0, defineLength, kDefine) != 0) ++i;
  while (i < lines.size()) {
    const std::string section = Trimmed(lines[i].substr(defineLength));
    std::string body;
    bool first = true;
    // The loop steps past the header and stops on the next one, where the outer loop carries on.
    // The lines "#define a", "x=1;", "y=2;" give section "a" with the body "x=1;", a line feed and
    // "y=2;".
    for (++i; i < lines.size() && lines[i].compare(0, defineLength, kDefine) != 0; ++i) {
      // A flag is used because body may still be empty after a blank first line, whose line break
      // has to be kept.
      if (!first) body += '\n';
      body += lines[i];
      first = false;
    }
    // The search does not stop at a match, so functions sharing an external name all get the body.
    // When a section name occurs twice the later one wins, and if its body is empty it removes the
    // earlier text.
    for (auto& f : file->functions) {
      if (f->externalName != section) continue;
      if (body.empty())
        f->scriptText.reset();
      else
        f->scriptText = body;
    }
  }
}
