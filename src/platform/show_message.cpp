// The modal message box of fatal start-up messages and the message built-ins.
#include "os/dialog/dialog.h"
#include "platform/console.h"

namespace {

ShowMessageCaption g_caption = nullptr;
ShowMessageBeforeShow g_beforeShow = nullptr;

}  // namespace

void ShowMessage_SetHooks(ShowMessageCaption caption, ShowMessageBeforeShow beforeShow) {
  g_caption = caption;
  g_beforeShow = beforeShow;
}

int ShowMessage(const char* text) {
  if (g_beforeShow != nullptr) g_beforeShow();
  const char* title = g_caption != nullptr ? g_caption() : nullptr;
  Dialog_MessageBox(text != nullptr ? text : "", title != nullptr ? title : "");
  return 1;  // OK: the box has no other button
}
