// Scripted answers for the headless dialogs. Without a display nobody can click a button, so a
// run (a game test, a server) may name a file of answers in the environment variable
// QX_DIALOG_ANSWERS; each dialog that opens takes the next answer, in the order the dialogs open.
// When there is no file, or its answers have run out, each dialog gets its default answer.
//
// The file has one answer a line; blank lines and lines starting with "#" are skipped:
//   ok [text]                  OK, with the text typed or the file chosen (the rest of the line)
//   cancel                     Cancel
//   yes / no                   the buttons of a question
//   login <user> [password]    a login dialog's two fields (the password is the rest of the line)
// A line with another word is reported on the debug console and gives the default answer.
#pragma once

#include <string>

// The environment variable naming the answers file.
inline constexpr const char* kDialogAnswersVariable = "QX_DIALOG_ANSWERS";

enum class DialogReply { Default, Ok, Cancel, Yes, No, Login };

struct DialogScriptedAnswer {
  DialogReply reply = DialogReply::Default;
  std::string text;      // ok: the text after the word
  std::string user;      // login
  std::string password;  // login
};

// The answer for the dialog opening now (Default when none is scripted). The file is read once,
// at the first dialog, and logged there; each later call takes the next answer.
DialogScriptedAnswer DialogAnswers_Next();

// One line of an answers file; false (and *out left at Default) when its word is unknown.
bool DialogAnswers_Parse(const std::string& line, DialogScriptedAnswer* out);

// Forgets the answers read so far, so that the next dialog reads the file again (tests).
void DialogAnswers_Reset();
