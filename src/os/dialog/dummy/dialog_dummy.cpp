// Headless dialogs: the text goes to the debug console and the answer comes back at once, so a
// game running without a display (tests, servers) never waits for a click. The answer is the
// next one of the scripted answers file when a run names one (dialog_answers.h), else the
// dialog's default: OK for a message, Abort for an error, Cancel for a file choice.
#include "base/console.h"
#include "os/dialog/dialog.h"
#include "os/dialog/dummy/dialog_answers.h"

namespace {

DialogAnswer Dummy_MessageBox(const char* text, const char* title) {
  g_pDebugConsole->Output("MessageBox [%s]: %s\n", title, text);
  DialogAnswers_Next();  // a message box has one button: any answer closes it
  return DialogAnswer::Ok;
}

// "ok" or "yes" press Ignore where the form offers it; anything else presses Abort.
DialogAnswer Dummy_ErrorForm(const char* text, const char* title, bool ignoreAllowed) {
  g_pDebugConsole->Output("ErrorForm [%s]: %s\n", title, text);
  DialogReply reply = DialogAnswers_Next().reply;
  bool goOn = reply == DialogReply::Ok || reply == DialogReply::Yes;
  return goOn && ignoreAllowed ? DialogAnswer::Ignore : DialogAnswer::Abort;
}

// "ok <path>" chooses that file; anything else cancels.
bool Dummy_OpenFile(const char* title, const char* directory, std::string* path) {
  DialogScriptedAnswer answer = DialogAnswers_Next();
  if (answer.reply == DialogReply::Ok && !answer.text.empty()) {
    g_pDebugConsole->Output("OpenFile [%s]: %s chosen\n", title, answer.text.c_str());
    *path = answer.text;
    return true;
  }
  g_pDebugConsole->Output("OpenFile [%s]: no display to choose a file in %s on\n", title, directory);
  return false;
}

// "ok <text>" types the text and presses OK; anything else cancels.
bool Dummy_InputText(const char* text, const char* caption, const char*, std::string* out) {
  DialogScriptedAnswer answer = DialogAnswers_Next();
  if (answer.reply != DialogReply::Ok) {
    g_pDebugConsole->Output("InputText [%s]: %s cancelled\n", caption, text);
    return false;
  }
  g_pDebugConsole->Output("InputText [%s]: %s -> %s\n", caption, text, answer.text.c_str());
  *out = answer.text;
  return true;
}

const DialogBackend kDummyBackend = {"dummy", Dummy_MessageBox, Dummy_ErrorForm, Dummy_OpenFile, Dummy_InputText};

}  // namespace

const DialogBackend* Dialog_DummyBackend() { return &kDummyBackend; }
