// Stand-in for the in-game debug window of debug mode (networking and remote debugging). Built
// into qx_net; the real debug form replaces this header and debug_form.cpp.
#pragma once

struct DebugForm;

void Debug_Form_Init();
// The form, or null when none can be made (the stand-in makes none; the others ignore null).
DebugForm* Debug_Form_Create();
void Debug_Form_Update(DebugForm* form);
void Debug_Form_Show(DebugForm* form, bool show);
void Debug_Form_SaveAndClose(DebugForm* form);  // saves its settings, closes and deletes it
