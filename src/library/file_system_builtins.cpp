// Files and directories as wholes (tests, copies, renames, deletes, listings), file-name parts,
// the command line, environment variables and the starting of other programs.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "base/console.h"
#include "base/game_config.h"
#include "base/memory_manager.h"
#include "library/file_group.h"
#include "library/file_tables.h"
#include "os/process/process.h"

using namespace builtin_args;
using namespace file_group;

namespace {

constexpr size_t COPY_BLOCK = 4096;
constexpr size_t PARAMETER_LIMIT = 1024;  // bytes of a command-line word handed to the game

// The listing of file_find_first: names in order, the next one to give, and whether a search is
// active.
struct FileFind {
  std::vector<std::string> names;
  size_t next = 0;
  bool searching = false;
};
FileFind g_Find;

bool Exists(const std::string& path) {
  struct stat st;
  return !path.empty() && stat(path.c_str(), &st) == 0;
}

BUILTIN(file_exists) {
  const char* name = ArgText(argc, arg, 0);
  bool found = File_Exists(File_SavePathOf(name).c_str()) || File_Exists(File_BundlePathOf(name).c_str());
  SetReal(Result, found ? 1 : 0);
}

BUILTIN(file_delete) {
  std::string path = File_SavePathOf(ArgText(argc, arg, 0));
  SetReal(Result, File_Exists(path.c_str()) && unlink(path.c_str()) == 0 ? 1 : 0);
}

// Both names in the save area; an existing file of the new name is not replaced.
BUILTIN(file_rename) {
  std::string from = File_SavePathOf(ArgText(argc, arg, 0));
  std::string to = File_SavePathOf(ArgText(argc, arg, 1));
  bool ok = File_Exists(from.c_str()) && !to.empty() && !Exists(to) &&
            rename(from.c_str(), to.c_str()) == 0;
  SetReal(Result, ok ? 1 : 0);
}

BUILTIN(file_copy) {
  SetReal(Result, -1);
  const char* source = ArgText(argc, arg, 0);
  const char* destination = ArgText(argc, arg, 1);
  std::string from, to = File_SavePathOf(destination);
  FILE* in = File_Resolve(source, &from) != FilePlace::None ? File_OpenStream(from, "rb") : nullptr;
  if (in == nullptr) {
    g_pDebugConsole->Output("Unable to open source file %s\n", source);
    return;
  }
  // A file copied onto itself stays as it is (opening the destination would empty it first).
  struct stat a, b;
  if (fstat(fileno(in), &a) == 0 && stat(to.c_str(), &b) == 0 && a.st_dev == b.st_dev &&
      a.st_ino == b.st_ino) {
    fclose(in);
    SetReal(Result, 0);
    return;
  }
  File_CreatePathDirectory(to.c_str());
  FILE* out = File_OpenStream(to, "wb");
  if (out == nullptr) {
    fclose(in);
    g_pDebugConsole->Output("Unable to open destination file %s\n", destination);
    return;
  }
  char block[COPY_BLOCK];
  bool ok = true;
  size_t n;
  while (ok && (n = fread(block, 1, sizeof block, in)) > 0) ok = fwrite(block, 1, n, out) == n;
  ok = !ferror(in) && ok;
  fclose(in);
  ok = fclose(out) == 0 && ok;
  if (ok) SetReal(Result, 0);
}

BUILTIN(directory_exists) {
  const char* name = ArgText(argc, arg, 0);
  bool found = Directory_Exists(File_SavePathOf(name).c_str()) ||
               Directory_Exists(File_BundlePathOf(name).c_str());
  SetReal(Result, found ? 1 : 0);
}

BUILTIN(directory_create) {
  std::string path = File_SavePathOf(ArgText(argc, arg, 0));
  if (!path.empty()) Directory_Create(path.c_str());
  SetReal(Result, 0);
}

const char* LastComponent(const char* name) {
  const char* part = name;
  for (const char* p = name; *p != 0; ++p)
    if (*p == '/' || *p == '\\') part = p + 1;
  return part;
}

// file_attributes(name, attributes): 1 when the named file or directory (save area first, then
// the game directory) has any of the requested attribute bits (1 not writable, 2 hidden: a name
// starting with ".", 16 directory, 32 regular file; 4 never), else 0; 0 when it does not exist.
BUILTIN(file_attributes) {
  const char* name = ArgText(argc, arg, 0);
  std::string path = File_SavePathOf(name);
  if (!Exists(path)) path = File_BundlePathOf(name);
  int32_t bits = File_AttributesOf(path, LastComponent(name));
  int32_t wanted = Nearest(argc, arg, 1);
  SetReal(Result, bits >= 0 && (bits & wanted & FILE_ATTR_ANY) != 0 ? 1 : 0);
}

// The directory part of a resolved mask and the mask of names after it.
void ListMatches(const std::string& resolved, int32_t attributes, std::vector<std::string>* names) {
  size_t slash = resolved.find_last_of('/');
  if (slash == std::string::npos) return;
  std::string directory = resolved.substr(0, slash + 1);
  std::string mask = resolved.substr(slash + 1);
  std::vector<std::string> found;
  File_ListDirectory(directory, mask.c_str(), attributes, &found);
  for (std::string& name : found) {
    bool listed = false;
    for (const std::string& n : *names) listed = listed || n == name;
    if (!listed) names->push_back(std::move(name));
  }
}

BUILTIN(file_find_first) {
  SetString(Result, "", 0);
  FileFind_Clear();
  const char* mask = ArgText(argc, arg, 0);
  int32_t attributes = Nearest(argc, arg, 1);
  // The save area first: a name present in both places is listed once.
  ListMatches(File_SavePathOf(mask), attributes, &g_Find.names);
  ListMatches(File_BundlePathOf(mask), attributes, &g_Find.names);
  if (g_Find.names.empty()) return;
  g_Find.searching = true;
  g_Find.next = 1;
  SetString(Result, g_Find.names[0].c_str());
}

BUILTIN(file_find_next) {
  SetString(Result, "", 0);
  if (g_Find.searching && g_Find.next < g_Find.names.size()) SetString(Result, g_Find.names[g_Find.next++].c_str());
}

BUILTIN(file_find_close) { FileFind_Clear(); }

// --- File names ----------------------------------------------------------------------------------

// Length of the directory part: up to and including the last "/" or "\" (0 when none).
size_t DirectoryLength(const char* name) { return static_cast<size_t>(LastComponent(name) - name); }

BUILTIN(filename_name) { SetString(Result, LastComponent(ArgText(argc, arg, 0))); }

BUILTIN(filename_path) {
  const char* name = ArgText(argc, arg, 0);
  SetString(Result, name, DirectoryLength(name));
}

BUILTIN(filename_dir) {
  const char* name = ArgText(argc, arg, 0);
  size_t n = DirectoryLength(name);
  SetString(Result, name, n > 0 ? n - 1 : 0);
}

BUILTIN(filename_drive) {
  const char* name = ArgText(argc, arg, 0);
  bool drive = name[0] != 0 && name[1] == ':';
  SetString(Result, name, drive ? 2 : 0);
}

BUILTIN(filename_ext) {
  const char* dot = std::strrchr(LastComponent(ArgText(argc, arg, 0)), '.');
  SetString(Result, dot != nullptr ? dot : "");
}

// Only the last component of the name is looked at for its dot: "a.dir/readme" gets an
// extension of its own.
BUILTIN(filename_change_ext) {
  SetString(Result, "", 0);
  const char* name = ArgText(argc, arg, 0);
  const char* ext = ArgText(argc, arg, 1);
  if (name[0] == 0 || ext[0] == 0) return;
  const char* dot = std::strrchr(LastComponent(name), '.');
  std::string changed = dot != nullptr ? std::string(name, static_cast<size_t>(dot - name)) + ext
                                       : std::string(name) + "." + ext;
  SetString(Result, changed.data(), changed.size());
}

// --- Programs, parameters and environment -------------------------------------------------------

void Execute(RValue& Result, const char* file, bool started) {
  SetReal(Result, started ? 0 : -1);
  if (!started) g_pDebugConsole->Output("Cannot execute %s\n", file);
}

BUILTIN(execute_program) {
  const char* program = ArgText(argc, arg, 0);
  char* directory = File_GetCurrentDirectory();
  bool started = Execute_Program(program, ArgText(argc, arg, 1), directory, Bool(argc, arg, 2));
  QX_FREE(directory);
  Execute(Result, program, started);
}

BUILTIN(execute_shell) {
  const char* file = ArgText(argc, arg, 0);
  char* directory = File_GetCurrentDirectory();
  bool started = Execute_Shell(file, ArgText(argc, arg, 1), directory);
  QX_FREE(directory);
  Execute(Result, file, started);
}

BUILTIN(parameter_count) { SetReal(Result, static_cast<double>(g_CommandLineArgs.size())); }

// Word n of the command line (0: the program's path), at most 1024 bytes, never cut inside a
// character.
BUILTIN(parameter_string) {
  SetString(Result, "", 0);
  int n = Nearest(argc, arg, 0);
  if (n < 0 || static_cast<size_t>(n) >= g_CommandLineArgs.size()) return;
  const std::string& word = g_CommandLineArgs[static_cast<size_t>(n)];
  size_t length = word.size();
  if (length > PARAMETER_LIMIT) {
    length = PARAMETER_LIMIT;
    while (length > 0 && (static_cast<unsigned char>(word[length]) & 0xC0) == 0x80) --length;
  }
  SetString(Result, word.data(), length);
}

BUILTIN(environment_get_variable) {
  const char* value = std::getenv(ArgText(argc, arg, 0));
  SetString(Result, value != nullptr ? value : "");
}

const BuiltinSpec kFileSystemFunctions[] = {
    {"file_exists", F_file_exists, 1},
    {"file_delete", F_file_delete, 1},
    {"file_rename", F_file_rename, 2},
    {"file_copy", F_file_copy, 2},
    {"directory_exists", F_directory_exists, 1},
    {"directory_create", F_directory_create, 1},
    {"file_attributes", F_file_attributes, 2},
    {"file_find_first", F_file_find_first, 2},
    {"file_find_next", F_file_find_next, 0},
    {"file_find_close", F_file_find_close, 0},
    {"filename_name", F_filename_name, 1},
    {"filename_path", F_filename_path, 1},
    {"filename_dir", F_filename_dir, 1},
    {"filename_drive", F_filename_drive, 1},
    {"filename_ext", F_filename_ext, 1},
    {"filename_change_ext", F_filename_change_ext, 2},
    {"execute_program", F_execute_program, 3},
    {"execute_shell", F_execute_shell, 2},
    {"parameter_count", F_parameter_count, 0},
    {"parameter_string", F_parameter_string, 1},
    {"environment_get_variable", F_environment_get_variable, 1},
};

}  // namespace

void FileFind_Clear() { g_Find = FileFind(); }

void FileSystem_RegisterBuiltins() { Function_AddAll(kFileSystemFunctions); }
