#include "base/game_file.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/console.h"
#include "base/load_workers.h"
#include "base/memory_manager.h"

GameFileReader::GameFileReader(uint8_t* image, uint32_t imageSize, uint32_t begin, uint32_t end)
    : image_(image), imageSize_(imageSize) {
  if (image != nullptr && begin <= end && end <= imageSize) {
    begin_ = begin;
    end_ = end;
  }
}

GameFileReader GameFileReader::Sub(uint32_t offset, uint32_t length) const {
  if (!Contains(offset, length)) return GameFileReader(image_, imageSize_, 0, 0);
  return GameFileReader(image_, imageSize_, offset, offset + length);
}

bool GameFileReader::ReadText(uint32_t offset, const char** out) const {
  if (offset == 0) {
    *out = nullptr;
    return true;
  }
  if (image_ == nullptr || offset < begin_ || offset >= end_) return false;
  const void* nul = std::memchr(image_ + offset, 0, end_ - offset);
  if (nul == nullptr) return false;
  *out = reinterpret_cast<const char*>(image_ + offset);
  return true;
}

bool GameFileReader::ReadList(uint32_t offset, GameFileList* out) const {
  uint32_t count = 0;
  if (!ReadU32(offset, &count)) return false;
  if (!Contains(offset, 4 + static_cast<uint64_t>(count) * 4)) return false;
  out->offset = offset;
  out->count = count;
  return true;
}

bool GameFileReader::ReadListEntry(const GameFileList& list, uint32_t index, uint32_t* out) const {
  if (index >= list.count) return false;
  return ReadU32(list.offset + 4 + index * 4, out);
}

// ---------------------------------------------------------------------------------------------

namespace {

struct LoadedFile {
  uint8_t* data = nullptr;
  uint32_t size = 0;
  bool mapped = false;  // from GameFile_MapFile: unmap instead of free
  int fd = -1;          // the mapped file, kept open to fill private ranges in one read
  // String table: the file offset of its counted list (already checked whole).
  uint32_t stringListOffset = 0;
  uint32_t stringCount = 0;
  char error[512] = {0};
  bool failed = false;
};

LoadedFile g_File;

}  // namespace

void GameFile_SetImage(uint8_t* data, uint32_t size) {
  GameFile_Free();
  g_File.data = data;
  g_File.size = data != nullptr ? size : 0;
}

// A mapped file that shrinks under the running game would make reads of the lost pages fault:
// end with a clear message instead of a crash report.
static void OnBusError(int sig, siginfo_t* info, void*) {
  if (GameFile_Contains(info->si_addr)) {
    static const char text[] = "The game data file was changed or cut while the game ran.\n";
    ssize_t ignored = write(2, text, sizeof text - 1);
    (void)ignored;
    _exit(1);
  }
  signal(sig, SIG_DFL);
  raise(sig);
}

bool GameFile_MapFile(const char* path) {
  GameFile_Free();
  // Non-blocking: a named pipe at the name must not stall start-up (it is refused below).
  int fd = path != nullptr ? open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK) : -1;
  if (fd < 0) return false;
  struct stat st;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size <= 0 || st.st_size > 0x7fffffff) {
    close(fd);
    return false;
  }
  void* p = mmap(nullptr, static_cast<size_t>(st.st_size), PROT_READ | PROT_WRITE, MAP_PRIVATE, fd, 0);
  if (p == MAP_FAILED) {
    close(fd);
    return false;
  }
  static bool handlerInstalled = false;
  if (!handlerInstalled) {
    handlerInstalled = true;
    struct sigaction sa;
    std::memset(&sa, 0, sizeof sa);
    sa.sa_sigaction = OnBusError;
    sa.sa_flags = SA_SIGINFO;
    sigaction(SIGBUS, &sa, nullptr);
  }
  g_File.data = static_cast<uint8_t*>(p);
  g_File.size = static_cast<uint32_t>(st.st_size);
  g_File.mapped = true;
  g_File.fd = fd;
  return true;
}

namespace {

constexpr uintptr_t kHugePage = uintptr_t{2} << 20;

// Reads [offset, offset + length) of the file into p; false on a read error or a file that
// has become shorter.
bool ReadAt(int fd, uint8_t* p, size_t length, uint64_t offset) {
  while (length > 0) {
    ssize_t n = pread(fd, p, length, static_cast<off_t>(offset));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    p += n;
    length -= static_cast<size_t>(n);
    offset += static_cast<uint64_t>(n);
  }
  return true;
}

}  // namespace

bool GameFile_MakePrivate(uint32_t begin, uint32_t end) {
  if (!g_File.mapped || g_File.fd < 0 || begin >= end || end > g_File.size) return true;
  const uintptr_t page = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
  const uintptr_t mapLength = (g_File.size + page - 1) & ~(page - 1);
  const uintptr_t first = begin & ~(page - 1);
  // The range is widened to whole huge pages where the image allows: a part of a huge page at
  // its end would be filled in small pages, each costing a fault (a 3.8 MB code chunk took one
  // huge page and 470 small ones, most of its load time). The bytes past the code read this way
  // are the file's own, as the mapping gave them.
  const uintptr_t wanted = (static_cast<uintptr_t>(end) - first + kHugePage - 1) & ~(kHugePage - 1);
  const uintptr_t last = std::min(first + wanted, mapLength);
  const uintptr_t length = last - first;
  // A new place for the whole image, chosen so that the private range starts on a huge-page
  // boundary: the kernel can then back it with a few large pages instead of thousands of small
  // ones, which is most of the cost of filling it.
  void* reserved = mmap(nullptr, mapLength + kHugePage, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  if (reserved == MAP_FAILED) return false;
  const uintptr_t r = reinterpret_cast<uintptr_t>(reserved);
  const uintptr_t base = ((r + first + kHugePage - 1) & ~(kHugePage - 1)) - first;
  auto fail = [&]() {
    munmap(reserved, mapLength + kHugePage);
    return false;
  };
  auto* privatePart = static_cast<uint8_t*>(mmap(reinterpret_cast<void*>(base + first), length, PROT_READ | PROT_WRITE,
                                                 MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0));
  if (privatePart == MAP_FAILED) return fail();
#ifdef MADV_HUGEPAGE
  madvise(privatePart, length, MADV_HUGEPAGE);
#endif
  // Bytes of the last page past the end of the file stay zero, as in the mapping.
  const size_t fileBytes = std::min<uintptr_t>(length, g_File.size - first);
  // A large range is read by several workers, in pieces of whole huge pages (the copy from the
  // page cache and the clearing of each new page are what it costs).
  const size_t pieces = (fileBytes + 2 * kHugePage - 1) / (2 * kHugePage);
  std::atomic<bool> readFailed{false};
  auto read = [&](size_t piece) {
    const size_t from = piece * 2 * kHugePage;
    const size_t bytes = std::min<size_t>(2 * kHugePage, fileBytes - from);
    if (!ReadAt(g_File.fd, privatePart + from, bytes, first + from)) readFailed.store(true);
  };
  LoadWorkers_ForEachPiece(fileBytes >= 8 * kHugePage ? LoadWorkers_Count() : 1, pieces, read);
  if (readFailed.load()) return fail();
  // The rest of the image is mapped from the file again at its new place: nothing there has
  // been written yet, and the pages already read come from the page cache.
  if (first > 0 && mmap(reinterpret_cast<void*>(base), first, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_FIXED,
                        g_File.fd, 0) == MAP_FAILED)
    return fail();
  if (last < mapLength && mmap(reinterpret_cast<void*>(base + last), mapLength - last, PROT_READ | PROT_WRITE,
                               MAP_PRIVATE | MAP_FIXED, g_File.fd, static_cast<off_t>(last)) == MAP_FAILED)
    return fail();
  // Give back the unused ends of the reservation and the old place of the image.
  if (base > r) munmap(reserved, base - r);
  if (r + mapLength + kHugePage > base + mapLength)
    munmap(reinterpret_cast<void*>(base + mapLength), r + mapLength + kHugePage - (base + mapLength));
  munmap(g_File.data, g_File.size);
  g_File.data = reinterpret_cast<uint8_t*>(base);
  return true;
}

void GameFile_Free() {
  if (g_File.mapped) {
    munmap(g_File.data, g_File.size);
    if (g_File.fd >= 0) close(g_File.fd);
    g_File.fd = -1;
  } else {
    QX_FREE(g_File.data);
  }
  g_File.mapped = false;
  g_File.data = nullptr;
  g_File.size = 0;
  GameFile_ClearStrings();
}

GameFileReader GameFile_Image() { return GameFileReader(g_File.data, g_File.size, 0, g_File.size); }

bool GameFile_Contains(const void* p) {
  if (g_File.data == nullptr || p == nullptr) return false;
  auto a = reinterpret_cast<uintptr_t>(p);
  auto b = reinterpret_cast<uintptr_t>(g_File.data);
  return a >= b && a < b + g_File.size;
}

static void RecordError(const char* prefix, const char* format, va_list args) {
  if (g_File.failed) return;  // the first fault is the one worth reporting
  g_File.failed = true;
  int n = std::snprintf(g_File.error, sizeof g_File.error, "%s", prefix);
  if (n < 0) n = 0;
  if (static_cast<size_t>(n) < sizeof g_File.error)
    std::vsnprintf(g_File.error + n, sizeof g_File.error - n, format, args);
  g_pDebugConsole->Output("%s\n", g_File.error);
}

bool GameFile_Error(const GameChunk& chunk, const char* format, ...) {
  char prefix[32];
  std::snprintf(prefix, sizeof prefix, "chunk %s: ", chunk.name);
  va_list args;
  va_start(args, format);
  RecordError(prefix, format, args);
  va_end(args);
  return false;
}

bool GameFile_ErrorText(const char* format, ...) {
  va_list args;
  va_start(args, format);
  RecordError("", format, args);
  va_end(args);
  return false;
}

bool GameFile_HasError() { return g_File.failed; }
const char* GameFile_LastError() { return g_File.error; }
void GameFile_ClearError() {
  g_File.failed = false;
  g_File.error[0] = 0;
}

// ---------------------------------------------------------------------------------------------

namespace {

// Checks string record i of the list: {u32 length; bytes; 0}, anywhere in the image but whole.
// Names the fault when `report` (only one thread may report).
bool CheckStringRecord(const GameChunk& chunk, const GameFileList& list, uint32_t i, bool report) {
  uint32_t rec = 0, length = 0;
  chunk.payload.ReadListEntry(list, i, &rec);
  if (!chunk.image.ReadU32(rec, &length) || rec == 0)
    return report && GameFile_Error(chunk, "string %u: offset %u outside the file", i, rec);
  const uint8_t* text = length == UINT32_MAX ? nullptr : chunk.image.Bytes(rec + 4, length + 1);
  if (text == nullptr)
    return report && GameFile_Error(chunk, "string %u: length %u runs past the end of the file", i, length);
  if (text[length] != 0) return report && GameFile_Error(chunk, "string %u: not terminated", i);
  return true;
}

// Maps the pages of [offset, offset + length) of a mapped image in one call, where the system
// can: reading them one by one would take a fault for every few pages.
void MapInAhead(uint32_t offset, uint32_t length) {
#ifdef MADV_POPULATE_READ
  if (!g_File.mapped || length == 0 || offset > g_File.size || length > g_File.size - offset) return;
  const uintptr_t page = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
  const uintptr_t from = reinterpret_cast<uintptr_t>(g_File.data + offset) & ~(page - 1);
  const uintptr_t to = reinterpret_cast<uintptr_t>(g_File.data + offset + length);
  madvise(reinterpret_cast<void*>(from), to - from, MADV_POPULATE_READ);  // a hint: failure costs nothing
#else
  (void)offset;
  (void)length;
#endif
}

}  // namespace

bool STRG_Load(const GameChunk& chunk) {
  GameFileList list;
  if (!chunk.payload.ReadList(chunk.offset, &list))
    return GameFile_Error(chunk, "string list does not fit the chunk");
  // A long table is checked by the workers in pieces (each record is a read at its own place in
  // the file, most of them first touches of its pages); the pieces before the first bad one are
  // sound, and the check in order runs from that piece on, so the fault named is the same.
  constexpr uint32_t kPiece = 8192;
  uint32_t from = 0;
  if (list.count >= 2 * kPiece && LoadWorkers_Count() > 1) {
    // The records usually follow the list in the chunk.
    MapInAhead(chunk.offset, chunk.length);
    const size_t pieces = (list.count + kPiece - 1) / kPiece;
    std::atomic<size_t> firstBad{pieces};
    auto check = [&](size_t piece) {
      if (piece > firstBad.load(std::memory_order_relaxed)) return;
      const uint32_t end = std::min<uint32_t>(list.count, static_cast<uint32_t>(piece + 1) * kPiece);
      for (uint32_t i = static_cast<uint32_t>(piece) * kPiece; i < end; ++i)
        if (!CheckStringRecord(chunk, list, i, false)) {
          for (size_t seen = firstBad.load(); piece < seen && !firstBad.compare_exchange_weak(seen, piece);) {
          }
          return;
        }
    };
    LoadWorkers_ForEachPiece(LoadWorkers_Count(), pieces, check);
    from = static_cast<uint32_t>(std::min<size_t>(firstBad.load(), pieces) * kPiece);
  }
  for (uint32_t i = from; i < list.count; ++i)
    if (!CheckStringRecord(chunk, list, i, true)) return false;
  g_File.stringListOffset = list.offset;
  g_File.stringCount = list.count;
  return true;
}

uint32_t GameFile_StringCount() { return g_File.stringCount; }

static uint32_t StringRecord(uint32_t index) {
  if (index >= g_File.stringCount || g_File.data == nullptr) return 0;
  uint32_t rec = 0;
  std::memcpy(&rec, g_File.data + g_File.stringListOffset + 4 + index * 4, 4);
  return rec;
}

const char* GameFile_String(uint32_t index) {
  uint32_t rec = StringRecord(index);
  if (rec == 0) return nullptr;
  return reinterpret_cast<const char*>(g_File.data + rec + 4);
}

uint32_t GameFile_StringLength(uint32_t index) {
  uint32_t rec = StringRecord(index);
  if (rec == 0) return 0;
  uint32_t length = 0;
  std::memcpy(&length, g_File.data + rec, 4);
  return length;
}

void GameFile_ClearStrings() {
  g_File.stringListOffset = 0;
  g_File.stringCount = 0;
}
