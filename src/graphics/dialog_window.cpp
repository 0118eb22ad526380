// The dialog forms drawn in the game window (see dialog_window.h).
//
// A form runs while the game is inside its step (the frame is open): the loop closes the game's
// frame, then draws and presents frames of its own, the form over the game's last image, until
// the form is answered; the game's frame is opened again before the step goes on.
#include "graphics/dialog_window.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "base/thread.h"
#include "graphics/d3d_device.h"
#include "graphics/graphics_core.h"
#include "graphics/primitives_2d.h"
#include "graphics/text_draw.h"
#include "graphics/window_mapping.h"
#include "os/window/message_pump.h"

namespace {

constexpr float kPad = 8;
constexpr int kMaxListRows = 10;

// The rows the note takes: its wrapped lines, one when it was not wrapped (yet).
int NoteRows(const DialogForm& form) {
  if (form.note.empty()) return 0;
  return std::max(1, static_cast<int>(form.noteLines.size()));
}

uint32_t Rgb(uint32_t r, uint32_t g, uint32_t b) { return GR_Make_Colour_RGB(r, g, b); }

void Fill(const DialogFormRect& r, uint32_t colour) {
  GR_Draw_SetColour(colour);
  GR_Draw_Rectangle(r.x1, r.y1, r.x2, r.y2, false);
}

void Frame(const DialogFormRect& r, uint32_t colour) {
  GR_Draw_SetColour(colour);
  GR_Draw_Rectangle(r.x1, r.y1, r.x2, r.y2, true);
}

void Text(float x, float y, const std::string& text, uint32_t colour) {
  GR_Draw_SetColour(colour);
  GR_Text_Draw(x, y, text.c_str(), -1, -1);
}

// A mouse message's point (signed client pixels in lParam) on the screen the forms are laid out on.
void ClickPoint(const oswin::WindowMessage& m, float* x, float* y) {
  int32_t sx, sy;
  GR_Window_To_Surface(static_cast<int16_t>(m.lParam & 0xFFFF), static_cast<int16_t>((m.lParam >> 16) & 0xFFFF), &sx,
                       &sy);
  *x = static_cast<float>(sx);
  *y = static_cast<float>(sy);
}

// The window's message queue, when one is up.
bool QueueMessage(oswin::WindowMessage* out) {
  const oswin::WindowBackend* backend = oswin::Window_PumpBackend();
  return backend != nullptr && backend->PollMessage(out);
}

// The forms' texts are measured and drawn in the form font while one lives.
struct FormFontScope {
  FormFontScope() { GR_Text_UseFormFont(true); }
  ~FormFontScope() { GR_Text_UseFormFont(false); }
};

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

void DrawOneFrame(const DialogForm& form, const DialogFormLayout& layout, int32_t w, int32_t h) {
  GR_D3D_Begin_Frame();
  if (g_D3D.pScreenTexture == nullptr) GR_Draw_Clear(Rgb(32, 32, 32));
  GR_Set_Viewport(0, 0, w, h);
  GR_Set_View_Projection(0, 0, static_cast<float>(w), static_cast<float>(h), 0);
  DialogWindow_Draw(form, layout);
  GR_D3D_End_Frame();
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
  if (backend.SetClipboardText != nullptr) backend.SetClipboardText(form->prompt.c_str());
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
  uint16_t pendingHigh = 0;
};
Modeless g_modeless;

DialogFormLayout ModelessLayout() {
  int32_t w = 0, h = 0;
  GR_Get_Screen_Size(&w, &h);
  return DialogWindow_Layout(g_modeless.form, w, h, g_modeless.lineHeight);
}

}  // namespace

float DialogWindow_LineHeight() {
  FormFontScope formFont;
  return static_cast<float>(std::max(8, GR_Text_Height("Ag", -1, -1)));
}

DialogFormLayout DialogWindow_Layout(const DialogForm& form, int32_t screenWidth, int32_t screenHeight,
                                     float lineHeight) {
  DialogFormLayout l;
  l.lineHeight = lineHeight;
  float row = lineHeight + 6;
  float width = std::min(static_cast<float>(screenWidth) - 2 * kPad, 480.0f);
  width = std::max(width, 160.0f);
  l.listRows = std::min(static_cast<int>(form.items.size()), std::min(form.visibleRows, kMaxListRows));
  int promptLines = static_cast<int>(form.promptLines.size());
  int first = std::clamp(form.promptFirst, 0, std::max(0, promptLines - 1));
  l.promptRows = std::min(promptLines - first, std::max(1, form.promptRows));
  if (promptLines == 0) l.promptRows = 0;
  size_t fields = std::min<size_t>(form.fields.size(), 2);
  float height = kPad + row;                                  // title
  height += static_cast<float>(l.promptRows) * row;           // prompt
  height += static_cast<float>(fields) * 2 * row;             // label and box per field
  if (!form.items.empty()) height += static_cast<float>(l.listRows) * row + kPad;
  height += static_cast<float>(NoteRows(form)) * row;         // note
  height += row + row + kPad;                                 // hint, buttons
  l.panel.x1 = std::max(0.0f, (static_cast<float>(screenWidth) - width) / 2);
  l.panel.y1 = std::max(0.0f, (static_cast<float>(screenHeight) - height) / 2);
  l.panel.x2 = l.panel.x1 + width;
  l.panel.y2 = l.panel.y1 + height;
  float x1 = l.panel.x1 + kPad, x2 = l.panel.x2 - kPad;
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
  y += row;
  // Buttons from the right: Cancel, OK, then the action buttons.
  float bw = 72, right = x2;
  auto place = [&](DialogFormRect* rect) {
    *rect = {right - bw, y, right, y + row};
    right -= bw + kPad;
  };
  if (!form.cancelLabel.empty()) place(&l.cancel);
  if (!form.okLabel.empty()) place(&l.ok);
  for (size_t i = 0; i < std::min<size_t>(form.actions.size(), 2); ++i) place(&l.actions[i]);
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

// Breaks one line into pieces no wider than `width` pixels, at blanks where it can.
void WrapLine(const std::string& line, float width, std::vector<std::string>* out) {
  auto wide = [&](const std::string& t) { return static_cast<float>(GR_Text_Width(t.c_str(), -1, -1)) > width; };
  std::string rest = line;
  while (wide(rest)) {
    // The longest prefix that fits, by whole UTF-8 characters.
    size_t fit = 0;
    for (size_t at = 1; at <= rest.size(); ++at) {
      if (at < rest.size() && (static_cast<unsigned char>(rest[at]) & 0xC0) == 0x80) continue;
      if (wide(rest.substr(0, at))) break;
      fit = at;
    }
    if (fit == 0) fit = 1;
    size_t blank = rest.rfind(' ', fit);
    size_t cut = blank != std::string::npos && blank > 0 && fit < rest.size() ? blank : fit;
    out->push_back(rest.substr(0, cut));
    rest.erase(0, cut);
    if (!rest.empty() && rest[0] == ' ' && cut == blank) rest.erase(0, 1);
  }
  out->push_back(rest);
}

}  // namespace

void DialogWindow_FitNote(DialogForm* form, int32_t screenWidth, int32_t screenHeight, float lineHeight) {
  form->noteLines.clear();
  if (form->note.empty()) return;
  FormFontScope formFont;
  DialogFormLayout l = DialogWindow_Layout(*form, screenWidth, screenHeight, lineHeight);
  WrapLine(form->note, l.panel.x2 - l.panel.x1 - 2 * kPad, &form->noteLines);
}

void DialogWindow_FitPrompt(DialogForm* form, int32_t screenWidth, int32_t screenHeight, float lineHeight) {
  DialogForm_SetPrompt(form, form->prompt);
  DialogFormLayout l = DialogWindow_Layout(*form, screenWidth, screenHeight, lineHeight);
  float width = l.panel.x2 - l.panel.x1 - 2 * kPad;
  std::vector<std::string> wrapped;
  {
    FormFontScope formFont;
    for (const std::string& line : form->promptLines) WrapLine(line, width, &wrapped);
  }
  form->promptLines = std::move(wrapped);
  // As many prompt rows as leave the rest of the form on the screen; the rest scroll.
  float row = lineHeight + 6;
  form->promptRows = 1;
  l = DialogWindow_Layout(*form, screenWidth, screenHeight, lineHeight);
  float rest = (l.panel.y2 - l.panel.y1) - row;
  int fit = static_cast<int>((static_cast<float>(screenHeight) - rest) / row);
  form->promptRows = std::clamp(fit, 1, 24);
  if (form->promptLines.size() > static_cast<size_t>(form->promptRows) && form->hint.find("Up/Down") == std::string::npos)
    form->hint += "   Up/Down: scroll";
}

void DialogWindow_Draw(const DialogForm& form, const DialogFormLayout& l) {
  FormFontScope formFont;
  GR_Text_Set_HAlign(0);
  GR_Text_Set_VAlign(0);
  GR_Draw_SetAlpha(1);
  const uint32_t ink = Rgb(16, 16, 16), paper = Rgb(236, 236, 236), edge = Rgb(96, 96, 96);
  const uint32_t box = Rgb(255, 255, 255), chosen = Rgb(64, 112, 200), grey = Rgb(90, 90, 90);
  Fill(l.panel, paper);
  Frame(l.panel, edge);
  float x = l.panel.x1 + kPad;
  Text(x, l.titleY, form.title, ink);
  float row = l.lineHeight + 6;
  int first = std::clamp(form.promptFirst, 0, std::max(0, static_cast<int>(form.promptLines.size()) - 1));
  for (int i = 0; i < l.promptRows; ++i)
    Text(x, l.promptY + static_cast<float>(i) * row, form.promptLines[static_cast<size_t>(first + i)], ink);
  for (size_t i = 0; i < std::min<size_t>(form.fields.size(), 2); ++i) {
    const DialogFormField& f = form.fields[i];
    if (!f.label.empty()) Text(x, l.fieldLabelY[i], f.label, ink);
    Fill(l.fields[i], box);
    Frame(l.fields[i], static_cast<int>(i) == form.focus ? chosen : edge);
    std::string shown = DialogForm_Shown(f);
    if (static_cast<int>(i) == form.focus) shown += "_";
    Text(l.fields[i].x1 + 3, l.fields[i].y1 + 2, shown, ink);
  }
  if (l.listRows > 0) {
    Fill(l.list, box);
    Frame(l.list, edge);
    for (int r = 0; r < l.listRows; ++r) {
      int item = form.firstVisible + r;
      if (item >= static_cast<int>(form.items.size())) break;
      float y = l.list.y1 + static_cast<float>(r) * row;
      if (item == form.selected) Fill({l.list.x1 + 1, y, l.list.x2 - 1, y + row}, chosen);
      Text(l.list.x1 + 3, y + 2, form.items[static_cast<size_t>(item)], item == form.selected ? box : ink);
    }
  }
  if (form.noteLines.empty() && !form.note.empty()) Text(x, l.noteY, form.note, Rgb(176, 32, 32));
  for (size_t i = 0; i < form.noteLines.size(); ++i)
    Text(x, l.noteY + static_cast<float>(i) * row, form.noteLines[i], Rgb(176, 32, 32));
  Text(x, l.hintY, form.hint, grey);
  auto button = [&](const DialogFormRect& rect, const std::string& label) {
    if (label.empty()) return;
    Fill(rect, Rgb(210, 210, 210));
    Frame(rect, edge);
    Text(rect.x1 + 6, rect.y1 + 3, label, ink);
  };
  button(l.ok, form.okLabel);
  button(l.cancel, form.cancelLabel);
  for (size_t i = 0; i < std::min<size_t>(form.actions.size(), 2); ++i) button(l.actions[i], form.actions[i].label);
}

bool DialogWindow_Translate(const oswin::WindowMessage& m, const DialogForm& form, const DialogFormLayout& layout,
                            uint16_t* pendingHigh, DialogFormEvent* out) {
  using namespace oswin;
  switch (m.message) {
    case WM_CLOSE:
    case WM_QUIT:
      out->kind = DialogFormEvent::Close;
      return true;
    case WM_KEYDOWN: {
      static const struct {
        uint64_t vk;
        DialogFormKey key;
      } kKeys[] = {{VK_RETURN, kFormKeyEnter}, {VK_ESCAPE, kFormKeyEscape}, {VK_BACK, kFormKeyBackspace},
                   {VK_TAB, kFormKeyTab},      {VK_UP, kFormKeyUp},         {VK_DOWN, kFormKeyDown},
                   {VK_PRIOR, kFormKeyPageUp}, {VK_NEXT, kFormKeyPageDown}, {VK_LEFT, kFormKeyLeft},
                   {VK_RIGHT, kFormKeyRight}};
      for (const auto& k : kKeys)
        if (m.wParam == k.vk) {
          out->kind = DialogFormEvent::Key;
          out->code = k.key;
          return true;
        }
      return true;  // other keys are the form's too, and do nothing
    }
    case WM_KEYUP:
    case WM_SYSKEYDOWN:
    case WM_SYSKEYUP:
      return true;  // swallowed: the game does not see keys typed into the form
    case WM_CHAR: {
      uint32_t unit = static_cast<uint32_t>(m.wParam & 0xFFFF);
      if (unit >= 0xD800 && unit < 0xDC00) {
        *pendingHigh = static_cast<uint16_t>(unit);
        return true;
      }
      uint32_t code = unit;
      if (unit >= 0xDC00 && unit < 0xE000) {
        if (*pendingHigh == 0) return true;
        code = 0x10000 + ((static_cast<uint32_t>(*pendingHigh) - 0xD800) << 10) + (unit - 0xDC00);
      }
      *pendingHigh = 0;
      out->kind = DialogFormEvent::Char;
      out->code = code;
      return true;
    }
    case WM_LBUTTONDOWN: {
      float x, y;
      ClickPoint(m, &x, &y);
      out->kind = DialogFormEvent::Click;
      out->target = DialogWindow_HitTest(form, layout, x, y);
      return true;
    }
    case WM_MOUSEMOVE:
    case WM_LBUTTONUP:
    case WM_RBUTTONDOWN:
    case WM_RBUTTONUP:
    case WM_MBUTTONDOWN:
    case WM_MBUTTONUP:
    case WM_MOUSEWHEEL:
      return true;
    default:
      return false;
  }
}

DialogFormState DialogWindow_Run(DialogForm* form, bool (*nextMessage)(oswin::WindowMessage*), int32_t frames) {
  if (nextMessage == nullptr) nextMessage = QueueMessage;
  if (g_D3D.pDevice == nullptr) return DialogFormState::Cancel;
  SavedDrawState saved;
  bool inFrame = g_D3D.frameDepth != 0;
  if (inFrame) GR_D3D_End_Frame();  // the game's image so far stays on the screen texture
  int32_t w = 0, h = 0;
  GR_Get_Screen_Size(&w, &h);
  float lineHeight = DialogWindow_LineHeight();
  DialogWindow_FitPrompt(form, w, h, lineHeight);
  DialogFormState state = DialogFormState::Open;
  uint16_t pendingHigh = 0;
  bool closeRequested = false;
  for (int32_t frame = 0; state == DialogFormState::Open; ++frame) {
    DialogFormLayout layout = DialogWindow_Layout(*form, w, h, lineHeight);
    oswin::WindowMessage m;
    while (state == DialogFormState::Open && nextMessage(&m)) {
      DialogFormEvent event;
      if (!DialogWindow_Translate(m, *form, layout, &pendingHigh, &event)) {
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
      state = DialogForm_Handle(form, event);
      PerformAction(form);
      DialogWindow_FitNote(form, w, h, lineHeight);
      layout = DialogWindow_Layout(*form, w, h, lineHeight);
    }
    if (state == DialogFormState::Open && Window_StopRequested()) state = DialogFormState::Stopped;
    if (state != DialogFormState::Open) break;
    DrawOneFrame(*form, layout, w, h);
    if (frames > 0 && frame + 1 >= frames) break;
    // A plain sleep: the frame loop's wait would pump the window and hand the form's keys,
    // clicks and close to the game.
    Thread::Sleep(15);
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
  g_modeless.done = done;
  g_modeless.user = user;
  g_modeless.lineHeight = DialogWindow_LineHeight();
  int32_t w = 0, h = 0;
  GR_Get_Screen_Size(&w, &h);
  DialogWindow_FitPrompt(&g_modeless.form, w, h, g_modeless.lineHeight);
  return true;
}

void DialogWindow_CloseModeless(void* user) {
  if (g_modeless.open && g_modeless.user == user) g_modeless = Modeless{};
}

bool DialogWindow_ModelessOpen() { return g_modeless.open; }

bool DialogWindow_ModelessTakes(const oswin::WindowMessage& m) {
  using namespace oswin;
  if (!g_modeless.open) return false;
  // Closing the window and the mouse's moves stay the game's; clicks are the form's inside it.
  // Key releases reach the game too, so that a key held when the form opened is let go.
  if (m.message == WM_CLOSE || m.message == WM_QUIT || m.message == WM_MOUSEMOVE || m.message == WM_KEYUP ||
      m.message == WM_SYSKEYUP)
    return false;
  DialogFormLayout layout = ModelessLayout();
  bool mouse = m.message >= WM_LBUTTONDOWN && m.message <= WM_MOUSEWHEEL;
  if (mouse) {
    float x, y;
    ClickPoint(m, &x, &y);
    if (!layout.panel.Contains(x, y)) return false;
  }
  DialogFormEvent event;
  if (!DialogWindow_Translate(m, g_modeless.form, layout, &g_modeless.pendingHigh, &event)) return false;
  if (event.kind == DialogFormEvent::Key && event.code == 0) return true;
  DialogFormState state = DialogForm_Handle(&g_modeless.form, event);
  PerformAction(&g_modeless.form);
  int32_t w = 0, h = 0;
  GR_Get_Screen_Size(&w, &h);
  DialogWindow_FitNote(&g_modeless.form, w, h, g_modeless.lineHeight);
  if (state != DialogFormState::Open) {
    // The slot is free before the answer goes out, so that the answer may open the next form.
    Modeless answered = std::move(g_modeless);
    g_modeless = Modeless{};
    if (answered.done != nullptr) answered.done(state, answered.form, answered.user);
  }
  return true;
}

void DialogWindow_DrawModeless() {
  if (!g_modeless.open || g_D3D.pDevice == nullptr) return;
  SavedDrawState saved;
  int32_t w = 0, h = 0;
  GR_Get_Screen_Size(&w, &h);
  GR_Set_Viewport(0, 0, w, h);
  GR_Set_View_Projection(0, 0, static_cast<float>(w), static_cast<float>(h), 0);
  DialogWindow_Draw(g_modeless.form, ModelessLayout());
}

const DialogWindowForms* DialogWindow_Forms() { return &kForms; }
