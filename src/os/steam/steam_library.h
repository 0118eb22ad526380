// Loading the store client library and reaching it: its exports looked up by name, the client
// started, and each interface asked for by its pinned version string (through the library's
// per-user interface lookup, or on older libraries through the client object's getters); and the
// two forms of the callback base that the player instantiates: a callback registered for its
// number, and a call result bound to one asynchronous call at a time. Both call their owner's
// member handler with the result block. Main thread only.
#pragma once

#include "os/steam/steam_api.h"

// The file name of the client library, looked for in the executable's directory.
inline constexpr const char* kSteamLibraryName = "libsteam_api.so";

// The exports of the loaded library (all null while none is loaded) and the interfaces of the
// started client (all null until SteamLib_FindInterfaces succeeded).
const SteamApiExports& SteamLib_Exports();
const SteamInterfaces& SteamLib_Interfaces();
bool SteamLib_IsLoaded();
// Opens the library at path through the shared-library layer. False (and *error set to the
// system's error number, 0 when it gives none) when it cannot be opened.
bool SteamLib_Open(const char* path, int* error);
// Looks up every export; each needed one that is missing is handed to `missing` (its name; for a
// pair of which either will do, the name every library exports) and the others are still looked
// up. True only when nothing needed is missing.
bool SteamLib_FindExports(void (*missing)(const char* name));
// Starts the client: SteamAPI_InitFlat when the library has it (its error text, if any, goes to
// message, STEAM_ERROR_MESSAGE_MAX bytes), else SteamAPI_Init. True when the client started.
bool SteamLib_StartClient(char* message);
// Asks the started client for every interface by its pinned version; each version it refuses is
// handed to `refused` and the others are still asked for. True only when all were given; else no
// interface is kept.
bool SteamLib_FindInterfaces(void (*refused)(const char* version));
// Closes the library and forgets every export and interface.
void SteamLib_Close();

// A callback of number P::kCallback bound to owner->*handler for as long as it lives.
template <class Owner, class P>
class CCallback final : public CCallbackBase {
 public:
  using Handler = void (Owner::*)(P* param);
  CCallback(Owner* owner, Handler handler) : owner_(owner), handler_(handler) {
    callbackNumber = P::kCallback;
    if (SteamLib_Exports().RegisterCallback != nullptr) {
      SteamLib_Exports().RegisterCallback(this, P::kCallback);
      registered_ = true;
    }
  }
  ~CCallback() {
    if (registered_ && SteamLib_Exports().UnregisterCallback != nullptr) SteamLib_Exports().UnregisterCallback(this);
  }
  CCallback(const CCallback&) = delete;
  CCallback& operator=(const CCallback&) = delete;

  void Run(void* param) override { (owner_->*handler_)(static_cast<P*>(param)); }
  void Run(void* param, bool, SteamAPICall_t) override { (owner_->*handler_)(static_cast<P*>(param)); }
  int GetCallbackSizeBytes() override { return static_cast<int>(sizeof(P)); }

 private:
  Owner* owner_;
  Handler handler_;
  bool registered_ = false;
};

// A call result for blocks of type P: Set binds one call handle (unbinding one still bound); the
// handler runs once for that handle and the binding is cleared before it runs.
template <class Owner, class P>
class CCallResult final : public CCallbackBase {
 public:
  using Handler = void (Owner::*)(P* param, bool ioFailure);
  CCallResult() { callbackNumber = P::kCallback; }
  ~CCallResult() { Cancel(); }
  CCallResult(const CCallResult&) = delete;
  CCallResult& operator=(const CCallResult&) = delete;

  void Set(SteamAPICall_t call, Owner* owner, Handler handler) {
    Cancel();
    call_ = call;
    owner_ = owner;
    handler_ = handler;
    if (call != 0 && SteamLib_Exports().RegisterCallResult != nullptr) SteamLib_Exports().RegisterCallResult(this, call);
  }
  void Cancel() {
    if (call_ != 0 && SteamLib_Exports().UnregisterCallResult != nullptr)
      SteamLib_Exports().UnregisterCallResult(this, call_);
    call_ = 0;
  }
  bool IsActive() const { return call_ != 0; }

  void Run(void* param) override {
    call_ = 0;
    if (owner_ != nullptr) (owner_->*handler_)(static_cast<P*>(param), false);
  }
  void Run(void* param, bool ioFailure, SteamAPICall_t call) override {
    if (call != call_ || owner_ == nullptr) return;
    call_ = 0;
    (owner_->*handler_)(static_cast<P*>(param), ioFailure);
  }
  int GetCallbackSizeBytes() override { return static_cast<int>(sizeof(P)); }

 private:
  SteamAPICall_t call_ = 0;
  Owner* owner_ = nullptr;
  Handler handler_ = nullptr;
};
