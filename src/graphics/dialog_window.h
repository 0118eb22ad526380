// The dialog forms drawn in the game window (text input, login, file dialogs, the highscore
// form): their layout, drawing, and the modal loop that feeds them the window's keys until they
// are answered. The forms themselves are in os/dialog/dialog_form.h.
#pragma once

#include <cstdint>

#include "os/dialog/dialog_form.h"
#include "os/window/window.h"

// Where the parts of a form are drawn, in screen pixels.
struct DialogFormRect {
  float x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  bool Contains(float x, float y) const { return x >= x1 && x < x2 && y >= y1 && y < y2; }
};
struct DialogFormLayout {
  DialogFormRect panel;
  float lineHeight = 0;
  float scale = 1;          // layout pixels per screen pixel (DialogFormScreen)
  float titleY = 0, promptY = 0;
  int promptRows = 0;       // prompt lines shown, from the form's promptFirst
  DialogFormRect prompt;    // where they are (a file dialog's filter line: click for the next)
  float noteY = 0;          // the note line, when the form has a note
  DialogFormRect fields[2];  // at most two fields (login)
  float fieldLabelY[2] = {};
  DialogFormRect list;
  int listRows = 0;
  float hintY = 0;
  DialogFormRect ok, cancel;  // empty when the form has no such button
  DialogFormRect actions[2];  // the buttons that act without closing, left of OK
};

// The screen a form is laid out on: the game's screen, or, when the form cannot fit on that with
// one line of its text (a tiny window), a larger one of the same shape that is drawn shrunk onto
// it, so that every part of the form, every button, shows at any size of the window.
struct DialogFormScreen {
  int32_t width = 0, height = 0;
  float scale = 1;  // its pixels per pixel of the game's screen (1, or more when shrunk)
};

// The height of a line of the form font: the line height the forms are laid out with.
float DialogWindow_LineHeight();
// Lays the form out on a screen of the given size with the form font's line height: the panel in
// the middle, at most 480 pixels wide, its parts from the top (title, prompt, fields, list, note,
// hint) and the buttons at its foot, right-aligned, in as many rows as they need (as wide as their
// labels in the form font when 72 pixels each do not fit; 72 without a device to measure with).
DialogFormLayout DialogWindow_Layout(const DialogForm& form, int32_t screenWidth, int32_t screenHeight,
                                     float lineHeight);
// The same on a fitted screen (DialogWindow_Fit), with its scale for clicks.
DialogFormLayout DialogWindow_LayoutOn(const DialogForm& form, const DialogFormScreen& screen, float lineHeight);
// Fits the form to the game's screen: chooses the screen it is laid out on and fits its prompt,
// note and hint there (DialogWindow_FitPrompt).
DialogFormScreen DialogWindow_Fit(DialogForm* form, int32_t screenWidth, int32_t screenHeight, float lineHeight);
// The characters the forms' text wrapping has measured since the start (tests: each character is
// measured about once, and only as far as the text is shown).
uint64_t DialogWindow_MeasuredCharacters();
// What a click at screen pixel (x, y) hits: an item, a field, a button (DialogFormTarget).
int32_t DialogWindow_HitTest(const DialogForm& form, const DialogFormLayout& layout, float x, float y);
// Draws the form with the form font (GR_Text_FormFont) over whatever the screen holds.
void DialogWindow_Draw(const DialogForm& form, const DialogFormLayout& layout);
// Wraps the form's prompt to the panel's width in the form font and sets how many of its lines
// fit on a screen of that size (the rest scroll); wraps the note and the hint too. The prompt's
// lines are found only as far as they are shown (dialog_form.h), so a form of any text opens at
// once; a stop request (Window_StopRequested) ends the finding.
void DialogWindow_FitPrompt(DialogForm* form, int32_t screenWidth, int32_t screenHeight, float lineHeight);

// Wraps the form's note (set by the last event) to the panel's width in the form font.
void DialogWindow_FitNote(DialogForm* form, int32_t screenWidth, int32_t screenHeight, float lineHeight);

// What the translation of a form's messages carries from one message to the next: the first
// half of a UTF-16 surrogate pair waiting for its second, and the Control keys held (bit 0 the
// left one, bit 1 the right one), which make A select all.
struct DialogFormTyping {
  uint16_t pendingHigh = 0;
  uint8_t control = 0;
};

// Turns one window message into a form event; false for messages the form does not take
// (those go on to the game window's procedure).
bool DialogWindow_Translate(const oswin::WindowMessage& message, const DialogForm& form,
                            const DialogFormLayout& layout, DialogFormTyping* typing, DialogFormEvent* out);

// Runs the form in the game window until it is answered. `nextMessage` gives the window's
// messages (the window back end's queue when null); `frames` > 0 bounds the loop (tests).
// Every frame of the form is drawn over the game's picture as it was when the form opened, and
// the game has that picture back when the form is down, shown in the window at once: no form
// leaves its pixels behind, on the screen texture or on the screen.
// Between its frames the loop sleeps without pumping the window, so every key, click and close
// reaches the form. Closing the window, or a stop signal, cancels the form; the close is then
// passed on so that the game ends.
DialogFormState DialogWindow_Run(DialogForm* form, bool (*nextMessage)(oswin::WindowMessage*), int32_t frames);

// The modeless form: one at a time, drawn at the end of every frame over the game's image; the
// game window's procedure offers it the window's messages first.
bool DialogWindow_OpenModeless(const DialogForm& form, DialogFormDone done, void* user);
void DialogWindow_CloseModeless(void* user);
bool DialogWindow_ModelessOpen();
// Whether the modeless form takes this message (keys and text always; clicks inside its panel).
// An answer calls the form's `done` before this returns. None of the keys typed into a form
// reaches the game: a key that went down into a form, modal or modeless, is the form's until it
// is released, also when it is released after the form has closed (the Enter that answered it);
// only a key the game saw go down (held when the form opened) is released to the game. The game
// window's procedure asks this first for every message, also while no form is open.
bool DialogWindow_ModelessTakes(const oswin::WindowMessage& message);
// Draws the modeless form, if one is open and no modal form runs, into the frame being ended,
// keeping the game's picture first (GR_D3D_Keep_Screen); true when it kept it: the frame's end
// puts it back once the frame is shown, so that the game's picture never holds the form.
bool DialogWindow_DrawModeless();

// The hooks handed to os/dialog (Dialog_SetWindowForms): ready while the device and a real
// window are up.
const DialogWindowForms* DialogWindow_Forms();
