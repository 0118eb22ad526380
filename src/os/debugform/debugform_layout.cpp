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

DebugFormRect DebugForm_LabelArea(const DebugFormRect& button) {
  return {button.x + kDebugFormButtonPad, button.y, button.w - 2 * kDebugFormButtonPad, button.h};
}

int DebugForm_PaneScroll(int scroll, int lines, int rows, int reveal) {
  rows = std::max(rows, 1);
  if (reveal >= 0 && reveal < lines) {
    if (reveal < scroll) scroll = reveal;
    else if (reveal >= scroll + rows) scroll = reveal - rows + 1;
  }
  return std::max(0, std::min(scroll, lines - rows));
}

namespace {

constexpr int kGap = 8;  // between the game window and the debug window

// v within [lo, hi]; lo when the range is empty.
int Within(int v, int lo, int hi) { return std::max(lo, std::min(v, hi)); }

enum Side { kRight, kLeft, kBelow, kAbove };
constexpr Side kSides[] = {kRight, kLeft, kBelow, kAbove};  // in the order they are tried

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

// The game window moved as little as it must, within the screen, so that the strip on `side` of
// it holds a window `width` wide (or tall), or as much of one as the screen allows.
DebugFormRect MakeRoom(Side side, const DebugFormRect& s, const DebugFormRect& g, int width, int height) {
  DebugFormRect moved = g;
  moved.x = Within(g.x, s.x, s.x + s.w - g.w);
  moved.y = Within(g.y, s.y, s.y + s.h - g.h);
  switch (side) {
    case kRight: moved.x = Within(s.x + s.w - width - kGap - g.w, s.x, moved.x); break;
    case kLeft: moved.x = Within(s.x + width + kGap, moved.x, s.x + s.w - g.w); break;
    case kBelow: moved.y = Within(s.y + s.h - height - kGap - g.h, s.y, moved.y); break;
    case kAbove: moved.y = Within(s.y + height + kGap, moved.y, s.y + s.h - g.h); break;
  }
  return moved;
}

}  // namespace

DebugFormRect DebugForm_Place(const DebugFormRect& screen, const DebugFormRect& game, int width, int height,
                              int minWidth, int minHeight, DebugFormRect* gameAt) {
  if (gameAt != nullptr) *gameAt = game;
  for (Side side : kSides) {
    DebugFormRect strip = Strip(side, screen, game);
    if (width <= strip.w && height <= strip.h) return InStrip(side, strip, game, width, height);
  }
  // No side holds the whole window: the roomiest side that holds a usable one; else, when the
  // game window may move, the roomiest side once it has moved out of the way.
  for (bool move : {false, true}) {
    if (move && gameAt == nullptr) break;
    DebugFormRect best, bestGame = game;
    long long bestArea = 0;
    for (Side side : kSides) {
      const DebugFormRect g = move ? MakeRoom(side, screen, game, width, height) : game;
      DebugFormRect strip = Strip(side, screen, g);
      const int w = std::min(width, strip.w), h = std::min(height, strip.h);
      if (w < minWidth || h < minHeight) continue;
      const long long area = static_cast<long long>(w) * h;
      if (area > bestArea) {
        bestArea = area;
        best = InStrip(side, strip, g, w, h);
        bestGame = g;
      }
    }
    if (bestArea > 0) {
      if (gameAt != nullptr) *gameAt = bestGame;
      return best;
    }
  }
  return {std::max(screen.x, screen.x + screen.w - width), Within(game.y, screen.y, screen.y + screen.h - height),
          width, height};
}

DebugFormRect DebugForm_PlaceApart(const DebugFormRect& screen, const std::vector<DebugFormRect>& windows, int width,
                                   int height, int minWidth, int minHeight, int count) {
  auto clear = [&](const DebugFormRect& r) {
    for (const DebugFormRect& w : windows)
      if (r.Overlaps(w)) return false;
    return r.x >= screen.x && r.y >= screen.y && r.x + r.w <= screen.x + screen.w && r.y + r.h <= screen.y + screen.h;
  };
  for (bool full : {true, false}) {
    for (const DebugFormRect& beside : windows) {
      for (Side side : kSides) {
        const DebugFormRect strip = Strip(side, screen, beside);
        const int w = std::min(width, strip.w), h = std::min(height, strip.h);
        if (full ? (w < width || h < height) : (w < minWidth || h < minHeight)) continue;
        const DebugFormRect r = InStrip(side, strip, beside, w, h);
        if (clear(r)) return r;
      }
    }
  }
  constexpr int kStep = 24;
  const DebugFormRect first = windows.empty() ? screen : windows.front();
  const int w = std::min(width, screen.w), h = std::min(height, screen.h);
  return {Within(first.x + kStep * (count + 1), screen.x, screen.x + screen.w - w),
          Within(first.y + kStep * (count + 1), screen.y, screen.y + screen.h - h), w, h};
}

DebugFormRect DebugForm_Inside(const DebugFormRect& screen, const DebugFormRect& frame) {
  const int w = std::max(0, std::min(frame.w, screen.w)), h = std::max(0, std::min(frame.h, screen.h));
  return {Within(frame.x, screen.x, screen.x + screen.w - w), Within(frame.y, screen.y, screen.y + screen.h - h), w, h};
}
