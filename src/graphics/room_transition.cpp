// Room transitions: settings, script-defined kinds, the drawing of the built-in kinds and the
// finish. See room_transition.h.
#include "graphics/room_transition.h"

#include <cmath>
#include <string>
#include <vector>

#include "graphics/graphics_core.h"
#include "graphics/surface.h"
#include "base/console.h"
#include "script/function_table.h"

namespace {

// Draws the change from one room's picture to the next, and keeps the step count and a table of
// script-defined kinds. GR_Transition_Finish turns each step into a fraction, and
// GR_Transition_Draw maps the kind to one Frame method, which mixes the two surfaces for that
// fraction. The kind and both surfaces must be in g_state before the finish runs, as it reads them
// there and frees them at the end. Functions recorded for script-defined kinds stay in their own
// table, which the drawing does not consult.
constexpr int32_t kDefaultSteps = 80;
constexpr int32_t kLastBuiltInKind = 21;
constexpr int32_t kLastDefinableKind = 999999;
constexpr uint32_t kWhite = 0xFFFFFF;

int32_t g_steps = kDefaultSteps;
// Script-defined kinds, indexed by kind: the function id (-1 none) and the name ("" none).
std::vector<int32_t> g_kindFunctions;
// Resized and cleared together with g_kindFunctions, so an index valid for one is valid for the
// other.
std::vector<std::string> g_kindNames;
TransitionState g_state;

bool BuiltInKind(int32_t kind) { return kind >= 1 && kind <= kLastBuiltInKind; }

// Rounds to whole pixels by the current rounding mode, by default halves to even: 2.5 gives 2 and
// 3.5 gives 4.
double Near(double v) { return std::nearbyint(v); }

// One transition frame: the drawing size and the two pictures.
struct Frame {
  double w, h;
  int32_t oldSurface, newSurface;

  void Whole(int32_t id, double x, double y, float alpha = 1.0f) const {
    GR_Surface_Draw_Ext(id, static_cast<float>(x), static_cast<float>(y), 1, 1, 0, kWhite, alpha);
  }
  // A part of the new picture, drawn where it lies in the picture.
  void NewPart(double left, double top, double width, double height) const {
    GR_Surface_Draw_Part_Ext(newSurface, static_cast<float>(left), static_cast<float>(top), static_cast<float>(width),
                             static_cast<float>(height), static_cast<float>(left), static_cast<float>(top), 1, 1,
                             kWhite, 1);
  }
  // The columns (or rows) [start, start + size) of a side of length `side` that a reveal in
  // direction d shows after fraction f: from the start for d = 1, from the end for d = -1, all
  // for d = 0.
  static void Span(int d, double side, double f, double* start, double* size) {
    // With side 640 and f 0.25, shown is 160: d = 1 gives columns 0 to 159, d = -1 starts at 480
    // and gives 480 to 639.
    double shown = Near(side * f);
    *start = d < 0 ? side - shown : 0;
    *size = d == 0 ? side : shown;
  }
  // The new picture stays in place and only its visible part grows. A direction of 0 keeps that
  // axis at full size, so Reveal(1, 0, f) widens a full-height part from the left.
  void Reveal(int dx, int dy, double f) const {
    Whole(oldSurface, 0, 0);
    double x, w2, y, h2;
    Span(dx, w, f, &x, &w2);
    Span(dy, h, f, &y, &h2);
    NewPart(x, y, w2, h2);
  }
  // Half of what is still hidden lies on each side: for width 640 and f 0.5 the part starts at 160
  // and is 320 wide.
  void CentreReveal(double f) const {
    Whole(oldSurface, 0, 0);
    NewPart(Near((w - w * f) * 0.5), Near((h - h * f) * 0.5), Near(w * f), Near(h * f));
  }
  // The offset runs from a full side to 0. For width 640 and f 0.25 it is 160 - 640 = -480, so dx
  // = 1 enters from the left, while dx = -1 flips it to 480 and enters from the right. A direction
  // of 0 cancels its axis.
  void SlideIn(int dx, int dy, double f) const {
    Whole(oldSurface, 0, 0);
    Whole(newSurface, (Near(w * f) - w) * dx, (Near(h * f) - h) * dy);
  }
  // Both pictures move by the same rounded distance, so their edges meet without a gap: for width
  // 640 and f 0.25 the old one lies at 160 and the new one at -480, ending at 160.
  void Push(int dx, int dy, double f) const {
    Whole(oldSurface, Near(w * f) * dx, Near(h * f) * dy);
    Whole(newSurface, (Near(w * f) - w) * dx, (Near(h * f) - h) * dy);
  }
  // In the first half of the steps, strips of the new picture appear at every other strip
  // position; in the second half a Reveal fills the gaps between them. With 80 steps and width
  // 640, strips are 8 wide and start at 0, 16, 32 and so on.
  void Interlace(int dx, int dy, double f) const {
    int32_t n = g_steps;
    int32_t d = static_cast<int32_t>(Near(n * f));
    // Besides showing the finished picture, this return keeps the division by half below from
    // meeting zero: with one step half is 0, but then d is 0 here and the Reveal is not reached.
    if (d >= n) {
      Whole(newSurface, 0, 0);
      return;
    }
    int32_t half = n / 2;
    if (d > half)
      Reveal(dx, dy, static_cast<double>(d - half) / half);
    else
      Whole(oldSurface, 0, 0);
    bool positive = dx > 0 || dy > 0;
    for (int32_t i = 0; i <= half; ++i) {
      // The positive directions draw strips 0 to d, the negative ones strips half - d to half, so
      // the strips spread from the opposite side.
      if (positive ? i > d : i < half - d) continue;
      if (dx != 0)
        NewPart(Near(i * 2.0 * w / n), 0, Near(w / n), h);
      else
        NewPart(0, Near(i * 2.0 * h / n), w, Near(h / n));
    }
  }
  // The new picture grows by f while it makes one full turn. The square root makes the turn fast
  // at first: at f 0.25 it is already half done.
  void Rotate(bool reverse, double f) const {
    float a = static_cast<float>(2.0 * M_PI) * std::sqrt(static_cast<float>(f));
    if (reverse) a = -a;
    Whole(oldSurface, 0, 0);
    double s = std::sin(static_cast<double>(a)), c = std::cos(static_cast<double>(a));
    // The surface is placed by its top left corner, so half its scaled and rotated size is taken
    // off the centre of the screen. That keeps the picture's middle fixed while it turns.
    double x = std::floor(w / 2) - s * f * h * 0.5 - c * f * w * 0.5;
    double y = std::floor(h / 2) - c * f * h * 0.5 + s * f * w * 0.5;
    GR_Surface_Draw_Ext(newSurface, static_cast<float>(x), static_cast<float>(y), static_cast<float>(f),
                        static_cast<float>(f), static_cast<float>(a * 180.0 / M_PI), kWhite, 1);
  }
  void Blend(double f) const {
    Whole(oldSurface, 0, 0);
    Whole(newSurface, 0, 0, static_cast<float>(f));
  }
  // The old picture fades to black, then the new one comes up from black: f 0.25 draws the old at
  // alpha 0.5, f 0.5 leaves only black, and f 0.75 draws the new at 0.5.
  void Fade(double f) const {
    GR_Draw_Clear(0xFF000000u);
    if (f > 0.5)
      Whole(newSurface, 0, 0, static_cast<float>(f * 2 - 1));
    else
      Whole(oldSurface, 0, 0, static_cast<float>(1 - f * 2));
  }
};

}  // namespace

// The lower bound of 1 also keeps the finish from dividing by zero when it computes i / g_steps.
void GR_Transition_Set_Steps(int32_t steps) { g_steps = steps >= 1 ? steps : 1; }
int32_t GR_Transition_Get_Steps() { return g_steps; }

bool TransFunctionExists(int32_t kind) {
  if (BuiltInKind(kind)) return true;
  g_pDebugConsole->Output("TransFunctionExists()\n");
  return false;
}

bool Transition_Define(int32_t kind, const char* name) {
  int id = -1;
  if (!Function_Find(name, &id)) return false;
  // The name was found, so the answer is true even though nothing is recorded for such a kind.
  if (kind < 1 || kind > kLastDefinableKind) return true;
  size_t k = static_cast<size_t>(kind);
  if (k >= g_kindFunctions.size()) {
    // Room for 1000 more entries spares a resize for each new kind: kind 5 in an empty table makes
    // 1005 entries. Only the added slots get -1, and earlier records stay.
    g_kindFunctions.resize(k + 1000, -1);
    g_kindNames.resize(k + 1000);
  }
  g_kindFunctions[k] = id;
  g_kindNames[k] = name;
  return true;
}

int32_t Transition_Script(int32_t kind) {
  if (kind < 0 || static_cast<size_t>(kind) >= g_kindFunctions.size()) return -1;
  return g_kindFunctions[static_cast<size_t>(kind)];
}

// The pointer belongs to the table's string, so it must not be kept past a new Transition_Define
// or a Transition_Reset.
const char* Transition_Name(int32_t kind) {
  if (kind < 0 || static_cast<size_t>(kind) >= g_kindNames.size()) return nullptr;
  const std::string& name = g_kindNames[static_cast<size_t>(kind)];
  return name.empty() ? nullptr : name.c_str();
}

int32_t Transition_TableSize() { return static_cast<int32_t>(g_kindFunctions.size()); }

void Transition_Reset() {
  g_kindFunctions.clear();
  g_kindNames.clear();
  g_steps = kDefaultSteps;
}

TransitionState& GR_Transition_State() { return g_state; }

void GR_Transition_Draw(int32_t kind, double f) {
  if (!BuiltInKind(kind)) return;
  int32_t w = 0, h = 0;
  GR_Get_Screen_Size(&w, &h);
  const Frame fr{static_cast<double>(w), static_cast<double>(h), g_state.oldSurface, g_state.newSurface};
  switch (kind) {
    case 1: fr.Reveal(1, 0, f); break;
    case 2: fr.Reveal(-1, 0, f); break;
    case 3: fr.Reveal(0, 1, f); break;
    case 4: fr.Reveal(0, -1, f); break;
    case 5: fr.CentreReveal(f); break;
    case 6: fr.SlideIn(1, 0, f); break;
    case 7: fr.SlideIn(-1, 0, f); break;
    case 8: fr.SlideIn(0, 1, f); break;
    case 9: fr.SlideIn(0, -1, f); break;
    case 10: fr.Interlace(1, 0, f); break;
    case 11: fr.Interlace(-1, 0, f); break;
    case 12: fr.Interlace(0, 1, f); break;
    case 13: fr.Interlace(0, -1, f); break;
    case 14: fr.Push(1, 0, f); break;
    case 15: fr.Push(-1, 0, f); break;
    case 16: fr.Push(0, 1, f); break;
    case 17: fr.Push(0, -1, f); break;
    case 18: fr.Rotate(false, f); break;
    case 19: fr.Rotate(true, f); break;
    case 20: fr.Blend(f); break;
    // Only kind 21 gets here, as the test at the top lets through nothing but 1 to 21.
    default: fr.Fade(f); break;
  }
}

bool GR_Transition_Finish() {
  g_pDebugConsole->Output("GR_Transition_Finish\n");
  if (!BuiltInKind(g_state.kind)) {
    g_pDebugConsole->Output("TransFunctionExists()\n");
    g_pDebugConsole->Output("FALSE: GR_D3D_Finish_Frame\n");
    bool ended = GR_Frame_End(true);
    g_pDebugConsole->Output("return FALSE\n");
    return ended;
  }
  g_pDebugConsole->Output("TF: 1\n");
  GR_Surface_Reset_Target();
  g_pDebugConsole->Output("TF: 2  - %d\n", g_steps);
  int32_t w = 0, h = 0;
  GR_Get_Screen_Size(&w, &h);
  // The end is included so that f reaches exactly 1: 80 steps show 81 frames, from 0/80 to 80/80.
  for (int32_t i = 0; i <= g_steps; ++i) {
    g_pDebugConsole->Output("TF: 2.1\n");
    GR_Frame_Begin();
    g_pDebugConsole->Output("TF: 2.2\n");
    g_pDebugConsole->Output("TransFunctionExists()\n");
    g_pDebugConsole->Output("TF: 2.3 -2\n");
    // Each step shows the whole drawing area, whatever view the room left behind.
    GR_Set_Viewport(0, 0, w, h);
    GR_Set_View_Projection(0, 0, static_cast<float>(w), static_cast<float>(h), 0);
    GR_Transition_Draw(g_state.kind, static_cast<double>(i) / g_steps);
    g_pDebugConsole->Output("TF: 2.4\n");
    GR_Frame_End(true);
  }
  g_pDebugConsole->Output("TF: 3\n");
  GR_Surface_Free(g_state.oldSurface);
  g_pDebugConsole->Output("TF: 4\n");
  GR_Surface_Free(g_state.newSurface);
  // The ids are dead once freed, and -1 keeps a later draw or finish from using them again.
  g_state.oldSurface = g_state.newSurface = -1;
  g_pDebugConsole->Output("TF: 5\n");
  return false;
}
