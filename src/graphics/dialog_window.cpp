// The dialog forms drawn in the game window (see dialog_window.h).
//
// A form runs while the game is inside its step (the frame is open): the loop closes the game's
// frame, then draws and presents frames of its own, the form over the game's last image, until
// the form is answered; the game's frame is opened again before the step goes on.
#include "graphics/dialog_window.h"

#include "graphics/dialog_window_parts.h"

#include <algorithm>
#include <bitset>
#include <cmath>
#include <cstring>
#include <string>

#include "base/thread.h"
#include "base/utf8_codec.h"
#include "graphics/d3d_device.h"
#include "graphics/font.h"
#include "graphics/graphics_core.h"
#include "graphics/primitives_2d.h"
#include "graphics/text_draw.h"
#include "graphics/window_mapping.h"
#include "os/window/message_pump.h"

using namespace dialog_window_parts;

namespace {

constexpr int kMaxListRows = 10;
// The panel is at least this wide; a screen narrower than the panel and its margins is drawn on
// as a larger one, shrunk into it (DialogWindow_Fit).
constexpr float kMinPanelWidth = 160;
constexpr float kMaxPanelWidth = 480;
// Buttons: 72 pixels wide, 8 apart, when a row holds them so; else as wide as their labels and 6
// apart, in as many rows as they need (4 pixels between the rows).
constexpr float kButtonWidth = 72, kButtonGap = 8, kTightGap = 6, kButtonRowGap = 4;

// The characters the forms have measured (tests: the wrapping measures each about once).
uint64_t g_measured = 0;

// The advance of a character in the form font, as the text drawing measures it.
int32_t FormAdvance(uint32_t code) {
  ++g_measured;
  return GR_Text_FormFont()->GlyphShift(code > 0xFFFF ? 0xFFFD : static_cast<uint16_t>(code));
}

}  // namespace

namespace dialog_window_parts {

// The width of a button's label in the form font; 0 (not measured: the button keeps its fixed
// width) without a device to make the font with.
float LabelWidth(const std::string& label) {
  if (label.empty() || g_D3D.pDevice == nullptr) return 0;
  const CFontQX* font = GR_Text_FormFont();
  int64_t width = 0;
  for (const char* p = label.c_str(); *p != 0;) {
    uint32_t code = UTF8_DecodeChar(&p);
    width += font->GlyphShift(code > 0xFFFF ? 0xFFFD : static_cast<uint16_t>(code));
  }
  return static_cast<float>(width);
}

DialogFormMeasure FormMeasure(float width) {
  DialogFormMeasure m;
  m.advance = FormAdvance;
  m.width = width;
  m.stop = Window_StopRequested;  // a stop signal or the close button ends the form's layout too
  return m;
}

uint32_t Rgb(uint32_t r, uint32_t g, uint32_t b) { return GR_Make_Colour_RGB(r, g, b); }

// A mouse message's point (signed client pixels in lParam) on the screen the forms are laid out on.
void ClickPoint(const oswin::WindowMessage& m, float* x, float* y) {
  int32_t sx, sy;
  GR_Window_To_Surface(static_cast<int16_t>(m.lParam & 0xFFFF), static_cast<int16_t>((m.lParam >> 16) & 0xFFFF), &sx,
                       &sy);
  *x = static_cast<float>(sx);
  *y = static_cast<float>(sy);
}

}  // namespace dialog_window_parts

namespace {

// The lines of a short text (a note, the hint) wrapped to `width` in the form font.
void WrapText(const std::string& text, float width, std::vector<std::string>* out) {
  out->clear();
  if (text.empty()) return;
  DialogFormMeasure measure = FormMeasure(width);
  for (size_t at = 0; at != std::string::npos;) out->push_back(DialogForm_NextLine(text, &at, measure));
}

// The rows the note takes: its wrapped lines, one when it was not wrapped (yet).
int NoteRows(const DialogForm& form) {
  if (form.note.empty()) return 0;
  return std::max(1, static_cast<int>(form.noteLines.size()));
}

// The keys that went down into a form and are not released yet: their releases are the forms'
// too, also after the form has closed, since the game never saw them go down.
std::bitset<256> g_formKeys;

bool IsKeyDown(const oswin::WindowMessage& m) {
  return m.message == oswin::WM_KEYDOWN || m.message == oswin::WM_SYSKEYDOWN;
}
bool IsKeyUp(const oswin::WindowMessage& m) { return m.message == oswin::WM_KEYUP || m.message == oswin::WM_SYSKEYUP; }

// Notes a key message a form takes: a key going down is the form's until released (an
// auto-repeat of a key held since before the form opened stays the game's). For a release, tells
// whether the key was the form's.
bool NoteFormKey(const oswin::WindowMessage& m) {
  if (m.wParam >= g_formKeys.size()) return false;
  if (IsKeyDown(m) && (m.lParam & oswin::KEY_PREVIOUS_DOWN) == 0) g_formKeys.set(m.wParam);
  if (!IsKeyUp(m)) return false;
  bool formKey = g_formKeys.test(m.wParam);
  g_formKeys.reset(m.wParam);
  return formKey;
}

// The window's message queue, when one is up.
bool QueueMessage(oswin::WindowMessage* out) {
  const oswin::WindowBackend* backend = oswin::Window_PumpBackend();
  return backend != nullptr && backend->PollMessage(out);
}

// Draw state the form changes, put back when it closes.
struct SavedDrawState {
  uint32_t colour;
  float alpha;
  int32_t font, halign, valign;
  int32_t vx, vy, vw, vh;
  float px, py, pw, ph, pangle;
  SavedDrawState() {
    colour = GR_Draw_GetColour();
    alpha = GR_Draw_GetAlpha();
    font = GR_Text_Get_Font();
    halign = GR_Text_Get_HAlign();
    valign = GR_Text_Get_VAlign();
    GR_Get_Viewport(&vx, &vy, &vw, &vh);
    GR_Get_View_Projection(&px, &py, &pw, &ph, &pangle);
  }
  ~SavedDrawState() {
    GR_Draw_SetColour(colour);
    GR_Draw_SetAlpha(alpha);
    GR_Text_Set_Font(font);
    GR_Text_Set_HAlign(halign);
    GR_Text_Set_VAlign(valign);
    GR_Set_Viewport(vx, vy, vw, vh);
    GR_Set_View_Projection(px, py, pw, ph, pangle);
  }
};

// The form is drawn over the whole game screen, laid out on the fitted screen.
void UseFormScreen(int32_t w, int32_t h, const DialogFormScreen& screen) {
  GR_Set_Viewport(0, 0, w, h);
  GR_Set_View_Projection(0, 0, static_cast<float>(screen.width), static_cast<float>(screen.height), 0);
}

// The modal forms running (one opened over another counts twice). The first keeps the game's
// picture (GR_D3D_Keep_Screen); the modeless form waits, not drawn, until they are down.
int g_modalForms = 0;

void DrawOneFrame(const DialogForm& form, const DialogFormLayout& layout, int32_t w, int32_t h,
                  const DialogFormScreen& screen) {
  GR_D3D_Begin_Frame();
  // Each frame starts from the game's picture: what the form showed before (its text before
  // Clear, a form before it) is gone.
  if (g_D3D.pScreenTexture == nullptr) GR_Draw_Clear(Rgb(32, 32, 32));
  GR_D3D_Put_Screen();
  UseFormScreen(w, h, screen);
  DialogWindow_Draw(form, layout);
  // The screen texture still holds the last game frame with its frame-rate line: the overlay is
  // not drawn again over it each frame.
  GR_D3D_End_Frame(false);
  GR_D3D_Present();
}

// Does what an action button pressed by the last event asks of the window: Copy puts the form's
// text on the clipboard (Clear was done by the form itself).
void PerformAction(DialogForm* form) {
  int index = form->actionPressed;
  form->actionPressed = -1;
  if (index < 0 || index >= static_cast<int>(form->actions.size())) return;
  if (form->actions[static_cast<size_t>(index)].action != DialogFormAction::Copy) return;
  const oswin::WindowBackend& backend = oswin::Window_Backend();
  if (backend.SetClipboardText != nullptr) backend.SetClipboardText(DialogForm_Prompt(*form).data());
}

bool Ready() {
  if (g_D3D.pDevice == nullptr) return false;
  const oswin::WindowBackend& backend = oswin::Window_Backend();
  return backend.HasWindow() && std::strcmp(backend.name, "dummy") != 0;
}

DialogFormState RunFromQueue(DialogForm* form) { return DialogWindow_Run(form, nullptr, 0); }

const DialogWindowForms kForms = {Ready, RunFromQueue, DialogWindow_OpenModeless, DialogWindow_CloseModeless};


struct Modeless {
  bool open = false;
  DialogForm form;
  DialogFormDone done = nullptr;
  void* user = nullptr;
  float lineHeight = 12;
  DialogFormTyping typing;
  int32_t screenWidth = -1, screenHeight = -1;  // the game's screen the form was fitted to
  DialogFormScreen screen;
};
Modeless g_modeless;

// The modeless form is down; the picture kept for it goes unless a modal form holds it.
void ModelessDown() {
  g_modeless = Modeless{};
  if (g_modalForms == 0) GR_D3D_Drop_Screen();
}

// The modeless form's layout, fitted again when the game's screen changed size.
DialogFormLayout ModelessLayout() {
  int32_t w = 0, h = 0;
  GR_Get_Screen_Size(&w, &h);
  if (w != g_modeless.screenWidth || h != g_modeless.screenHeight) {
    g_modeless.screen = DialogWindow_Fit(&g_modeless.form, w, h, g_modeless.lineHeight);
    g_modeless.screenWidth = w;
    g_modeless.screenHeight = h;
  }
  return DialogWindow_LayoutOn(g_modeless.form, g_modeless.screen, g_modeless.lineHeight);
}

}  // namespace

float DialogWindow_LineHeight() {
  FormFontScope formFont;
  return static_cast<float>(std::max(8, GR_Text_Height("Ag", -1, -1)));
}

uint64_t DialogWindow_MeasuredCharacters() { return g_measured; }

namespace {

// A button's place in the row, left to right: the actions (the second first), OK, Cancel.
struct ButtonSlot {
  DialogFormRect* rect;
  float full, tight;  // its width with room to spare, and as narrow as its label allows
};

// Places the buttons in rows at the foot of the panel, right-aligned between x1 and x2, from `y`
// down; gives the height they take.
float PlaceButtons(const DialogForm& form, DialogFormLayout* l, float x1, float x2, float y, float row) {
  std::vector<ButtonSlot> slots;
  auto add = [&](DialogFormRect* rect, const std::string& label) {
    if (label.empty()) return;
    float measured = LabelWidth(label);
    bool known = measured > 0;
    // Whole pixels, so that the edges of every button are sharp.
    float tight = std::ceil(measured) + 2 * kLabelPad;
    slots.push_back({rect, known ? std::max(kButtonWidth, tight + 4) : kButtonWidth, known ? tight : kButtonWidth});
  };
  size_t actions = std::min<size_t>(form.actions.size(), 2);
  for (size_t i = actions; i-- > 0;) add(&l->actions[i], form.actions[i].label);
  add(&l->ok, form.okLabel);
  add(&l->cancel, form.cancelLabel);
  if (slots.empty()) return 0;
  const float room = x2 - x1;
  auto across = [&](bool full, float gap, size_t from, size_t to) {
    float sum = 0;
    for (size_t i = from; i < to; ++i) sum += (full ? slots[i].full : slots[i].tight) + (i > from ? gap : 0);
    return sum;
  };
  bool full = across(true, kButtonGap, 0, slots.size()) <= room;
  float gap = full ? kButtonGap : kTightGap;
  // The rows, filled from the right: the last row holds OK and Cancel and what fits beside them.
  std::vector<std::pair<size_t, size_t>> rows;
  for (size_t to = slots.size(); to > 0;) {
    size_t from = to - 1;
    while (from > 0 && across(full, gap, from - 1, to) <= room) --from;
    rows.insert(rows.begin(), {from, to});
    to = from;
  }
  for (size_t r = 0; r < rows.size(); ++r) {
    float right = x2, top = y + static_cast<float>(r) * (row + kButtonRowGap);
    for (size_t i = rows[r].second; i-- > rows[r].first;) {
      float w = std::min(full ? slots[i].full : slots[i].tight, room);
      *slots[i].rect = {right - w, top, right, top + row};
      right -= w + gap;
    }
  }
  return static_cast<float>(rows.size()) * row + static_cast<float>(rows.size() - 1) * kButtonRowGap;
}

// The rows the hint takes: its wrapped lines, one when it was not wrapped (yet) or is empty.
int HintRows(const DialogForm& form) { return std::max(1, static_cast<int>(form.hintLines.size())); }

}  // namespace

DialogFormLayout DialogWindow_Layout(const DialogForm& form, int32_t screenWidth, int32_t screenHeight,
                                     float lineHeight) {
  DialogFormLayout l;
  l.lineHeight = lineHeight;
  const float row = lineHeight + 6;
  float width = std::floor(std::min(static_cast<float>(screenWidth) - 2 * kPad, kMaxPanelWidth));
  width = std::max(width, kMinPanelWidth);
  l.listRows = std::min(static_cast<int>(form.items.size()), std::min(form.visibleRows, kMaxListRows));
  l.promptRows = DialogForm_PromptRowsShown(form);
  l.panel.x1 = std::max(0.0f, std::floor((static_cast<float>(screenWidth) - width) / 2));
  l.panel.x2 = l.panel.x1 + width;
  const float x1 = l.panel.x1 + kPad, x2 = l.panel.x2 - kPad;
  // The buttons first, at the panel's top, to know the rows they take; moved down below.
  float buttons = PlaceButtons(form, &l, x1, x2, 0, row);
  size_t fields = std::min<size_t>(form.fields.size(), 2);
  float height = kPad + row;                                  // title
  height += static_cast<float>(l.promptRows) * row;           // prompt
  height += static_cast<float>(fields) * 2 * row;             // label and box per field
  if (!form.items.empty()) height += static_cast<float>(l.listRows) * row + kPad;
  height += static_cast<float>(NoteRows(form)) * row;         // note
  height += static_cast<float>(HintRows(form)) * row;         // hint
  height += buttons + kPad;                                   // buttons
  l.panel.y1 = std::max(0.0f, std::floor((static_cast<float>(screenHeight) - height) / 2));
  l.panel.y2 = l.panel.y1 + height;
  float y = l.panel.y1 + kPad;
  l.titleY = y;
  y += row;
  if (l.promptRows > 0) {
    l.promptY = y;
    l.prompt = {x1, y, x2, y + static_cast<float>(l.promptRows) * row};
    y = l.prompt.y2;
  }
  // The highscore form shows its table before the name field; the others the fields first.
  auto placeList = [&] {
    if (form.items.empty()) return;
    l.list = {x1, y, x2, y + static_cast<float>(l.listRows) * row};
    y = l.list.y2 + kPad;
  };
  if (form.kind == DialogFormKind::Highscore) placeList();
  for (size_t i = 0; i < fields; ++i) {
    l.fieldLabelY[i] = y;
    y += row;
    l.fields[i] = {x1, y, x2, y + row - 2};
    y += row;
  }
  if (form.kind != DialogFormKind::Highscore) placeList();
  if (!form.note.empty()) {
    l.noteY = y;
    y += static_cast<float>(NoteRows(form)) * row;
  }
  l.hintY = y;
  y += static_cast<float>(HintRows(form)) * row;
  for (DialogFormRect* r : {&l.ok, &l.cancel, &l.actions[0], &l.actions[1]})
    if (r->x2 > r->x1) r->y1 += y, r->y2 += y;
  return l;
}

DialogFormLayout DialogWindow_LayoutOn(const DialogForm& form, const DialogFormScreen& screen, float lineHeight) {
  DialogFormLayout l = DialogWindow_Layout(form, screen.width, screen.height, lineHeight);
  l.scale = screen.scale;
  return l;
}

int32_t DialogWindow_HitTest(const DialogForm& form, const DialogFormLayout& l, float x, float y) {
  if (l.ok.Contains(x, y)) return kFormHitOk;
  if (l.cancel.Contains(x, y)) return kFormHitCancel;
  for (size_t i = 0; i < std::min<size_t>(form.actions.size(), 2); ++i)
    if (l.actions[i].Contains(x, y)) return kFormHitAction - static_cast<int32_t>(i);
  for (size_t i = 0; i < std::min<size_t>(form.fields.size(), 2); ++i)
    if (l.fields[i].Contains(x, y)) return kFormHitField - static_cast<int32_t>(i);
  if (l.listRows > 0 && l.list.Contains(x, y)) {
    int row = static_cast<int>((y - l.list.y1) / (l.lineHeight + 6));
    int item = form.firstVisible + row;
    if (row >= 0 && row < l.listRows && item < static_cast<int>(form.items.size())) return item;
  }
  if (form.kind == DialogFormKind::File && l.prompt.Contains(x, y)) return kFormHitFilter;
  return kFormHitNothing;
}

namespace {

float PanelTextWidth(const DialogForm& form, int32_t screenWidth, int32_t screenHeight, float lineHeight) {
  DialogFormLayout l = DialogWindow_Layout(form, screenWidth, screenHeight, lineHeight);
  return l.panel.x2 - l.panel.x1 - 2 * kPad;
}

// How many prompt lines fit on the screen with the rest of the form (one at least).
int PromptRowsThatFit(DialogForm* form, int32_t screenWidth, int32_t screenHeight, float lineHeight) {
  form->promptRows = 1;
  DialogFormLayout l = DialogWindow_Layout(*form, screenWidth, screenHeight, lineHeight);
  const float row = lineHeight + 6;
  float rest = (l.panel.y2 - l.panel.y1) - static_cast<float>(l.promptRows) * row;
  return std::max(1, static_cast<int>(std::floor((static_cast<float>(screenHeight) - rest) / row)));
}

}  // namespace

void DialogWindow_FitNote(DialogForm* form, int32_t screenWidth, int32_t screenHeight, float lineHeight) {
  form->noteLines.clear();
  if (form->note.empty()) return;
  WrapText(form->note, PanelTextWidth(*form, screenWidth, screenHeight, lineHeight), &form->noteLines);
}

void DialogWindow_FitPrompt(DialogForm* form, int32_t screenWidth, int32_t screenHeight, float lineHeight) {
  float width = PanelTextWidth(*form, screenWidth, screenHeight, lineHeight);
  DialogForm_MeasurePrompt(form, FormMeasure(width));
  DialogWindow_FitNote(form, screenWidth, screenHeight, lineHeight);
  WrapText(form->hint, width, &form->hintLines);
  // As many prompt rows as leave the rest of the form on the screen; the rest scroll.
  int rows = PromptRowsThatFit(form, screenWidth, screenHeight, lineHeight);
  if (DialogForm_FindPromptLines(form, static_cast<size_t>(rows) + 1) > static_cast<size_t>(rows) &&
      form->hint.find("Up/Down") == std::string::npos) {
    form->hint += "   Up/Down: scroll";
    WrapText(form->hint, width, &form->hintLines);
    rows = PromptRowsThatFit(form, screenWidth, screenHeight, lineHeight);
  }
  form->promptRows = rows;
  DialogForm_FindPromptLines(form, static_cast<size_t>(rows));
}

DialogFormScreen DialogWindow_Fit(DialogForm* form, int32_t screenWidth, int32_t screenHeight, float lineHeight) {
  const float w = static_cast<float>(std::max(1, screenWidth)), h = static_cast<float>(std::max(1, screenHeight));
  DialogFormScreen screen;
  screen.scale = std::max(1.0f, (kMinPanelWidth + 2 * kPad) / w);
  // A screen too low for the form with one line of its text is made higher (and as much wider);
  // the form is then narrower against it and never higher, so a second fit holds.
  for (int pass = 0; pass < 3; ++pass) {
    screen.width = static_cast<int32_t>(std::ceil(w * screen.scale));
    screen.height = static_cast<int32_t>(std::ceil(h * screen.scale));
    DialogWindow_FitPrompt(form, screen.width, screen.height, lineHeight);
    DialogFormLayout l = DialogWindow_Layout(*form, screen.width, screen.height, lineHeight);
    float needed = l.panel.y2 - l.panel.y1;
    if (needed <= static_cast<float>(screen.height)) break;
    screen.scale = needed / h;
  }
  screen.scale = static_cast<float>(screen.width) / w;
  return screen;
}

DialogFormState DialogWindow_Run(DialogForm* form, bool (*nextMessage)(oswin::WindowMessage*), int32_t frames) {
  if (nextMessage == nullptr) nextMessage = QueueMessage;
  if (g_D3D.pDevice == nullptr) return DialogFormState::Cancel;
  SavedDrawState saved;
  bool inFrame = g_D3D.frameDepth != 0;
  // The game's image so far stays on the screen texture; with the frame-rate line of the frame
  // before, drawn into it then, and not again over that one.
  if (inFrame) GR_D3D_End_Frame(false);
  // That image, with no form on it, is what every frame of the form is drawn over; a form opened
  // over this one starts from it too.
  if (g_modalForms++ == 0) GR_D3D_Keep_Screen();
  int32_t w = 0, h = 0;
  GR_Get_Screen_Size(&w, &h);
  float lineHeight = DialogWindow_LineHeight();
  DialogFormScreen screen = DialogWindow_Fit(form, w, h, lineHeight);
  DialogFormState state = DialogFormState::Open;
  DialogFormTyping typing;
  bool closeRequested = false;
  for (int32_t frame = 0; state == DialogFormState::Open; ++frame) {
    DialogFormLayout layout = DialogWindow_LayoutOn(*form, screen, lineHeight);
    oswin::WindowMessage m;
    while (state == DialogFormState::Open && nextMessage(&m)) {
      DialogFormEvent event;
      NoteFormKey(m);
      if (!DialogWindow_Translate(m, *form, layout, &typing, &event)) {
        Window_Dispatch(m);  // sizes, focus and the like still reach the game window
        continue;
      }
      if (m.message == oswin::WM_QUIT || m.message == oswin::WM_CLOSE) {
        // The window's close button (or the request to end the process) cancels the form and
        // ends the game once the form is down.
        closeRequested = true;
        if (m.message == oswin::WM_CLOSE) Window_NoteCloseRequest();
        state = DialogFormState::Stopped;
        break;
      }
      if (event.kind == DialogFormEvent::Key && event.code == 0) continue;
      std::string note = form->note;
      state = DialogForm_Handle(form, event);
      PerformAction(form);
      // A new note (a file dialog's "not found") makes the form taller: it is fitted again.
      if (form->note != note) screen = DialogWindow_Fit(form, w, h, lineHeight);
      layout = DialogWindow_LayoutOn(*form, screen, lineHeight);
    }
    if (state == DialogFormState::Open && Window_StopRequested()) state = DialogFormState::Stopped;
    if (state != DialogFormState::Open) break;
    DrawOneFrame(*form, layout, w, h, screen);
    if (frames > 0 && frame + 1 >= frames) break;
    // A plain sleep: the frame loop's wait would pump the window and hand the form's keys,
    // clicks and close to the game.
    Thread::Sleep(15);
  }
  // The form is down: the game has its picture back, to draw on (a form left open by the frame
  // bound of a test stays on the screen).
  if (--g_modalForms == 0) {
    if (state != DialogFormState::Open) {
      GR_D3D_Put_Screen();
      // And shown at once: no frame of the game may come soon (a question of the debug window
      // while the game is paused) to take the form off the window.
      GR_D3D_Repaint();
    }
    if (!g_modeless.open) GR_D3D_Drop_Screen();
  }
  // The request to end the game that closed the form is passed on to the game's own pump.
  if (closeRequested) PostQuit();
  if (inFrame) GR_D3D_Begin_Frame();
  return state;
}

bool DialogWindow_OpenModeless(const DialogForm& form, DialogFormDone done, void* user) {
  if (g_modeless.open) return false;
  g_modeless = Modeless{};
  g_modeless.open = true;
  g_modeless.form = form;
  DialogForm_KeepPrompt(&g_modeless.form);  // the form outlives its caller's text
  g_modeless.done = done;
  g_modeless.user = user;
  g_modeless.lineHeight = DialogWindow_LineHeight();
  ModelessLayout();  // fits the form to the game's screen
  return true;
}

void DialogWindow_CloseModeless(void* user) {
  if (g_modeless.open && g_modeless.user == user) ModelessDown();
}

bool DialogWindow_ModelessOpen() { return g_modeless.open; }

bool DialogWindow_ModelessTakes(const oswin::WindowMessage& m) {
  using namespace oswin;
  if (!g_modeless.open) {
    if (IsKeyDown(m) && m.wParam < g_formKeys.size()) {
      // A key still held from a form auto-repeats into it; pressed anew it is the game's again.
      if ((m.lParam & KEY_PREVIOUS_DOWN) != 0 && g_formKeys.test(m.wParam)) return true;
      g_formKeys.reset(m.wParam);
    }
    return IsKeyUp(m) && NoteFormKey(m);
  }
  // Closing the window and the mouse's moves stay the game's; clicks are the form's inside it.
  if (m.message == WM_CLOSE || m.message == WM_QUIT || m.message == WM_MOUSEMOVE) return false;
  DialogFormLayout layout = ModelessLayout();
  bool mouse = m.message >= WM_LBUTTONDOWN && m.message <= WM_MOUSEWHEEL;
  if (mouse) {
    float x, y;
    ClickPoint(m, &x, &y);
    if (!layout.panel.Contains(x * layout.scale, y * layout.scale)) return false;
  }
  DialogFormEvent event;
  bool formKey = NoteFormKey(m);
  if (!DialogWindow_Translate(m, g_modeless.form, layout, &g_modeless.typing, &event)) return false;
  // A key held since before the form opened is released to the game, which saw it go down.
  if (IsKeyUp(m)) return formKey;
  if (event.kind == DialogFormEvent::Key && event.code == 0) return true;
  std::string note = g_modeless.form.note;
  DialogFormState state = DialogForm_Handle(&g_modeless.form, event);
  PerformAction(&g_modeless.form);
  if (g_modeless.form.note != note) g_modeless.screenWidth = -1;  // fitted again when next laid out
  if (state != DialogFormState::Open) {
    // The slot is free before the answer goes out, so that the answer may open the next form.
    Modeless answered = std::move(g_modeless);
    ModelessDown();
    if (answered.done != nullptr) answered.done(state, answered.form, answered.user);
  }
  return true;
}

bool DialogWindow_DrawModeless() {
  if (!g_modeless.open || g_D3D.pDevice == nullptr || g_modalForms > 0) return false;
  // The game's picture, to be put back once the frame is shown.
  const bool kept = GR_D3D_Keep_Screen();
  SavedDrawState saved;
  DialogFormLayout layout = ModelessLayout();
  int32_t w = 0, h = 0;
  GR_Get_Screen_Size(&w, &h);
  UseFormScreen(w, h, g_modeless.screen);
  DialogWindow_Draw(g_modeless.form, layout);
  return kept;
}

const DialogWindowForms* DialogWindow_Forms() { return &kForms; }
