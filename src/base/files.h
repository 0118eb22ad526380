// Files, paths and the save area.
//
// A game reads its files from the game directory (where the game data file lies) and writes to
// its save area ($XDG_DATA_HOME/<game name>/, else ~/.local/share/<game name>/). Every file name
// a game uses goes through one of two resolvers, which map names that point into the current
// directory or the program's directory onto the game directory (reading) or the save area
// (writing), and refuse every other place unless the player picked that file in a dialog.
// Game file names may use "\": it is turned into "/" here, at the boundary.
//
// Functions that return a char* give a new block from MemoryManager (free with QX_FREE).
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

constexpr int FILE_PATH_CAPACITY = 2048;

// --- The game's places ---------------------------------------------------------------------------
// The game directory with a trailing "/" (from the game file name); computed once.
const char* GetGameDirectory();
// The save directory with a trailing "/", or null when no base directory can be found; computed
// once. The game name is made one safe path component.
const char* GetSaveDirectory();
// The executable's full path.
const char* GetExePath();
// The program directory (the built-in working_directory), with a trailing "/"; "" when unset.
const char* GetProgramDirectory();
void SetProgramDirectory(const char* dir);
// Forgets the cached directories (a new game name, tests).
void Files_ResetDirectories();
// The game name made one path component: "/", "\" and control characters become "_"; "", "."
// and ".." are refused (empty result).
std::string File_SanitiseComponent(const std::string& name);

// The files the player chose in the open and save dialogs (full paths).
void File_AddChosenForReading(const char* path);
void File_AddChosenForSaving(const char* path);

// --- Path resolvers (out gets "" when the name is refused or too long) ------------------------
// The absolute form of name: "\" as "/", relative to the current directory, "." and ".."
// folded.
std::string File_FullPath(const char* name);
// Whether a path, with every symbolic link followed, leads into the directory (itself or below
// it); the parts of the path that do not exist yet count as they stand. False when a part that
// exists cannot be resolved (a dangling link, a loop): writing there would create whatever it
// points at.
bool File_StaysInside(const std::string& path, const std::string& directory);
void LoadSave_BundlePath(char* out, int capacity, const char* name);
void LoadSave_SavePath(char* out, int capacity, const char* name);

// --- Whole files -------------------------------------------------------------------------------
// The whole file in a new block (1 byte for an empty file), *size its length; null when it
// cannot be opened or read. A large file is read in pieces of kFileReadPiece bytes; when `stop`
// is given it is asked between them, and once it answers true the read gives up (null), so that
// a stop request of the player ends the read of a file of hundreds of megabytes at once.
constexpr uint32_t kFileReadPiece = 1u << 20;
using FileReadStop = bool (*)();
uint8_t* LoadSave_ReadFileWhole(const char* path, uint32_t* size, FileReadStop stop = nullptr);
// Why LoadSave_ReadFileWhole(path) fails, as a person reads it: the system's own text ("No such
// file or directory", "Permission denied", "Is a directory") or the player's rule that refused it.
std::string LoadSave_ReadFailureReason(const char* path);
uint8_t* LoadSave_ReadBundleFile(const char* name, uint32_t* size);
uint8_t* LoadSave_ReadSaveFile(const char* name, uint32_t* size);
bool LoadSave_WriteSaveFile(const char* name, const void* data, int32_t size);
bool LoadSave_BundleFileExists(const char* name);
bool LoadSave_SaveFileExists(const char* name);
// Opens a file for writing as fopen does with `mode` ("w", "a" or "r+", with "b" and "+"), but a
// write never goes through a name that is one of several (hard) links to one file: such a name
// is first given a file of its own (with the contents, for the modes that keep them), the other
// names keeping the file they had. Only regular files are opened. A symbolic link at the name is
// opened at the file it leads to (the callers have checked where it leads). Null on failure, with
// errno set.
FILE* File_OpenForWriting(const char* path, const char* mode);
// Writes to the path as given; false (with the system's error text on stderr) when the file
// cannot be opened or not every byte reaches it (a full disk).
bool LoadSave_WriteFile(const char* path, const void* data, uint32_t size);

// --- Zip archives ------------------------------------------------------------------------------
// Writes every entry of the archive at zipFile to "<destination>/<entry name>" in the save
// area and returns the number of entries (0 when the archive cannot be opened). For entry
// i < maxNames, that path is also written into names + i * nameStride (at most nameStride - 1
// characters). Entries whose names climb out of the destination ("..", a leading "/" or "\",
// a drive) are skipped with a console line; an entry is written in pieces as it is read, its
// declared size only checked against what arrives.
int32_t Command_Unzip(const char* zipFile, const char* destination, int32_t maxNames, int32_t nameStride,
                      char* names);

// --- In-memory file handles ------------------------------------------------------------------
struct FileHandle {
  uint8_t* data;
  int32_t size;
  int32_t position;
};
// The whole file from the game directory, else the save area; null when neither has it. Mode
// with 't' skips a UTF-8 byte-order mark.
FileHandle* FileHandle_Open(const char* name, const char* mode);
// The whole file at a path already resolved (no second resolution: a game-directory path opens
// wherever the player runs from); null when it cannot be read.
FileHandle* FileHandle_OpenPath(const char* path, const char* mode);
// A handle over a copy of `size` bytes (a text opened as a file).
FileHandle* FileHandle_OpenMemory(const void* bytes, int32_t size);
void FileHandle_Close(FileHandle* h);
int32_t FileHandle_Position(FileHandle* h);
void FileHandle_Seek(FileHandle* h, int32_t offset, int32_t origin);
bool FileHandle_Eof(FileHandle* h);
bool FileHandle_Eoln(FileHandle* h);
int FileHandle_GetChar(FileHandle* h);
bool FileHandle_ReadReal(FileHandle* h, double* out);
int32_t FileHandle_Read(void* dst, int32_t size, int32_t count, FileHandle* h);

// --- Temporary directory ------------------------------------------------------------------------
// Makes the per-run directory "qx_ttt_XXXXXX" under $TMPDIR (else /tmp). Called once at start.
bool File_InitTempDirectory();
bool File_CreateTempDirectory(const char* base);
char* File_GetTempDirectory();
char* File_GetTempName(const char* ext);
void File_DeleteTempDirectory();

// --- Directories ---------------------------------------------------------------------------------
bool Directory_Create(const char* path);
void File_CreatePathDirectory(const char* path);
bool Directory_DeleteTree(const char* path);
bool Directory_Exists(const char* path);
bool File_Exists(const char* path);
char* File_GetCurrentDirectory();

// --- File-name parts (the separators are "\" and "/"; a "\" anywhere takes precedence) ---------
char* File_ExtractPath(const char* name);
char* File_ExtractName(const char* name);
char* File_ExtractDrive(const char* name);
char* File_ExtractExt(const char* name);
void Path_RemoveTrailingBackslash(char* path);

// Rewrites a UTF-8 text in place for display: "#" becomes a carriage return, "\#" becomes "#".
// Returns the number of characters (code points) written.
int String_HashToNewline(char* text);
