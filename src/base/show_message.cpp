// The modal message box of fatal start-up messages and the message built-ins.
#include "base/console.h"

namespace {

ShowMessageCaption g_caption = nullptr;
ShowMessageBeforeShow g_beforeShow = nullptr;
MessageBoxHook g_messageBox = nullptr;

}  // namespace

void ShowMessage_SetHooks(ShowMessageCaption caption, ShowMessageBeforeShow beforeShow) {
  g_caption = caption;
  g_beforeShow = beforeShow;
}

void ShowMessage_SetMessageBox(MessageBoxHook box) { g_messageBox = box; }

void ShowMessageBox(const char* text, const char* title) {
  if (g_messageBox != nullptr) {
    g_messageBox(text, title);
    return;
  }
  g_pDebugConsole->Output("MessageBox [%s]: %s\n", title, text);
}

int ShowMessage(const char* text) {
  if (g_beforeShow != nullptr) g_beforeShow();
  const char* title = g_caption != nullptr ? g_caption() : nullptr;
  ShowMessageBox(text != nullptr ? text : "", title != nullptr ? title : "");
  return 1;  // OK: the box has no other button
}
