// A live room's tiles: adding, finding and removing them, the layer operations behind the tile
// built-ins, and the depth sort before drawing. Depths of a layer compare exactly.
#include <algorithm>

#include "world/room.h"

namespace {

// The right and bottom edges are excluded, so tiles laid edge to edge never both claim a point:
// with x 0, w 16 and xscale 2, a px of 31.5 is inside and 32 is not.
bool InsideHalfOpen(const RoomTile& t, float px, float py) {
  return t.x <= px && px < t.x + t.w * t.xscale && t.y <= py && py < t.y + t.h * t.yscale;
}

// Includes the far edges, so a point on the seam between two tiles is inside both.
bool InsideClosed(const RoomTile& t, float px, float py) {
  return t.x <= px && px <= t.x + t.w * t.xscale && t.y <= py && py <= t.y + t.h * t.yscale;
}

}  // namespace

// Takes the id before appending, so running out of ids leaves the tile list unchanged. The id in
// the passed tile is overwritten in the stored copy.
int CRoom::AddTile(const RoomTile& tile) {
  int32_t id = Room_NextTileId();
  if (id == ROOM_NO_ID) return -1;
  int index = AppendTile(tile);
  m_Tiles[static_cast<size_t>(index)].id = id;
  return index;
}

// Keeps the id the tile came with; AddTile replaces it afterwards.
int CRoom::AppendTile(const RoomTile& tile) {
  if (m_Tiles.size() == m_Tiles.capacity()) m_Tiles.reserve(m_Tiles.size() + 10);
  m_Tiles.push_back(tile);
  m_LastTile = static_cast<int32_t>(m_Tiles.size() - 1);
  return m_LastTile;
}

// Later tiles move down one index, so m_LastTile may now name a different tile. That is harmless
// to FindTile, which compares the id before using it.
void CRoom::DeleteTile(int index) {
  if (index < 0 || static_cast<size_t>(index) >= m_Tiles.size()) return;
  m_Tiles.erase(m_Tiles.begin() + index);
  if (m_Tiles.empty()) ClearTiles();
  else if (m_LastTile >= static_cast<int32_t>(m_Tiles.size())) m_LastTile = -1;
}

void CRoom::DeleteTilesAt(float x, float y, bool foreground) {
  // Runs from the back because DeleteTile shifts only tiles this loop has already visited.
  for (size_t i = m_Tiles.size(); i-- > 0;) {
    const RoomTile& t = m_Tiles[i];
    bool layer = foreground ? t.depth <= 0 : t.depth >= 0;
    if (layer && InsideClosed(t, x, y)) DeleteTile(static_cast<int>(i));
  }
}

// Tries the tile last added or found first, which spares the scan when a caller works on one tile
// repeatedly.
int CRoom::FindTile(int32_t id) {
  if (m_LastTile >= 0 && static_cast<size_t>(m_LastTile) < m_Tiles.size() && m_Tiles[m_LastTile].id == id)
    return m_LastTile;
  for (size_t i = 0; i < m_Tiles.size(); ++i) {
    if (m_Tiles[i].id == id) {
      m_LastTile = static_cast<int32_t>(i);
      return m_LastTile;
    }
  }
  return -1;
}

int CRoom::FindTileAt(float x, float y, bool foreground) {
  for (size_t i = 0; i < m_Tiles.size(); ++i) {
    const RoomTile& t = m_Tiles[i];
    // Depth 0 counts as background here, while DeleteTilesAt matches it for either value of
    // foreground.
    bool layer = foreground ? t.depth < 0 : t.depth >= 0;
    if (layer && InsideHalfOpen(t, x, y)) {
      m_LastTile = static_cast<int32_t>(i);
      return m_LastTile;
    }
  }
  return -1;
}

void CRoom::HideTileLayer(float depth) {
  for (RoomTile& t : m_Tiles)
    if (t.depth == depth) t.visible = 0;
}

void CRoom::ShowTileLayer(float depth) {
  for (RoomTile& t : m_Tiles)
    if (t.depth == depth) t.visible = 1;
}

void CRoom::ShiftTileLayer(float depth, float dx, float dy) {
  for (RoomTile& t : m_Tiles) {
    if (t.depth != depth) continue;
    t.x += dx;
    t.y += dy;
  }
}

int CRoom::FindTileLayer(float depth, float x, float y) {
  for (size_t i = 0; i < m_Tiles.size(); ++i) {
    if (m_Tiles[i].depth == depth && InsideHalfOpen(m_Tiles[i], x, y)) {
      m_LastTile = static_cast<int32_t>(i);
      return m_LastTile;
    }
  }
  return -1;
}

// Tiles already at newDepth merge with the moved ones, and later layer calls can't tell them
// apart.
void CRoom::SetTileLayerDepth(float depth, float newDepth) {
  for (RoomTile& t : m_Tiles)
    if (t.depth == depth) t.depth = newDepth;
}

void CRoom::DeleteTileLayer(float depth) {
  for (size_t i = m_Tiles.size(); i-- > 0;)
    if (m_Tiles[i].depth == depth) DeleteTile(static_cast<int>(i));
}

void CRoom::DeleteTileLayerAt(float depth, float x, float y) {
  for (size_t i = m_Tiles.size(); i-- > 0;)
    if (m_Tiles[i].depth == depth && InsideHalfOpen(m_Tiles[i], x, y)) DeleteTile(static_cast<int>(i));
}

void CRoom::ClearTiles() {
  m_Tiles.clear();
  // clear() alone would keep the capacity allocated.
  m_Tiles.shrink_to_fit();
  m_LastTile = -1;
}

// Indexes obtained before the sort may name other tiles afterwards; ids remain valid.
void CRoom::SortTiles() {
  // Highest depth first; equal depths keep their order.
  std::stable_sort(m_Tiles.begin(), m_Tiles.end(),
                   [](const RoomTile& a, const RoomTile& b) { return a.depth > b.depth; });
}
