// Asynchronous dialogs: a game asks for text, a yes/no answer, a login or shows a message without
// stopping; the answer arrives later as asynchronous event 63 whose map (async_load) holds it.
//
// Each request is a record of the asynchronous request list (http_requests.h), so it takes its id
// from the one request-id counter and is dispatched by the step's asynchronous phase. The
// requests also wait in a dialog queue so that one dialog is on screen at a time, the oldest
// first: a new request goes to the queue's head, the dialog on screen belongs to its tail.
#pragma once

#include <cstdint>

#include "net/http_requests.h"

// Dialog kinds.
constexpr int32_t DIALOG_KIND_TEXT = 0;
constexpr int32_t DIALOG_KIND_QUESTION = 1;
constexpr int32_t DIALOG_KIND_MESSAGE = 2;
constexpr int32_t DIALOG_KIND_LOGIN = 3;

// Longest answer a dialog gives back, in bytes.
constexpr size_t DIALOG_MAX_ANSWER = 8193;

struct DIALOG_REQ_CONTEXT : HTTP_REQ_CONTEXT {
  DIALOG_REQ_CONTEXT(int32_t kind, const char* caption, const char* prompt, const char* defaultText);
  ~DIALOG_REQ_CONTEXT() override;

  char* caption = nullptr;      // owned copies (MemoryManager) or null
  char* prompt = nullptr;
  char* defaultText = nullptr;
  DIALOG_REQ_CONTEXT* next = nullptr;  // the dialog queue's link (newer to older)
  int32_t kind = DIALOG_KIND_TEXT;
  int32_t userLength = 0;       // login: the user name's length within the answer "user#password"
};

// Queue a dialog; each returns the request's id. The first dialog of an empty queue is shown at
// once (headless back ends answer it there and then; the answer is dispatched at the next step).
int32_t InputQuery_ShowStringAsync(const char* caption, const char* prompt, const char* defaultText);
int32_t InputQuery_ShowQuestionAsync(const char* caption, const char* prompt);
int32_t InputQuery_ShowMessageAsync(const char* caption, const char* prompt);
int32_t InputQuery_ShowLoginAsync(const char* userName, const char* password);

// Answers for the pending dialog with that id (ignored when none is pending): the status (1 OK or
// Yes, 0 Cancel or No) and the answer text (cut to DIALOG_MAX_ANSWER bytes). A login's text is
// "user#password" with the user name's length.
void InputQuery_Complete(int32_t id, int32_t status, const char* text);
void InputQuery_CompleteLogin(int32_t id, int32_t status, int32_t userLength, const char* text);

// The dialog queue, newest first (tests).
DIALOG_REQ_CONTEXT* InputQuery_Queue();
