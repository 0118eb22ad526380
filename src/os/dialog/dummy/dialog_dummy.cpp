// Headless dialogs: the text goes to the debug console and the answer comes back at once, so a
// game running without a display (tests, servers) never waits for a click. The answer is the
// next one of the scripted answers file when a run names one (dialog_answers.h), else the
// dialog's default: OK for a message, Abort for an error, No for a question, Cancel for text,
// login and file dialogs, and the highscore form closed with nothing typed.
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

// "yes" (or "ok") answers Yes; anything else No.
bool Dummy_Question(const char* text, const char* title) {
  g_pDebugConsole->Output("Question [%s]: %s\n", title, text);
  DialogReply reply = DialogAnswers_Next().reply;
  return reply == DialogReply::Yes || reply == DialogReply::Ok;
}

// "ok [text]" enters the text; anything else cancels.
bool Dummy_InputText(const char* title, const char* prompt, const char* defaultText, std::string* text) {
  g_pDebugConsole->Output("InputText [%s]: %s [%s]\n", title, prompt, defaultText);
  DialogScriptedAnswer answer = DialogAnswers_Next();
  if (answer.reply != DialogReply::Ok) return false;
  *text = answer.text;
  return true;
}

// "login <user> [password]" fills both fields and presses OK; anything else cancels.
bool Dummy_Login(const char* title, std::string* user, std::string* password) {
  g_pDebugConsole->Output("Login [%s]: %s\n", title, user->c_str());
  DialogScriptedAnswer answer = DialogAnswers_Next();
  if (answer.reply != DialogReply::Login) return false;
  *user = answer.user;
  *password = answer.password;
  return true;
}

// "ok <path>" chooses that file; anything else cancels.
bool Dummy_FileDialog(const DialogFileRequest& request, std::string* path) {
  g_pDebugConsole->Output("%s [%s]: %s (%s)\n", request.save ? "SaveFile" : "OpenFile", request.title,
                          request.fileName, request.filter);
  DialogScriptedAnswer answer = DialogAnswers_Next();
  if (answer.reply != DialogReply::Ok || answer.text.empty()) return false;
  *path = Dialog_JoinPath(request.directory, answer.text);
  return true;
}

// "ok <name>" types the name into the row being named; the form then closes.
bool Dummy_Highscore(const DialogHighscoreForm& form, std::string* typed) {
  g_pDebugConsole->Output("Highscore [%s]\n", form.caption);
  for (int i = 0; i < 10; ++i)
    g_pDebugConsole->Output("%2d %s %d\n", i + 1, form.names[i] ? form.names[i] : "", form.scores[i]);
  DialogScriptedAnswer answer = DialogAnswers_Next();
  if (form.naming >= 0 && answer.reply == DialogReply::Ok) *typed = answer.text;
  return true;
}

const DialogBackend kDummyBackend = {"dummy",          Dummy_MessageBox, Dummy_ErrorForm,
                                     Dummy_OpenFile,   Dummy_Question,   Dummy_InputText,
                                     Dummy_Login,      Dummy_FileDialog, Dummy_Highscore};

}  // namespace

const DialogBackend* Dialog_DummyBackend() { return &kDummyBackend; }
