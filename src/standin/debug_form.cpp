// Debug form stand-in: no window is made.
#include "standin/debug_form.h"

void Debug_Form_Init() {}
DebugForm* Debug_Form_Create() { return nullptr; }
void Debug_Form_Update(DebugForm*) {}
void Debug_Form_Show(DebugForm*, bool) {}
void Debug_Form_SaveAndClose(DebugForm*) {}
