// The headless debug window: nothing is shown and no input comes; the form's model still runs.
#include "os/debugform/debugform_view.h"

namespace {

bool Dummy_Open(const char*, int, int) { return true; }
void Dummy_Close() {}
void Dummy_Show(bool) {}
void Dummy_Draw(DebugFormFrame&) {}
bool Dummy_NextInput(DebugFormInput*) { return false; }
void Dummy_SetClipboard(const char*) {}
void Dummy_AskInGame(bool) {}

const DebugFormBackend kDummy = {"dummy",         Dummy_Open,         Dummy_Close,        Dummy_Show, Dummy_Draw,
                                 Dummy_NextInput, Dummy_SetClipboard, Dummy_AskInGame};

}  // namespace

const DebugFormBackend* DebugForm_DummyBackend() { return &kDummy; }
