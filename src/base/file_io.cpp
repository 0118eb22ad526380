// Whole-file reads and writes, opening files for writing, the in-memory file handles, and zip
// archives unpacked into the save area (over libzip).
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "base/console.h"
#include "base/files.h"
#include "base/memory_manager.h"

uint8_t* LoadSave_ReadFileWhole(const char* path, uint32_t* size, FileReadStop stop) {
  if (path == nullptr || path[0] == 0) return nullptr;
  // Non-blocking, so that a named pipe standing at the name cannot stall the open; it is then
  // refused below with every other file that is not a regular file.
  int fd = open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return nullptr;
  struct stat st;
  // Only regular files: a directory or a device has no meaningful whole contents.
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size > 0x7fffffff) {
    close(fd);
    return nullptr;
  }
  uint32_t length = static_cast<uint32_t>(st.st_size);
  uint8_t* data = static_cast<uint8_t*>(QX_ALLOC(length > 0 ? length : 1, false));
  if (data == nullptr) {
    close(fd);
    return nullptr;
  }
  // Piece by piece: one read() of a file of hundreds of megabytes can take seconds on a slow or
  // busy disk, and nothing could end it.
  uint32_t got = 0;
  bool stopped = false;
  while (got < length) {
    if (got > 0 && stop != nullptr && stop()) {
      stopped = true;
      break;
    }
    const uint32_t want = length - got < kFileReadPiece ? length - got : kFileReadPiece;
    ssize_t n = read(fd, data + got, want);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    got += static_cast<uint32_t>(n);
  }
  close(fd);
  if (stopped || got < length) {
    // Stopped, or the file shrank or could not be read whole: a partial image is no image.
    QX_FREE(data);
    return nullptr;
  }
  if (length == 0) data[0] = 0;
  if (size != nullptr) *size = length;
  return data;
}

std::string LoadSave_ReadFailureReason(const char* path) {
  if (path == nullptr || path[0] == 0) return "no file name";
  int fd = open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return std::strerror(errno);
  struct stat st;
  std::string reason;
  if (fstat(fd, &st) != 0)
    reason = std::strerror(errno);
  else if (S_ISDIR(st.st_mode))
    reason = std::strerror(EISDIR);
  else if (!S_ISREG(st.st_mode))
    reason = "not a regular file";
  else if (st.st_size > 0x7fffffff)
    reason = "larger than 2 GiB";
  else
    reason = "it could not be read whole";
  close(fd);
  return reason;
}

uint8_t* LoadSave_ReadBundleFile(const char* name, uint32_t* size) {
  char path[FILE_PATH_CAPACITY];
  LoadSave_BundlePath(path, sizeof path, name);
  return LoadSave_ReadFileWhole(path, size);
}

uint8_t* LoadSave_ReadSaveFile(const char* name, uint32_t* size) {
  char path[FILE_PATH_CAPACITY];
  LoadSave_SavePath(path, sizeof path, name);
  return LoadSave_ReadFileWhole(path, size);
}

static bool OpensForReading(const char* path) {
  if (path[0] == 0) return false;
  int fd = open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return false;
  close(fd);
  return true;
}

bool LoadSave_BundleFileExists(const char* name) {
  char path[FILE_PATH_CAPACITY];
  LoadSave_BundlePath(path, sizeof path, name);
  return OpensForReading(path);
}

bool LoadSave_SaveFileExists(const char* name) {
  char path[FILE_PATH_CAPACITY];
  LoadSave_SavePath(path, sizeof path, name);
  return OpensForReading(path);
}

bool LoadSave_WriteSaveFile(const char* name, const void* data, int32_t size) {
  char path[FILE_PATH_CAPACITY];
  LoadSave_SavePath(path, sizeof path, name);
  if (path[0] == 0 || size < 0) return false;
  File_CreatePathDirectory(path);
  FILE* f = File_OpenForWriting(path, "wb");
  if (f == nullptr) return false;
  size_t written = size > 0 ? fwrite(data, 1, static_cast<size_t>(size), f) : 0;
  bool ok = fclose(f) == 0 && written == static_cast<size_t>(size);
  return ok;
}

bool LoadSave_WriteFile(const char* path, const void* data, uint32_t size) {
  FILE* f = path != nullptr && path[0] != 0 ? File_OpenForWriting(path, "wb") : nullptr;
  if (f == nullptr) {
    fprintf(stderr, "_WriteFile %s\n", strerror(errno));
    return false;
  }
  const uint8_t* p = static_cast<const uint8_t*>(data);
  uint32_t done = 0;
  while (done < size && p != nullptr) {
    size_t n = fwrite(p + done, 1, size - done, f);
    if (n == 0) break;
    done += static_cast<uint32_t>(n);
  }
  // A full disk shows as a short write or as a failed flush at close: the file is not whole,
  // and a caller must not take it as saved.
  bool closed = fclose(f) == 0;
  if (done < size || !closed) {
    fprintf(stderr, "_WriteFile %s: %s\n", path, strerror(errno));
    return false;
  }
  return true;
}

// ---------------------------------------------------------------------------------------------

// A handle over a whole file's bytes (the block becomes the handle's).
static FileHandle* HandleOver(uint8_t* data, uint32_t size, const char* mode) {
  if (data == nullptr) return nullptr;
  auto* h = static_cast<FileHandle*>(QX_ALLOC(sizeof(FileHandle), true));
  if (h == nullptr) {
    QX_FREE(data);
    return nullptr;
  }
  h->data = data;
  h->size = static_cast<int32_t>(size);
  h->position = 0;
  if (mode != nullptr && std::strchr(mode, 't') != nullptr && size >= 3 && data[0] == 0xEF &&
      data[1] == 0xBB && data[2] == 0xBF)
    h->position = 3;
  return h;
}

FileHandle* FileHandle_Open(const char* name, const char* mode) {
  uint32_t size = 0;
  uint8_t* data = LoadSave_ReadBundleFile(name, &size);
  if (data == nullptr) data = LoadSave_ReadSaveFile(name, &size);
  return HandleOver(data, size, mode);
}

FileHandle* FileHandle_OpenPath(const char* path, const char* mode) {
  uint32_t size = 0;
  uint8_t* data = LoadSave_ReadFileWhole(path, &size);
  return HandleOver(data, size, mode);
}

FileHandle* FileHandle_OpenMemory(const void* bytes, int32_t size) {
  if (size < 0) return nullptr;
  auto* data = static_cast<uint8_t*>(QX_ALLOC(static_cast<uint32_t>(size > 0 ? size : 1), false));
  if (data == nullptr) return nullptr;
  if (size > 0) std::memcpy(data, bytes, static_cast<size_t>(size));
  return HandleOver(data, static_cast<uint32_t>(size), nullptr);
}

void FileHandle_Close(FileHandle* h) {
  if (h == nullptr) return;
  QX_FREE(h->data);
  QX_FREE(h);
}

int32_t FileHandle_Position(FileHandle* h) { return h != nullptr ? h->position : 0; }

void FileHandle_Seek(FileHandle* h, int32_t offset, int32_t origin) {
  if (h == nullptr) return;
  // Positions outside the data are allowed (reads there give nothing); the arithmetic is done
  // wide so that it cannot overflow.
  int64_t p = h->position;
  if (origin == 0) p = offset;
  else if (origin == 1) p += offset;
  else if (origin == 2) p = static_cast<int64_t>(h->size) - offset;
  else return;
  if (p < INT32_MIN) p = INT32_MIN;
  if (p > INT32_MAX) p = INT32_MAX;
  h->position = static_cast<int32_t>(p);
}

static bool Inside(const FileHandle* h) { return h->position >= 0 && h->position < h->size; }

bool FileHandle_Eof(FileHandle* h) { return h == nullptr || h->position >= h->size; }

bool FileHandle_Eoln(FileHandle* h) {
  if (h == nullptr || !Inside(h)) return true;
  uint8_t c = h->data[h->position];
  return c == 13 || c == 10;
}

int FileHandle_GetChar(FileHandle* h) {
  if (h == nullptr) return -1;
  int c = Inside(h) ? static_cast<int8_t>(h->data[h->position]) : -1;
  if (h->position < INT32_MAX) ++h->position;
  return c;
}

bool FileHandle_ReadReal(FileHandle* h, double* out) {
  if (h == nullptr || out == nullptr) return false;
  while (Inside(h) && (h->data[h->position] == ' ' || (h->data[h->position] >= 9 && h->data[h->position] <= 13)))
    ++h->position;
  if (!Inside(h)) return false;
  // strtod needs a terminated text: copy what remains (numbers are short; 256 bytes is plenty).
  char buf[257];
  int32_t n = h->size - h->position;
  if (n > 256) n = 256;
  std::memcpy(buf, h->data + h->position, static_cast<size_t>(n));
  buf[n] = 0;
  char* end = buf;
  double v = std::strtod(buf, &end);
  if (end == buf) return false;
  *out = v;
  h->position += static_cast<int32_t>(end - buf);
  return true;
}

int32_t FileHandle_Read(void* dst, int32_t size, int32_t count, FileHandle* h) {
  if (h == nullptr || dst == nullptr || size <= 0 || count <= 0 || !Inside(h)) return 0;
  int64_t want = static_cast<int64_t>(size) * count;
  int64_t left = static_cast<int64_t>(h->size) - h->position;
  int32_t n = static_cast<int32_t>(want < left ? want : left);
  std::memcpy(dst, h->data + h->position, static_cast<size_t>(n));
  h->position += n;
  return n;
}

// ---------------------------------------------------------------------------------------------
// Zip archives.

namespace {

// Whether an entry name would leave the destination folder.
bool Escapes(const char* name) {
  if (name[0] == '/' || name[0] == '\\') return true;
  if (std::isalpha(static_cast<unsigned char>(name[0])) && name[1] == ':') return true;
  return std::strstr(name, "..") != nullptr;
}

// Copies the open entry into the file at path, piece by piece; the bytes read, or -1 when the
// file could not be written.
int64_t CopyEntry(zip_file_t* entry, const char* path) {
  File_CreatePathDirectory(path);
  FILE* out = File_OpenForWriting(path, "wb");
  if (out == nullptr) return -1;
  char piece[65536];
  int64_t total = 0;
  bool ok = true;
  for (;;) {
    zip_int64_t n = zip_fread(entry, piece, sizeof piece);
    if (n <= 0) break;
    if (std::fwrite(piece, 1, static_cast<size_t>(n), out) != static_cast<size_t>(n)) {
      ok = false;
      break;
    }
    total += n;
  }
  if (std::fclose(out) != 0) ok = false;
  return ok ? total : -1;
}

}  // namespace

int32_t Command_Unzip(const char* zipFile, const char* destination, int32_t maxNames, int32_t nameStride,
                      char* names) {
  int error = 0;
  zip_t* archive = zipFile != nullptr ? zip_open(zipFile, ZIP_RDONLY, &error) : nullptr;
  if (archive == nullptr) {
    g_pDebugConsole->Output("Unable to open %s for decompression\n", zipFile != nullptr ? zipFile : "");
    return 0;
  }
  const char* dest = destination != nullptr ? destination : "";
  zip_int64_t count = zip_get_num_entries(archive, 0);
  if (count < 0 || count > INT32_MAX) count = 0;
  for (zip_int64_t i = 0; i < count; ++i) {
    const char* name = zip_get_name(archive, static_cast<zip_uint64_t>(i), 0);
    if (name == nullptr) continue;
    std::string target = std::string(dest) + "/" + name;
    if (names != nullptr && i < maxNames && nameStride > 0)
      std::snprintf(names + i * static_cast<int64_t>(nameStride), static_cast<size_t>(nameStride), "%s",
                    target.c_str());
    if (Escapes(name)) {
      g_pDebugConsole->Output("UNZIP: skipped the entry %s, which leaves the destination folder\n", name);
      continue;
    }
    zip_stat_t stat;
    zip_stat_init(&stat);
    if (zip_stat_index(archive, static_cast<zip_uint64_t>(i), 0, &stat) != 0 || stat.size == 0) continue;
    zip_file_t* entry = zip_fopen_index(archive, static_cast<zip_uint64_t>(i), 0);
    if (entry == nullptr) continue;
    char path[FILE_PATH_CAPACITY] = "";
    LoadSave_SavePath(path, sizeof path, target.c_str());
    int64_t written = path[0] != '\0' ? CopyEntry(entry, path) : -1;
    zip_fclose(entry);
    if (written < 0)
      g_pDebugConsole->Output("UNZIP: Failed to write compressed file entry :o\n");
    else if (static_cast<zip_uint64_t>(written) < stat.size)
      std::printf("read underflow detected\n");
  }
  zip_close(archive);
  return static_cast<int32_t>(count);
}

// --- Opening files for writing ------------------------------------------------------------------
// A name in the save area may be a second (hard) link to a file somewhere else: writing through it
// would change that file. Such a name is first given a file of its own, made beside it and moved
// over it in one step, so the other names keep the file they had. The decision is taken on the
// opened descriptor, never on the name alone, so that a name swapped between a look and the open
// cannot slip a link past it.

namespace {

struct WriteMode {
  int access = O_WRONLY;  // O_WRONLY or O_RDWR
  bool create = true;     // "w" and "a" make a missing file; "r+" does not
  bool truncate = false;  // "w": the contents go
  bool append = false;    // "a": every write goes to the end
};

bool ParseMode(const char* mode, WriteMode* m) {
  if (mode == nullptr || (mode[0] != 'w' && mode[0] != 'a' && mode[0] != 'r')) return false;
  bool plus = std::strchr(mode, '+') != nullptr;
  if (mode[0] == 'r' && !plus) return false;  // reading only: nothing to guard
  m->access = plus || mode[0] == 'r' ? O_RDWR : O_WRONLY;
  m->create = mode[0] != 'r';
  m->truncate = mode[0] == 'w';
  m->append = mode[0] == 'a';
  return true;
}

// Copies the whole file open at `from` (from its start) into `to`; false on a failed read or
// write.
bool CopyContents(int from, int to) {
  char piece[65536];
  off_t at = 0;
  for (;;) {
    ssize_t n = pread(from, piece, sizeof piece, at);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) return true;
    for (ssize_t done = 0; done < n;) {
      ssize_t w = write(to, piece + done, static_cast<size_t>(n - done));
      if (w < 0 && errno == EINTR) continue;
      if (w <= 0) return false;
      done += w;
    }
    at += n;
  }
}

// Gives the name `path` a new file of its own in place of the linked file open at `linked`
// (closed here), with the same permissions and, when `keep`, the same contents. The descriptor
// of the new file, open for reading and writing; -1 when it cannot be made (errno tells why).
int ReplaceLinkedFile(const std::string& path, int linked, const struct stat& st, bool keep) {
  // Made hidden beside the name, so that the move replaces it in one step on the same disk.
  const size_t cut = path.find_last_of('/') + 1;  // 0 without a "/"
  std::string temporary = path.substr(0, cut) + "." + path.substr(cut) + ".XXXXXX";
  int fd = mkostemp(temporary.data(), O_CLOEXEC);
  if (fd < 0) {
    int error = errno;
    close(linked);
    errno = error;
    return -1;
  }
  bool ok = fchmod(fd, st.st_mode & 0777) == 0;
  if (ok && keep) {
    // The contents come from the linked file itself, read through a descriptor of its own: the
    // one opened for the write may be write-only.
    std::string self = "/proc/self/fd/" + std::to_string(linked);
    int reader = open(self.c_str(), O_RDONLY | O_CLOEXEC);
    ok = reader >= 0 && CopyContents(reader, fd);
    if (reader >= 0) close(reader);
  }
  close(linked);
  if (ok) ok = rename(temporary.c_str(), path.c_str()) == 0;
  if (!ok) {
    int error = errno;
    unlink(temporary.c_str());
    close(fd);
    errno = error;
    return -1;
  }
  g_pDebugConsole->Output("'%s' was one of %ju links to a file: it is now a file of its own\n", path.c_str(),
                          static_cast<uintmax_t>(st.st_nlink));
  lseek(fd, 0, SEEK_SET);
  return fd;
}

}  // namespace

FILE* File_OpenForWriting(const char* path, const char* mode) {
  WriteMode m;
  if (path == nullptr || path[0] == 0) return nullptr;
  if (!ParseMode(mode, &m)) return std::fopen(path, mode);
  // Not truncated at the open: a file with other names must keep its contents. Non-blocking, so
  // that a named pipe at the name cannot stall the open (it is refused below).
  int flags = m.access | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | (m.create ? O_CREAT : 0) | (m.append ? O_APPEND : 0);
  std::string target = path;
  int fd = open(target.c_str(), flags, 0666);
  if (fd < 0 && errno == ELOOP) {
    // The name is a symbolic link (the callers have checked where it leads): the file it leads
    // to is opened by its own name, and replaced there when it has other names.
    char* real = realpath(path, nullptr);
    if (real == nullptr) return nullptr;
    target = real;
    std::free(real);
    fd = open(target.c_str(), flags, 0666);
  }
  if (fd < 0) return nullptr;
  struct stat st;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    close(fd);
    errno = EINVAL;
    return nullptr;
  }
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  if (st.st_nlink > 1) {
    fd = ReplaceLinkedFile(target, fd, st, !m.truncate);
    if (fd < 0) return nullptr;
    if (m.append) fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_APPEND);
  }
  if (m.truncate && ftruncate(fd, 0) != 0) {
    close(fd);
    return nullptr;
  }
  FILE* f = fdopen(fd, mode);
  if (f == nullptr) close(fd);
  return f;
}
