// The pieces of an extension package: a package holds files, a file holds functions (and
// constants), a function is what scripts call. Texts are owned copies; a text that the source
// left out is empty, which is how every comparison and join treats it.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class CExtensionPackage;
class CStream;

constexpr int EXTENSION_ARG_SLOTS = 16;
// Argument and return kinds of a function.
constexpr int32_t EXTENSION_KIND_STRING = 1;
constexpr int32_t EXTENSION_KIND_REAL = 2;
// The calling convention number that means "the caller cleans the stack".
constexpr int32_t EXTENSION_CDECL = 12;
// File kinds.
constexpr int32_t EXTENSION_FILE_LIBRARY = 1;
constexpr int32_t EXTENSION_FILE_SCRIPT = 2;
constexpr int32_t EXTENSION_FILE_NO_CONTENT = 3;
constexpr int32_t EXTENSION_FILE_NOTHING = 4;
// Scripts see an extension function as this base plus its id; a larger id would not fit.
constexpr int32_t EXTENSION_ID_LIMIT = INT32_MAX - 500000;
// The stream form's version word.
constexpr int32_t EXTENSION_STREAM_VERSION = 700;

class CExtensionConstant {
 public:
  virtual ~CExtensionConstant() = default;
  void Assign(const CExtensionConstant& other);
  bool LoadFromStream(CStream* stream);

  std::string name;
  std::string value;
};

class CExtensionFunction {
 public:
  CExtensionFunction() { Reset(); }
  virtual ~CExtensionFunction() = default;
  // The construction values: texts empty, no script text, convention 0, id 0, no argument
  // count (-1), every argument kind and the return kind real.
  void Reset();
  // Every field but the package.
  void Assign(const CExtensionFunction& other);
  // A slot above 15 reads as real; writing one is ignored.
  int32_t GetArgKind(int i) const;
  void SetArgKind(int i, int32_t kind);
  bool LoadFromStream(CStream* stream);
  // Whether the function has an id that scripts can reach: set by a loader, 0 or more and
  // below EXTENSION_ID_LIMIT.
  bool HasUsableId() const { return idSet && id >= 0 && id <= EXTENSION_ID_LIMIT; }

  std::string name;
  std::string externalName;
  int32_t callConvention = 0;
  int32_t id = 0;
  bool idSet = false;  // false: the record was missing, the function stays out of every table
  int32_t argumentCount = -1;
  int32_t argumentKinds[EXTENSION_ARG_SLOTS] = {};
  int32_t returnKind = EXTENSION_KIND_REAL;
  std::optional<std::string> scriptText;
  CExtensionPackage* package = nullptr;  // not owned
};

class CExtensionFile {
 public:
  virtual ~CExtensionFile() = default;
  // A negative count counts as 0; new entries are newly made, entries past n are deleted.
  void SetFunctionCount(int n);
  void SetConstantCount(int n);
  int FunctionCount() const { return static_cast<int>(functions.size()); }
  int ConstantCount() const { return static_cast<int>(constants.size()); }
  // Null outside 0..count-1.
  CExtensionFunction* GetFunction(int i) const;
  CExtensionConstant* GetConstant(int i) const;
  // Assign into entry i; ignored outside the range.
  void SetFunction(int i, const CExtensionFunction& other);
  void SetConstant(int i, const CExtensionConstant& other);
  // The first function or constant whose name equals byte for byte; null when none. A
  // function without a usable id is never found.
  CExtensionFunction* FindFunction(const char* name) const;
  CExtensionFunction* FindFunctionById(int32_t id) const;
  CExtensionConstant* FindConstant(const char* name) const;
  void Clear();
  void Assign(const CExtensionFile& other);
  bool LoadFromStream(CStream* stream);

  std::string fileName;
  int32_t kind = 0;
  std::string initFunction;
  std::string finalFunction;
  std::vector<std::unique_ptr<CExtensionFunction>> functions;
  std::vector<std::unique_ptr<CExtensionConstant>> constants;
};

class CExtensionPackage {
 public:
  // A new package's folder name is "temp<n>" with n drawn from the shared random generator
  // (0..998); clearing and destroying a package draw again, so the number of packages shifts
  // the game's random sequence.
  CExtensionPackage();
  virtual ~CExtensionPackage();
  CExtensionPackage(const CExtensionPackage&) = delete;
  CExtensionPackage& operator=(const CExtensionPackage&) = delete;

  void SetFileCount(int n);
  int FileCount() const { return static_cast<int>(files.size()); }
  CExtensionFile* GetFile(int i) const;
  void SetFile(int i, const CExtensionFile& other);
  // Over the files in order, first match.
  CExtensionFunction* FindFunction(const char* name) const;
  CExtensionFunction* FindFunctionById(int32_t id) const;
  CExtensionConstant* FindConstant(const char* name) const;
  void Clear();
  // Clear, then copies of the name, the folder name and every file (not text3 and text4).
  void Assign(const CExtensionPackage& other);
  // The stream form (version 700), its files' contents written under the run's temporary
  // directory; false for a wrong version or a stream cut short.
  bool LoadFromStream(CStream* stream);

  std::string name;
  std::string folderName;
  std::string text3;
  std::string text4;
  std::vector<std::unique_ptr<CExtensionFile>> files;

 private:
  void DrawFolderName();
};

// Splits the text of a script file into the functions' script texts by its "#define <name>"
// sections (see the stream form); every function of the file gets the body of the section named
// by its external name, or none.
void Extension_SplitScriptFile(CExtensionFile* file, const char* text);
