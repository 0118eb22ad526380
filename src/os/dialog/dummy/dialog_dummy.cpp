// Headless dialogs: the text goes to the debug console and the default answer comes back at
// once, so a game running without a display (tests, servers) never waits for a click.
#include "os/dialog/dialog.h"
#include "base/console.h"

namespace {

DialogAnswer Dummy_MessageBox(const char* text, const char* title) {
  g_pDebugConsole->Output("MessageBox [%s]: %s\n", title, text);
  return DialogAnswer::Ok;
}

DialogAnswer Dummy_ErrorForm(const char* text, const char* title, bool ignoreAllowed) {
  g_pDebugConsole->Output("ErrorForm [%s]: %s\n", title, text);
  return DialogAnswer::Abort;
}

bool Dummy_OpenFile(const char* title, const char* directory, std::string*) {
  g_pDebugConsole->Output("OpenFile [%s]: no display to choose a file in %s on\n", title, directory);
  return false;
}

const DialogBackend kDummyBackend = {"dummy", Dummy_MessageBox, Dummy_ErrorForm, Dummy_OpenFile};

}  // namespace

const DialogBackend* Dialog_DummyBackend() { return &kDummyBackend; }
