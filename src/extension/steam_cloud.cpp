// Cloud files in the store client's remote storage, and publishing a remote file (with an
// optional preview) to the workshop: the files are shared first, and the publish is sent once
// every share has reported success. Sharing and publishing report only to the debug console.
#include <cstdio>
#include <cstring>
#include <string>

#include "base/console.h"
#include "base/memory_manager.h"
#include "base/number.h"
#include "extension/steam.h"
#include "extension/steam_internal.h"

namespace {

// Reads, writes and queries files in the client's remote storage at once, while shares and
// workshop publishes finish later through call results. A share allocates a handler, links it into
// g_Shares and binds it to the call; the handler reports, unlinks and deletes itself. A publish
// fills g_Publish, shares one or two files, and the answer that brings the pending count to zero
// sends the publish itself. The publish result then clears the in-progress flag that holds back a
// second one. Steam_RemoteStorageInit must come first, since it creates the object that receives
// the publish result.
class RemoteStorageCallbacks;

// One share's call result; `publish` tells the share of a publish chain from a plain one. Freed
// after its handler has run (or at shutdown, which unbinds it).
class CFileShareResultHandler {
 public:
  CFileShareResultHandler(bool publish) : publish_(publish) {}
  void Bind(SteamAPICall_t call);
  void OnShared(RemoteStorageFileShareResult_t* result, bool ioFailure);

  // Link of the g_Shares list, through which shutdown finds handlers still waiting for an answer.
  CFileShareResultHandler* next = nullptr;

 private:
  bool publish_;
  CCallResult<CFileShareResultHandler, RemoteStorageFileShareResult_t> result_;
};

// The one publish under way. The texts are copies because the publish is sent after
// Steam_PublishWorkshopFile has returned, when the caller's strings may be gone.
struct PublishState {
  bool publishInProgress = false;
  bool shareFailed = false;
  // Shares not yet answered: 2 with a preview, 1 without.
  int32_t sharesPending = 0;
  std::string file, preview, title, description;
};
PublishState g_Publish;
// Null before init and after shutdown, hence the check before a publish is sent.
RemoteStorageCallbacks* g_Callbacks = nullptr;
CFileShareResultHandler* g_Shares = nullptr;  // live share handlers (freed at shutdown)

// Walks the links rather than the handlers, so removing the head needs no special case. A handler
// not in the list changes nothing.
void Unlink(CFileShareResultHandler* handler) {
  for (CFileShareResultHandler** link = &g_Shares; *link != nullptr; link = &(*link)->next) {
    if (*link == handler) {
      *link = handler->next;
      return;
    }
  }
}

class RemoteStorageCallbacks {
 public:
  void OnWorkshopPublished(RemoteStoragePublishFileResult_t* result, bool ioFailure) {
    if (result->result == 1 && !ioFailure)
      g_pDebugConsole->Output("workshop publish success\n");
    else
      g_pDebugConsole->Output("Error publishing to workshop - error code %d\n", result->result);
    // Cleared on success and failure alike; otherwise every later publish would be refused.
    g_Publish.publishInProgress = false;
  }
  // One call result is enough, as one publish runs at a time.
  CCallResult<RemoteStorageCallbacks, RemoteStoragePublishFileResult_t> publish;
};

// A plain share only reports; it leaves g_Publish alone, so it may run beside a publish.
void OnFileShared(RemoteStorageFileShareResult_t* result, bool ioFailure) {
  if (ioFailure)
    g_pDebugConsole->Output("File share failed : IO Failure\n");
  else if (result->result != 1)
    g_pDebugConsole->Output("File share failed with error: %d\n", result->result);
  else
    g_pDebugConsole->Output("File share success\n");
}

void OnPublishFileShared(RemoteStorageFileShareResult_t* result, bool ioFailure) {
  if (result->result == 1 && !ioFailure) {
    g_pDebugConsole->Output("File share success\n");
  } else {
    if (ioFailure)
      g_pDebugConsole->Output("File share failed: IO Failure\n");
    else
      g_pDebugConsole->Output("File share failed with error: %d\n", result->result);
    // Kept until the last share answers, so a success after a failure does not send the publish.
    g_Publish.shareFailed = true;
  }
  // With a preview the count goes 2, 1 and returns, then 1, 0 and goes on. After a failure it
  // still waits for the other share, so that a late answer cannot count against the next publish.
  if (--g_Publish.sharesPending > 0) return;
  if (g_Publish.shareFailed) {
    g_Publish.publishInProgress = false;
    return;
  }
  ISteamRemoteStorage* storage = Steam_Storage();
  if (storage == nullptr || g_Callbacks == nullptr) {
    g_Publish.publishInProgress = false;
    return;
  }
  SteamAPICall_t call = storage->PublishWorkshopFile(
      g_Publish.file.c_str(), g_Publish.preview.c_str(), Steam_RunningAppId(), g_Publish.title.c_str(),
      g_Publish.description.c_str(), 0, nullptr, 0);
  // The in-progress flag stays set from here until OnWorkshopPublished runs.
  g_Callbacks->publish.Set(call, g_Callbacks, &RemoteStorageCallbacks::OnWorkshopPublished);
}

void CFileShareResultHandler::Bind(SteamAPICall_t call) {
  result_.Set(call, this, &CFileShareResultHandler::OnShared);
}

void CFileShareResultHandler::OnShared(RemoteStorageFileShareResult_t* result, bool ioFailure) {
  if (publish_)
    OnPublishFileShared(result, ioFailure);
  else
    OnFileShared(result, ioFailure);
  // Unlinking comes before the delete, or shutdown would later walk to freed memory. No member may
  // be used after the delete.
  Unlink(this);
  delete this;
}

// Shares a file and binds a new handler to the call.
void Share(ISteamRemoteStorage* storage, const char* name, bool publish) {
  auto* handler = new CFileShareResultHandler(publish);
  // Linked before it is bound, so that an answer arriving at once finds the handler in the list to
  // unlink.
  handler->next = g_Shares;
  g_Shares = handler;
  handler->Bind(storage->FileShare(name));
}

bool Exists(ISteamRemoteStorage* storage, const char* name) {
  return storage != nullptr && name != nullptr && storage->FileExists(name);
}

}  // namespace

void Steam_RemoteStorageInit() {
  g_Publish = PublishState{};
  // Owned here until Steam_RemoteStorageShutdown deletes it.
  g_Callbacks = new RemoteStorageCallbacks();
}

void Steam_RemoteStorageShutdown() {
  delete g_Callbacks;
  g_Callbacks = nullptr;
  while (g_Shares != nullptr) {
    CFileShareResultHandler* h = g_Shares;
    // The link is read before the handler that holds it is deleted.
    g_Shares = h->next;
    delete h;
  }
  // Drops a publish cut off by the shutdown, so its flag does not block one after a new start.
  g_Publish = PublishState{};
}

double Steam_IsCloudEnabledForApp() {
  ISteamRemoteStorage* storage = Steam_Storage();
  return storage != nullptr && storage->IsCloudEnabledForApp() ? 1.0 : 0.0;
}

double Steam_IsCloudEnabledForAccount() {
  ISteamRemoteStorage* storage = Steam_Storage();
  return storage != nullptr && storage->IsCloudEnabledForAccount() ? 1.0 : 0.0;
}

double Steam_FilePersisted(const char* name) {
  ISteamRemoteStorage* storage = Steam_Storage();
  return storage != nullptr && storage->FilePersisted(name) ? 1.0 : 0.0;
}

// The quota query's total or available bytes (64-bit counts, exact as doubles up to 2^53).
static double Quota(bool available) {
  ISteamRemoteStorage* storage = Steam_Storage();
  uint64_t total = 0, free = 0;
  // A failed query may have filled one of the two, so both go back to 0; a script sees 0 for a
  // failure as well as for no space.
  if (storage != nullptr && !storage->GetQuota(&total, &free)) total = free = 0;
  return static_cast<double>(available ? free : total);
}

double Steam_GetQuotaTotal() { return Quota(false); }
double Steam_GetQuotaFree() { return Quota(true); }

double Steam_FileWrite(const char* name, const void* data, double size) {
  ISteamRemoteStorage* storage = Steam_Storage();
  if (storage == nullptr || name == nullptr) return 0;
  storage->FileForget(name);
  if (!storage->FileWrite(name, data, Real_ToInt32(size))) return 0;
  // All platform bits are set, so the file syncs everywhere. This is reached only after a
  // successful write.
  storage->SetSyncPlatforms(name, 0xFFFFFFFFu);
  return 1;
}

double Steam_FileWriteLocal(const char* remoteName, const char* localName) {
  std::string path;
  if (localName == nullptr || !Steam_ResolveLocalFile(localName, &path)) {
    g_pDebugConsole->Output("Failed to find local file %s\n", localName != nullptr ? localName : "");
    return 0;
  }
  FILE* f = std::fopen(path.c_str(), "rb");
  if (f == nullptr) {
    g_pDebugConsole->Output("ERROR!!! :: Failed to open file: %s\n", path.c_str());
    return 0;
  }
  std::fseek(f, 0, SEEK_END);
  long size = std::ftell(f);
  std::fseek(f, 0, SEEK_SET);
  // The upper limit keeps size + 1 within 32 bits for the allocation and lets the size fit the
  // int32 that Steam_FileWrite converts to.
  if (size < 0 || size > 0x7FFFFFF0L) {
    std::fclose(f);
    g_pDebugConsole->Output("ERROR!!! :: Failed to open file: %s\n", path.c_str());
    return 0;
  }
  char* block = static_cast<char*>(QX_ALLOC(static_cast<uint32_t>(size + 1), false));
  // A read may deliver less than the measured size; what arrived is terminated and uploaded, and
  // the added zero byte is not part of the upload.
  size_t got = std::fread(block, 1, static_cast<size_t>(size), f);
  std::fclose(f);
  block[got] = '\0';
  double written = Steam_FileWrite(remoteName, block, static_cast<double>(got));
  // Freed whatever the write answered, including the 0 for a null remote name.
  QX_FREE(block);
  return written;
}

char* Steam_FileRead(const char* name) {
  ISteamRemoteStorage* storage = Steam_Storage();
  if (!Exists(storage, name)) {
    g_pDebugConsole->Output("File read failed: file does not exist\n");
    return nullptr;
  }
  int32_t size = storage->GetFileSize(name);
  // An empty file gives null like a missing one, but without the console message.
  if (size <= 0 || size > 0x7FFFFFF0) return nullptr;
  char* block = static_cast<char*>(QX_ALLOC(static_cast<uint32_t>(size) + 1, false));
  // Anything but a full read counts as a failure, and the block is freed here because the caller
  // gets null. A 5-byte file uses a 6-byte block, the last byte being the terminator.
  if (storage->FileRead(name, block, size) != size) {
    QX_FREE(block);
    return nullptr;
  }
  block[size] = '\0';
  return block;
}

double Steam_FileDelete(const char* name) {
  ISteamRemoteStorage* storage = Steam_Storage();
  return storage != nullptr && name != nullptr && storage->FileDelete(name) ? 1 : 0;
}

double Steam_FileExists(const char* name) { return Exists(Steam_Storage(), name) ? 1 : 0; }

// 0 can mean an empty file, a null name or no storage; Steam_FileExists tells these apart from a
// file that is there.
double Steam_FileSize(const char* name) {
  ISteamRemoteStorage* storage = Steam_Storage();
  return storage != nullptr && name != nullptr ? storage->GetFileSize(name) : 0;
}

// A 1 means the share was requested; its outcome is printed later by OnFileShared.
double Steam_FileShare(const char* name) {
  if (!Steam_LoggedOn()) {
    g_pDebugConsole->Output("File share failed: must be logged on\n");
    return 0;
  }
  ISteamRemoteStorage* storage = Steam_Storage();
  if (!Exists(storage, name)) {
    g_pDebugConsole->Output("File share failed: \"%s\" does not exist, must write first\n", name != nullptr ? name : "");
    return 0;
  }
  g_pDebugConsole->Output("Uploading %s to cloud...\n", name);
  Share(storage, name, false);
  return 1;
}

double Steam_PublishWorkshopFile(const char* file, const char* preview, const char* title,
                                 const char* description) {
  // Comes first because a second publish would overwrite the texts and the count that the running
  // one still needs. All the checks return before g_Publish is changed.
  if (g_Publish.publishInProgress) {
    g_pDebugConsole->Output("Workshop publish already in progress...\n");
    return 0;
  }
  ISteamRemoteStorage* storage = Steam_Storage();
  if (!Exists(storage, file)) {
    g_pDebugConsole->Output("Write file \"%s\" to remote storage first\n", file != nullptr ? file : "");
    return 0;
  }
  // Null and "" both mean no preview.
  const bool withPreview = preview != nullptr && preview[0] != 0;
  if (withPreview && !Exists(storage, preview)) {
    g_pDebugConsole->Output("Write file \"%s\" to remote storage first\n", preview);
    return 0;
  }
  if (!Steam_LoggedOn()) {
    g_pDebugConsole->Output("Workshop publish error - user must be logged on\n");
    return 0;
  }
  g_pDebugConsole->Output("workshop publish - uploading to cloud...\n");
  // The state is set before the shares: a client that answered at once must find it ready.
  g_Publish.publishInProgress = true;
  g_Publish.shareFailed = false;
  // The full count is set before the first share. Counting up per share would let a quick first
  // answer reach zero and publish before the preview was shared.
  g_Publish.sharesPending = withPreview ? 2 : 1;
  g_Publish.file = file;
  g_Publish.preview = preview != nullptr ? preview : "";
  g_Publish.title = title != nullptr ? title : "";
  g_Publish.description = description != nullptr ? description : "";
  Share(storage, file, true);
  if (withPreview) Share(storage, preview, true);
  return 1;
}
