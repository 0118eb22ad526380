// Modal dialogs of the player: the message box (OK) and the error form (Abort / Ignore).
// One interface with two back ends: SDL message boxes when a real display is up, and a headless
// back end that logs the text on the debug console and answers at once, never blocking.
#pragma once

enum class DialogAnswer { Ok, Abort, Ignore };

// The operations a back end fills in. Texts are UTF-8.
struct DialogBackend {
  const char* name;
  // Modal, top-most message box with one OK button. Answers Ok.
  DialogAnswer (*MessageBox)(const char* text, const char* title);
  // The error form: shows the error text; Abort always, Ignore only when `ignoreAllowed`.
  DialogAnswer (*ErrorForm)(const char* text, const char* title, bool ignoreAllowed);
};

// Back ends (each in its own folder).
const DialogBackend* Dialog_DummyBackend();
const DialogBackend* Dialog_SDL2Backend();

// The back end in use: the one forced by Dialog_SetBackend, else SDL2 when SDL video is
// initialised with a real driver (not "offscreen" or "dummy"), else the headless one.
const DialogBackend* Dialog_CurrentBackend();
// Forces a back end (tests, tools); null returns to the automatic choice.
void Dialog_SetBackend(const DialogBackend* backend);

// Front doors used by the rest of the player. Null texts are shown as empty.
DialogAnswer Dialog_MessageBox(const char* text, const char* title);
DialogAnswer Dialog_ErrorForm(const char* text, const char* title, bool ignoreAllowed);
