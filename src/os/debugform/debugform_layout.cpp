// The debug window's geometry: its toolbar's buttons and where the window opens beside the game.
#include <algorithm>

#include "os/debugform/debugform_view.h"

std::vector<DebugFormRect> DebugForm_LayoutToolbar(const std::vector<int>& labelWidths, int windowWidth) {
  std::vector<DebugFormRect> buttons;
  int x = kDebugFormMargin, y = kDebugFormMargin;
  for (int label : labelWidths) {
    const int w = std::max(kDebugFormButtonMinW, std::max(label, 0) + 2 * kDebugFormButtonPad);
    if (x > kDebugFormMargin && x + w > windowWidth - kDebugFormMargin) {
      x = kDebugFormMargin;
      y += kDebugFormButtonH + kDebugFormGap;
    }
    buttons.push_back({x, y, w, kDebugFormButtonH});
    x += w + kDebugFormGap;
  }
  return buttons;
}

namespace {

constexpr int kGap = 8;  // between the game window and the debug window

// v within [lo, hi]; lo when the range is empty.
int Within(int v, int lo, int hi) { return std::max(lo, std::min(v, hi)); }

enum Side { kRight, kLeft, kBelow, kAbove };

// The free strip of the screen on one side of the game window (possibly of no size).
DebugFormRect Strip(Side side, const DebugFormRect& s, const DebugFormRect& g) {
  switch (side) {
    case kRight: return {g.x + g.w + kGap, s.y, s.x + s.w - (g.x + g.w + kGap), s.h};
    case kLeft: return {s.x, s.y, g.x - kGap - s.x, s.h};
    case kBelow: return {s.x, g.y + g.h + kGap, s.w, s.y + s.h - (g.y + g.h + kGap)};
    case kAbove: return {s.x, s.y, s.w, g.y - kGap - s.y};
  }
  return {};
}

// A window of w x h in the strip, against the game window and level with it as far as it may.
DebugFormRect InStrip(Side side, const DebugFormRect& strip, const DebugFormRect& g, int w, int h) {
  DebugFormRect r{0, 0, w, h};
  if (side == kRight || side == kLeft) {
    r.x = side == kRight ? strip.x : strip.x + strip.w - w;
    r.y = Within(g.y, strip.y, strip.y + strip.h - h);
  } else {
    r.y = side == kBelow ? strip.y : strip.y + strip.h - h;
    r.x = Within(g.x, strip.x, strip.x + strip.w - w);
  }
  return r;
}

}  // namespace

DebugFormRect DebugForm_Place(const DebugFormRect& screen, const DebugFormRect& game, int width, int height,
                              int minWidth, int minHeight) {
  constexpr Side kSides[] = {kRight, kLeft, kBelow, kAbove};
  for (Side side : kSides) {
    DebugFormRect strip = Strip(side, screen, game);
    if (width <= strip.w && height <= strip.h) return InStrip(side, strip, game, width, height);
  }
  // No side holds the whole window: the roomiest side that holds a usable one.
  DebugFormRect best;
  long long bestArea = 0;
  for (Side side : kSides) {
    DebugFormRect strip = Strip(side, screen, game);
    const int w = std::min(width, strip.w), h = std::min(height, strip.h);
    if (w < minWidth || h < minHeight) continue;
    const long long area = static_cast<long long>(w) * h;
    if (area > bestArea) {
      bestArea = area;
      best = InStrip(side, strip, game, w, h);
    }
  }
  if (bestArea > 0) return best;
  return {std::max(screen.x, screen.x + screen.w - width), Within(game.y, screen.y, screen.y + screen.h - height),
          width, height};
}
