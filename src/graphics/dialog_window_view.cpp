// What a dialog form in the game window shows and the window messages it takes: the panel, its
// texts, fields, list and buttons drawn at the places its layout gives, and the keys, typing and
// clicks turned into the form's events.
#include <algorithm>
#include <cmath>
#include <string>

#include "graphics/dialog_window.h"
#include "graphics/dialog_window_parts.h"
#include "graphics/graphics_core.h"
#include "graphics/primitives_2d.h"
#include "graphics/text_draw.h"

using namespace dialog_window_parts;

namespace {

// Takes its corners straight from the layout rectangle. It leaves the draw colour set, which is
// why each helper here sets its own colour first and none relies on the previous call.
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

}  // namespace

// Draws back to front, each part over the panel filled first, at the places the layout gives, so
// the layout must have been made for this same form. The form font is switched off again on return
// by its scope object; the colour, alignments and alpha keep the values set here.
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
  const float textWidth = l.panel.x2 - l.panel.x1 - 2 * kPad;
  // The title's first line that fits: a long one does not run past the panel.
  size_t titleAt = 0;
  Text(x, l.titleY, DialogForm_NextLine(form.title, &titleAt, FormMeasure(textWidth)), ink);
  // The pitch shared by prompt, list, note and hint lines: a line height of 16 gives rows of 22
  // pixels.
  float row = l.lineHeight + 6;
  // The inner max keeps the upper bound at 0 when there are no prompt lines, since std::clamp
  // needs a range that is not reversed. A scroll position past the end falls back to the last
  // line.
  int first = std::clamp(form.promptFirst, 0, std::max(0, static_cast<int>(form.promptLines.size()) - 1));
  for (int i = 0; i < l.promptRows && static_cast<size_t>(first + i) < form.promptLines.size(); ++i)
    Text(x, l.promptY + static_cast<float>(i) * row, form.promptLines[static_cast<size_t>(first + i)], ink);
  // The layout has room for two fields, so a third would index past its arrays.
  for (size_t i = 0; i < std::min<size_t>(form.fields.size(), 2); ++i) {
    const DialogFormField& f = form.fields[i];
    if (!f.label.empty()) Text(x, l.fieldLabelY[i], f.label, ink);
    Fill(l.fields[i], box);
    Frame(l.fields[i], static_cast<int>(i) == form.focus ? chosen : edge);
    std::string shown = DialogForm_Shown(f);
    const float textX = l.fields[i].x1 + 3, textY = l.fields[i].y1 + 2;
    bool focused = static_cast<int>(i) == form.focus;
    // An empty selected field takes the other branch and shows only its caret.
    if (focused && f.selected && !shown.empty()) {
      // The selected text in the selection's colours, the caret behind it.
      float width = LabelWidth(shown);
      // The highlight stops 2 pixels inside the box. In a field from x 100 to 300 the text starts
      // at 103, so a 250 pixel text would end at 354 and the highlight is cut at 298.
      Fill({textX - 1, l.fields[i].y1 + 2, std::min(textX + width + 1, l.fields[i].x2 - 2), l.fields[i].y2 - 2}, chosen);
      Text(textX, textY, shown, box);
      Text(textX + width + 1, textY, "_", ink);
    } else {
      if (focused) shown += "_";
      Text(textX, textY, shown, ink);
    }
  }
  if (l.listRows > 0) {
    Fill(l.list, box);
    Frame(l.list, edge);
    for (int r = 0; r < l.listRows; ++r) {
      int item = form.firstVisible + r;
      // A list shorter than its box leaves the remaining rows blank.
      if (item >= static_cast<int>(form.items.size())) break;
      float y = l.list.y1 + static_cast<float>(r) * row;
      if (item == form.selected) Fill({l.list.x1 + 1, y, l.list.x2 - 1, y + row}, chosen);
      Text(l.list.x1 + 3, y + 2, form.items[static_cast<size_t>(item)], item == form.selected ? box : ink);
    }
  }
  // A note that has not been wrapped yet is drawn as a single line; once wrapped, its lines are
  // drawn instead. The hint below works the same way.
  if (form.noteLines.empty() && !form.note.empty()) Text(x, l.noteY, form.note, Rgb(176, 32, 32));
  for (size_t i = 0; i < form.noteLines.size(); ++i)
    Text(x, l.noteY + static_cast<float>(i) * row, form.noteLines[i], Rgb(176, 32, 32));
  if (form.hintLines.empty()) Text(x, l.hintY, form.hint, grey);
  for (size_t i = 0; i < form.hintLines.size(); ++i)
    Text(x, l.hintY + static_cast<float>(i) * row, form.hintLines[i], grey);
  auto button = [&](const DialogFormRect& rect, const std::string& label) {
    if (label.empty()) return;
    float labelWidth = LabelWidth(label);
    Fill(rect, Rgb(210, 210, 210));
    Frame(rect, edge);
    // The label in the middle (at the left when it was not measured).
    float inside = labelWidth > 0 ? std::max(kLabelPad, (rect.x2 - rect.x1 - labelWidth) / 2) : kLabelPad;
    // Rounding down starts the label on a whole pixel: a 41 pixel label in a 72 pixel button at x
    // 100 would start at 115.5 and is drawn at 115.
    Text(std::floor(rect.x1 + inside), rect.y1 + 3, label, ink);
  };
  button(l.ok, form.okLabel);
  button(l.cancel, form.cancelLabel);
  for (size_t i = 0; i < std::min<size_t>(form.actions.size(), 2); ++i) button(l.actions[i], form.actions[i].label);
}

// True means the message is taken, not that an event was written: key releases, mouse moves and
// unlisted keys return true with the event untouched. The caller therefore has to pass an event
// whose starting state means nothing happened.
bool DialogWindow_Translate(const oswin::WindowMessage& m, const DialogForm& form, const DialogFormLayout& layout,
                            DialogFormTyping* typing, DialogFormEvent* out) {
  using namespace oswin;
  bool down = m.message == WM_KEYDOWN || m.message == WM_SYSKEYDOWN;
  if (m.wParam == VK_CONTROL && (down || m.message == WM_KEYUP || m.message == WM_SYSKEYUP)) {
    // The right-hand key comes with the extended flag.
    uint8_t bit = ((m.lParam >> 24) & 1) != 0 ? 2 : 1;
    // One bit for each Control key keeps the state right when both are used: left down gives 1,
    // right down 3, left up 2, so Control still counts as held. This runs before the switch
    // because the switch swallows the releases.
    typing->control = static_cast<uint8_t>(down ? typing->control | bit : typing->control & ~bit);
  }
  switch (m.message) {
    case WM_CLOSE:
    case WM_QUIT:
      out->kind = DialogFormEvent::Close;
      return true;
    case WM_KEYDOWN: {
      if (m.wParam == 'A' && typing->control != 0) {
        out->kind = DialogFormEvent::Key;
        out->code = kFormKeySelectAll;
        return true;
      }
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
      // The first half of a pair yields no event; it waits in the typing state for the next
      // WM_CHAR.
      if (unit >= 0xD800 && unit < 0xDC00) {
        typing->pendingHigh = static_cast<uint16_t>(unit);
        return true;
      }
      uint32_t code = unit;
      if (unit >= 0xDC00 && unit < 0xE000) {
        // A second half with no first half waiting is dropped.
        if (typing->pendingHigh == 0) return true;
        // Each half carries 10 bits: 0xD83D then 0xDE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600.
        code = 0x10000 + ((static_cast<uint32_t>(typing->pendingHigh) - 0xD800) << 10) + (unit - 0xDC00);
      }
      // Cleared after ordinary characters too, so a stale first half cannot join a later second
      // half.
      typing->pendingHigh = 0;
      out->kind = DialogFormEvent::Char;
      out->code = code;
      return true;
    }
    case WM_LBUTTONDOWN: {
      float x, y;
      ClickPoint(m, &x, &y);
      // The click is in game screen pixels but the layout may be on a larger screen drawn shrunk:
      // at scale 2 a click at (100, 50) tests (200, 100).
      x *= layout.scale;
      y *= layout.scale;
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
