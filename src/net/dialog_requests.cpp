/*
 * Shows asynchronous dialogs one at a time and turns each answer into the map of event 63. A new
 * record is linked at the head of g_Queue, and its dialog opens at once only if the queue was
 * empty. Answers from forms over the game and from blocking dialogs both end in
 * InputQuery_Complete, which stores the text and marks the record HTTP_REQ_DONE. The record stays
 * queued until DialogResult builds its map, unlinks it and opens the next dialog, so an answered
 * dialog holds back the others until it is dispatched.
 */
#include "net/dialog_requests.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

#include "base/console.h"
#include "base/memory_manager.h"
#include "os/dialog/dialog.h"
#include "os/dialog/dialog_form.h"
#include "script/ds/ds_map.h"

namespace {

DIALOG_REQ_CONTEXT* g_Queue = nullptr;  // newest first; the tail is on screen

// Null stays null in the record; Or() turns it into "" where a dialog needs text.
char* Copy(const char* text) {
  if (text == nullptr) return nullptr;
  size_t n = std::strlen(text);
  char* copy = static_cast<char*>(QX_ALLOC(static_cast<uint32_t>(n + 1), false));
  std::memcpy(copy, text, n + 1);
  return copy;
}

const char* Or(const char* text) { return text != nullptr ? text : ""; }

DIALOG_REQ_CONTEXT* Tail() {
  DIALOG_REQ_CONTEXT* tail = g_Queue;
  while (tail != nullptr && tail->next != nullptr) tail = tail->next;
  return tail;
}

void Unqueue(DIALOG_REQ_CONTEXT* request) {
  // Walking the links rather than the records lets the head be removed like any other. A record
  // that is not queued is left alone, which the destructor relies on after DialogResult has
  // already unlinked it.
  for (DIALOG_REQ_CONTEXT** link = &g_Queue; *link != nullptr; link = &(*link)->next) {
    if (*link == request) {
      *link = request->next;
      request->next = nullptr;
      return;
    }
  }
}

// A form carries the id and not the record's address, so an answer that comes after the record is
// gone finds nothing in Pending().
void* Tag(int32_t id) { return reinterpret_cast<void*>(static_cast<intptr_t>(id)); }

void QuestionAnswered(int32_t id, bool yes) {
  g_pDebugConsole->Output(yes ? "Finished dialog - IDOK\n" : "Finished dialog - IDCANCEL\n");
  InputQuery_Complete(id, yes ? 1 : 0, "");
}

// The answer of a form shown over the game.
void ModelessDone(DialogFormState state, const DialogForm& form, void* user) {
  int32_t id = static_cast<int32_t>(reinterpret_cast<intptr_t>(user));
  bool ok = state == DialogFormState::Ok;
  // However a message is closed, it counts as status 1.
  if (form.kind == DialogFormKind::Message) return InputQuery_Complete(id, 1, "OK");
  if (form.kind == DialogFormKind::Question) return QuestionAnswered(id, ok);
  if (form.kind == DialogFormKind::Login) {
    if (!ok) return InputQuery_CompleteLogin(id, 0, 0, "");
    // Cut before joining, so that the length passed on is that of the name as it stands in the
    // joined text.
    std::string user = form.fields[0].text.substr(0, DIALOG_MAX_ANSWER);
    std::string joined = user + "#" + form.fields[1].text;
    InputQuery_CompleteLogin(id, 1, static_cast<int32_t>(user.size()), joined.c_str());
  } else {
    InputQuery_Complete(id, ok ? 1 : 0, ok ? form.fields[0].text.c_str() : "");
  }
}

// The form of a request, shown over the game.
DialogForm FormOf(const DIALOG_REQ_CONTEXT* r) {
  switch (r->kind) {
    case DIALOG_KIND_TEXT: return DialogForm_Text(Or(r->caption), Or(r->prompt), Or(r->defaultText));
    case DIALOG_KIND_QUESTION: return DialogForm_Question(Or(r->caption), Or(r->prompt));
    case DIALOG_KIND_MESSAGE: return DialogForm_Message(Or(r->caption), Or(r->prompt));
    default: return DialogForm_Login("Login", Or(r->caption), Or(r->prompt));
  }
}

// Opens the dialog of the oldest request. It is shown over the game when the game has a window
// to draw it in, and answers later while the game runs on; otherwise (headless back ends) the
// dialog answers before this returns.
void ShowNext() {
  DIALOG_REQ_CONTEXT* r = Tail();
  // A tail that is already answered only waits for its dispatch and must not be shown again.
  if (r == nullptr || r->state == HTTP_REQ_DONE) return;
  if (Dialog_OpenModeless(FormOf(r), ModelessDone, Tag(r->id))) return;
  switch (r->kind) {
    case DIALOG_KIND_TEXT: {
      std::string text;
      bool ok = Dialog_InputText(Or(r->caption), Or(r->prompt), Or(r->defaultText), &text);
      InputQuery_Complete(r->id, ok ? 1 : 0, ok ? text.c_str() : "");
      break;
    }
    case DIALOG_KIND_QUESTION:
      QuestionAnswered(r->id, Dialog_Question(Or(r->prompt), Or(r->caption)));
      break;
    case DIALOG_KIND_MESSAGE:
      Dialog_MessageBox(Or(r->prompt), Or(r->caption));
      InputQuery_Complete(r->id, 1, "OK");
      break;
    default: {
      // A login keeps the suggested user name in caption and the password in prompt.
      std::string user = Or(r->caption), password = Or(r->prompt);
      user.resize(std::min(user.size(), DIALOG_MAX_ANSWER));
      password.resize(std::min(password.size(), DIALOG_MAX_ANSWER));
      if (Dialog_Login("Login", &user, &password)) {
        std::string joined = user + "#" + password;
        InputQuery_CompleteLogin(r->id, 1, static_cast<int32_t>(user.size()), joined.c_str());
      } else {
        InputQuery_CompleteLogin(r->id, 0, 0, "");
      }
      break;
    }
  }
}

// The answer text of a finished request ("" when none).
std::string Answer(const HTTP_REQ_CONTEXT* r) {
  if (r->buffer == nullptr || r->received <= 0) return std::string();
  return std::string(reinterpret_cast<const char*>(r->buffer), static_cast<size_t>(r->received));
}

// The event's map, then the queue moves on to the next dialog.
int DialogResult(HTTP_REQ_CONTEXT* request, void*, int32_t* asyncLoad) {
  auto* r = static_cast<DIALOG_REQ_CONTEXT*>(request);
  std::string text = Answer(r);
  int map = DS_Map_CreateEmpty();
  DS_Map_AddReal(map, "id", r->id);
  if (r->kind == DIALOG_KIND_LOGIN) {
    // The split goes by length, not by searching for '#', so a name may contain one: "a#b#pw" with
    // length 3 gives "a#b" and "pw". The bound matters when the joined text was cut shorter than
    // the name's length.
    size_t split = std::min(text.size(), static_cast<size_t>(r->userLength > 0 ? r->userLength : 0));
    DS_Map_AddString(map, "username", text.substr(0, split).c_str());
    // The +1 steps over the '#'. With split below the size it reaches the closing NUL at the
    // furthest, which gives an empty password.
    DS_Map_AddString(map, "password", split < text.size() ? text.c_str() + split + 1 : "");
  } else if (r->kind != DIALOG_KIND_MESSAGE) {
    DS_Map_AddString(map, "result", text.c_str());
    char* end = nullptr;
    double value = std::strtod(text.c_str(), &end);
    // "12abc" gives 12, while "abc" leaves end at the start and gives 0. A question has empty
    // text, so its answer is in status alone.
    DS_Map_AddReal(map, "value", end != text.c_str() ? value : 0.0);
  }
  DS_Map_AddReal(map, "status", r->httpStatus);
  *asyncLoad = map;
  // Must come before ShowNext(), which would otherwise find this finished record still at the tail
  // and open nothing.
  Unqueue(r);
  ShowNext();
  return 63;
}

// Finished records are passed over, so the first answer to a dialog stands and later ones are
// ignored.
DIALOG_REQ_CONTEXT* Pending(int32_t id) {
  for (DIALOG_REQ_CONTEXT* r = g_Queue; r != nullptr; r = r->next)
    if (r->id == id && r->state != HTTP_REQ_DONE) return r;
  return nullptr;
}

int32_t Queue(DIALOG_REQ_CONTEXT* request) {
  // Read before linking; when older requests are waiting, DialogResult opens this one in its turn.
  bool wasEmpty = g_Queue == nullptr;
  request->next = g_Queue;
  g_Queue = request;
  int32_t id = request->id;
  if (wasEmpty) ShowNext();
  return id;
}

}  // namespace

DIALOG_REQ_CONTEXT::DIALOG_REQ_CONTEXT(int32_t dialogKind, const char* captionText,
                                       const char* promptText, const char* defaultValue)
    : HTTP_REQ_CONTEXT(nullptr, 0, DialogResult, nullptr, nullptr),
      caption(Copy(captionText)),
      prompt(Copy(promptText)),
      defaultText(Copy(defaultValue)),
      kind(dialogKind) {}

DIALOG_REQ_CONTEXT::~DIALOG_REQ_CONTEXT() {
  // A record destroyed before its answer was dispatched (at shutdown) leaves the queue too, and
  // takes down its form if it is on screen.
  if (state != HTTP_REQ_DONE) Dialog_CloseModeless(Tag(id));
  // Does nothing if DialogResult has already unlinked the record.
  Unqueue(this);
  QX_FREE(caption);
  QX_FREE(prompt);
  QX_FREE(defaultText);
}

int32_t InputQuery_ShowStringAsync(const char* caption, const char* prompt, const char* defaultText) {
  return Queue(new DIALOG_REQ_CONTEXT(DIALOG_KIND_TEXT, caption, prompt, defaultText));
}

int32_t InputQuery_ShowQuestionAsync(const char* caption, const char* prompt) {
  return Queue(new DIALOG_REQ_CONTEXT(DIALOG_KIND_QUESTION, caption, prompt, nullptr));
}

int32_t InputQuery_ShowMessageAsync(const char* caption, const char* prompt) {
  return Queue(new DIALOG_REQ_CONTEXT(DIALOG_KIND_MESSAGE, caption, prompt, nullptr));
}

int32_t InputQuery_ShowLoginAsync(const char* userName, const char* password) {
  return Queue(new DIALOG_REQ_CONTEXT(DIALOG_KIND_LOGIN, userName, password, nullptr));
}

void InputQuery_Complete(int32_t id, int32_t status, const char* text) {
  DIALOG_REQ_CONTEXT* r = Pending(id);
  if (r == nullptr) return;
  size_t n = std::min(std::strlen(Or(text)), DIALOG_MAX_ANSWER);
  QX_FREE(r->buffer);
  // One byte more than the text, for the NUL: "yes" gives received 3 and bufferSize 4.
  r->buffer = static_cast<uint8_t*>(QX_ALLOC(static_cast<uint32_t>(n + 1), false));
  if (n > 0) std::memcpy(r->buffer, text, n);
  r->buffer[n] = 0;
  r->bufferSize = static_cast<int32_t>(n + 1);
  r->received = static_cast<int32_t>(n);
  r->httpStatus = status;
  // Set last, when the answer is complete, as from here on Pending() no longer finds the record.
  r->state = HTTP_REQ_DONE;
}

void InputQuery_CompleteLogin(int32_t id, int32_t status, int32_t userLength, const char* text) {
  DIALOG_REQ_CONTEXT* r = Pending(id);
  if (r == nullptr) return;
  // Stored first, because InputQuery_Complete marks the record done and DialogResult needs the
  // length to split the text.
  r->userLength = userLength;
  InputQuery_Complete(id, status, text);
}

DIALOG_REQ_CONTEXT* InputQuery_Queue() { return g_Queue; }
