// A path's control points, the points actually travelled (straight or smoothed by subdividing
// one quadratic curve per corner), positions along the path, transforms and drawing; and the
// path table: every path of the game by index with its name, filled from the PATH chunk and
// grown by the path built-ins. Slots are never reused; a deleted path leaves an empty slot.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "base/resource_table.h"
#include "graphics/primitives_2d.h"
#include "script/builtin_args.h"
#include "script/variables/constants.h"
#include "world/path.h"

namespace {

// Slightly above true pi, so right-angle turns leave tiny residues in the sine and cosine instead
// of exact zeros.
constexpr double kPi32 = 3.1415927;  // pi as the rotations of paths take it

// Speed is averaged along with the position, so a smoothed path changes speed gradually around a
// corner.
PathPoint Mid(const PathPoint& a, const PathPoint& b) {
  return PathPoint{(a.x + b.x) / 2, (a.y + b.y) / 2, (a.speed + b.speed) / 2};
}

float SquaredDistance(const PathPoint& a, const PathPoint& b) {
  float dx = a.x - b.x, dy = a.y - b.y;
  return dx * dx + dy * dy;
}

}  // namespace

// Kind, closed flag and precision survive, so points added later are computed under the same
// settings.
void CPath::Clear() {
  m_points.clear();
  m_points.shrink_to_fit();
  m_computed.clear();
  m_computed.shrink_to_fit();
  // A cleared path is as long as a recomputed empty one.
  m_length = 0;
}

// Only the settings and control points are copied; the travelled points and length are derived
// again from them.
void CPath::Assign(const CPath& source) {
  if (&source == this) return;
  m_kind = source.m_kind;
  m_closed = source.m_closed;
  m_precision = source.m_precision;
  m_points = source.m_points;
  ComputeInternal();
}

// Returns the index of the new control point.
int CPath::AddPoint(float x, float y, float speed) {
  m_points.push_back(PathPoint{x, y, speed});
  // The shortcut below continues from the last computed point, so an empty path needs the full
  // computation. So does a smooth one, where a new point also changes the curve at the former end.
  if (m_kind == 1 || m_computed.empty()) {
    ComputeInternal();
    return GetCount() - 1;
  }
  // A straight path only gains a segment at its end (before the closing one): the planners
  // build long routes a point at a time, so the whole path is not computed again.
  bool closing = m_closed;
  // Drops the return to the first point, which is added again after the new one. Closed (0,0),
  // (3,0) has lengths 0, 3, 6; adding (3,4) leaves 0, 3 and then appends 7 and, for the way back,
  // 12.
  if (closing) m_computed.pop_back();
  for (const PathPoint* p : {&m_points.back(), closing ? &m_points.front() : nullptr}) {
    if (p == nullptr) break;
    // Fetched anew on each pass, because push_back may move the storage and leave an older
    // reference dangling.
    const Computed& last = m_computed.back();
    float dx = p->x - last.x, dy = p->y - last.y;
    m_computed.push_back(Computed{p->x, p->y, p->speed, last.length + std::sqrt(dx * dx + dy * dy)});
  }
  m_length = m_computed.size() < 2 ? 0 : m_computed.back().length;
  return GetCount() - 1;
}

// An index equal to the count appends; any other index outside the path is ignored.
void CPath::InsertPoint(int index, float x, float y, float speed) {
  if (index < 0 || index > GetCount()) return;
  m_points.insert(m_points.begin() + index, PathPoint{x, y, speed});
  ComputeInternal();
}

void CPath::ChangePoint(int index, float x, float y, float speed) {
  if (index < 0 || index >= GetCount()) return;
  m_points[static_cast<size_t>(index)] = PathPoint{x, y, speed};
  ComputeInternal();
}

void CPath::DeletePoint(int index) {
  if (index < 0 || index >= GetCount()) return;
  m_points.erase(m_points.begin() + index);
  ComputeInternal();
}

PathPoint CPath::GetPoint(int index) const {
  if (index < 0 || index >= GetCount()) return PathPoint{0, 0, 1};
  return m_points[static_cast<size_t>(index)];
}

PathPoint CPath::GetComputed(int index) const {
  if (index < 0 || index >= GetComputedCount()) return PathPoint{0, 0, 100};
  const Computed& c = m_computed[static_cast<size_t>(index)];
  return PathPoint{c.x, c.y, c.speed};
}

float CPath::GetComputedLength(int index) const {
  if (index < 0 || index >= GetComputedCount()) return 0;
  return m_computed[static_cast<size_t>(index)].length;
}

// Here t is the fraction of the travelled length, not of the point count. Values outside 0 to 1
// give the nearest end, and an empty path gives (0, 0) with speed 100.
PathPoint CPath::GetPosition(float t) const {
  PathPoint out{0, 0, 100};
  if (m_computed.empty()) return out;
  auto at = [](const Computed& c) { return PathPoint{c.x, c.y, c.speed}; };
  // Written as !(t > 0) so that a NaN also lands on the start instead of reaching the search.
  if (m_computed.size() == 1 || m_length == 0 || !(t > 0)) return at(m_computed.front());
  if (t >= 1) return at(m_computed.back());
  float l = m_length * t;
  size_t last = m_computed.size() - 2, i = 0;
  // The first segment whose end lies beyond l (binary search over the running lengths).
  auto beyond = std::upper_bound(m_computed.begin() + 1, m_computed.end() - 1, l,
                                 [](float v, const Computed& c) { return v < c.length; });
  // With lengths 0, 3, 7, 12 and t = 0.5, l is 6; the first inner length above it is 7 at index 2,
  // so i is 1 and f is (6 - 3) / 4 = 0.75. When no inner length lies beyond l, the search stops at
  // the final point and i is the last segment.
  i = std::min(static_cast<size_t>(beyond - m_computed.begin()) - 1, last);
  const Computed& a = m_computed[i];
  const Computed& b = m_computed[i + 1];
  // Reached when rounding puts l on the end of a path whose last two points coincide; the division
  // below would then be by zero.
  if (a.length == b.length) return at(a);
  float f = (l - a.length) / (b.length - a.length);
  out.x = a.x + (b.x - a.x) * f;
  out.y = a.y + (b.y - a.y) * f;
  out.speed = a.speed + (b.speed - a.speed) * f;
  return out;
}

// Only kind 1 smooths. Larger values become 0, while a negative one is stored as given and travels
// straight.
void CPath::SetKind(int32_t kind) {
  m_kind = kind > 1 ? 0 : kind;
  ComputeInternal();
}

void CPath::SetClosed(bool closed) {
  m_closed = closed;
  ComputeInternal();
}

void CPath::SetPrecision(int32_t precision) {
  m_precision = std::clamp(precision, 0, kMaxPrecision);
  ComputeInternal();
}

// The middle of the bounding box, not the average of the points: x values 0, 1 and 10 give 5.
void CPath::Center(float* x, float* y) const {
  if (m_points.empty()) {
    *x = *y = 0;
    return;
  }
  float minX = 1e8f, minY = 1e8f, maxX = -1e8f, maxY = -1e8f;
  for (const PathPoint& p : m_points) {
    minX = std::min(minX, p.x);
    maxX = std::max(maxX, p.x);
    minY = std::min(minY, p.y);
    maxY = std::max(maxY, p.y);
  }
  *x = (minX + maxX) / 2;
  *y = (minY + maxY) / 2;
}

void CPath::Shift(float dx, float dy) {
  for (PathPoint& p : m_points) {
    p.x += dx;
    p.y += dy;
  }
  ComputeInternal();
}

// Hands f each control point as an offset from the centre and adds the centre back afterwards.
// Speeds are untouched, and the travelled points are recomputed once at the end.
template <typename F>
void CPath::TransformAboutCenter(F f) {
  float cx, cy;
  // Taken once before the loop, since moving points would shift the centre under the remaining
  // ones.
  Center(&cx, &cy);
  for (PathPoint& p : m_points) {
    float x = p.x - cx, y = p.y - cy;
    f(&x, &y);
    p.x = x + cx;
    p.y = y + cy;
  }
  ComputeInternal();
}

void CPath::Mirror() {
  TransformAboutCenter([](float* x, float*) { *x = -*x; });
}

void CPath::Flip() {
  TransformAboutCenter([](float*, float* y) { *y = -*y; });
}

// The angle is in degrees. A quarter turn takes the offset (1, 0) to about (0, -1), which is
// counter-clockwise where y grows downwards.
void CPath::Rotate(float angle) {
  double a = static_cast<double>(angle) * kPi32 / 180.0;
  double c = std::cos(a), s = std::sin(a);
  TransformAboutCenter([c, s](float* x, float* y) {
    double px = *x, py = *y;
    *x = static_cast<float>(c * px + s * py);
    *y = static_cast<float>(c * py - s * px);
  });
}

// A negative factor also mirrors that axis, and zero collapses it onto the centre.
void CPath::Rescale(float xscale, float yscale) {
  TransformAboutCenter([xscale, yscale](float* x, float* y) {
    *x *= xscale;
    *y *= yscale;
  });
}

// Each speed moves with its point.
void CPath::Reverse() {
  if (m_points.size() < 2) return;
  std::reverse(m_points.begin(), m_points.end());
  ComputeInternal();
}

// Takes only the control points, at their own positions; the other path's kind, closed flag and
// precision are ignored.
void CPath::Append(const CPath* other) {
  if (other == nullptr || other->m_points.empty()) return;
  // Copied first: a path may be appended to itself.
  std::vector<PathPoint> points = other->m_points;
  m_points.insert(m_points.end(), points.begin(), points.end());
  ComputeInternal();
}

bool CPath::LoadFromChunk(const GameChunk& chunk, uint32_t rec) {
  uint32_t kind = 0, closed = 0, precision = 0, count = 0;
  // The first test keeps rec + 20 from wrapping around. The word at rec itself is the name offset,
  // which Path_Load reads.
  if (rec > UINT32_MAX - 20 || !chunk.payload.ReadU32(rec + 4, &kind) || !chunk.payload.ReadU32(rec + 8, &closed) ||
      !chunk.payload.ReadU32(rec + 12, &precision) || !chunk.payload.ReadU32(rec + 16, &count))
    return GameFile_Error(chunk, "path record at %u outside the chunk", rec);
  // The size is computed in 64 bits: 357913942 points times 12 would wrap to 8 in 32 bits and
  // pass. Checking the whole block before the vector is sized also means a bad count allocates
  // nothing, and the reads below stay in range.
  if (!chunk.payload.Contains(rec + 20, static_cast<uint64_t>(count) * 12))
    return GameFile_Error(chunk, "path record at %u: %u points do not fit the chunk", rec, count);
  m_kind = static_cast<int32_t>(kind);
  m_closed = closed != 0;
  // Stored as a signed word; a depth beyond the highest would ask for 2^n points per corner.
  m_precision = std::clamp(static_cast<int32_t>(precision), 0, kMaxPrecision);
  m_points.assign(count, PathPoint{});
  for (uint32_t i = 0; i < count; ++i) {
    uint32_t at = rec + 20 + i * 12;
    PathPoint& p = m_points[i];
    chunk.payload.ReadF32(at, &p.x);
    chunk.payload.ReadF32(at + 4, &p.y);
    chunk.payload.ReadF32(at + 8, &p.speed);
  }
  ComputeInternal();
  return true;
}

void CPath::Draw(float x, float y, bool absolute) const {
  PathPoint start = GetPosition(0);
  // When absolute, (x, y) is added to the stored coordinates; otherwise the path is moved so that
  // its start lies at (x, y).
  float ox = absolute ? x : x - start.x, oy = absolute ? y : y - start.y;
  // About one segment per four units of length; a path that rounds to no segment draws nothing.
  double steps = std::nearbyint(static_cast<double>(m_length) * 0.25);
  if (!(steps >= 1)) return;
  // Compared as a double first, because converting an oversized value to int32_t would be
  // undefined.
  int32_t n = steps > kMaxDrawSteps ? kMaxDrawSteps : static_cast<int32_t>(steps);
  GR_Draw_Primitive_Begin(3, -1);
  // Runs to n inclusive, as n segments need n + 1 vertices.
  for (int32_t k = 0; k <= n; ++k) {
    PathPoint p = GetPosition(static_cast<float>(k) / static_cast<float>(n));
    GR_Draw_Primitive_Vertex(p.x + ox, p.y + oy);
  }
  GR_Draw_Primitive_End();
}

// ---- computed points ----

void CPath::ComputeInternal() {
  // Every change to the control points or settings must end here, except the straight case of
  // AddPoint, which updates the same data itself.
  m_computed.clear();
  if (m_kind == 1)
    ComputeSmooth();
  else
    ComputeStraight();
  ComputeLength();
}

// The length is a placeholder until ComputeLength fills it in.
void CPath::Append(const PathPoint& p) { m_computed.push_back(Computed{p.x, p.y, p.speed, 0}); }

void CPath::ComputeStraight() {
  for (const PathPoint& p : m_points) Append(p);
  if (m_closed && !m_points.empty()) Append(m_points.front());
}

// Each corner becomes a curve from the midpoint of the side before it to the midpoint of the side
// after it, with the corner as control point.
void CPath::ComputeSmooth() {
  int n = GetCount();
  if (n == 0) return;
  const std::vector<PathPoint>& p = m_points;
  if (!m_closed) Append(p[0]);
  // An open path smooths its inner corners only: 1 and 2 of four points. A closed one wraps
  // through the modulo and takes 1, 2, 3 and then 0.
  int last = m_closed ? n : n - 2;
  for (int i = 1; i <= last; ++i) {
    const PathPoint& a = p[static_cast<size_t>((i - 1) % n)];
    const PathPoint& b = p[static_cast<size_t>(i % n)];
    const PathPoint& d = p[static_cast<size_t>((i + 1) % n)];
    PathPoint s = Mid(a, b), e = Mid(b, d);
    // A closed path without subdivision would have no points at all: it runs through the
    // midpoints of its sides instead, as an open one runs through its end points.
    if (m_closed && m_precision == 0) Append(s);
    ComputeCurve(m_precision, s, b, e);
  }
  if (m_closed) {
    if (!m_computed.empty()) m_computed.push_back(m_computed.front());
  } else {
    Append(p[static_cast<size_t>(n - 1)]);
  }
}

// Halves a quadratic curve with start s, control point k and end e. Only inner points are
// appended, never s or e, so a depth of d adds at most 2^d - 1 points. For s (0,0), k (10,0), e
// (10,10), the middle m is (7.5, 2.5).
void CPath::ComputeCurve(int depth, const PathPoint& s, const PathPoint& k, const PathPoint& e) {
  if (depth <= 0) return;
  PathPoint m{(s.x + 2 * k.x + e.x) / 4, (s.y + 2 * k.y + e.y) / 4, (s.speed + 2 * k.speed + e.speed) / 4};
  // A half is divided further only while its end is more than 4 units from the control point (16
  // squared). The first half, m and the second half must stay in this order, as the points are
  // appended in travel order.
  if (SquaredDistance(k, s) > 16) ComputeCurve(depth - 1, s, Mid(s, k), m);
  Append(m);
  if (SquaredDistance(k, e) <= 16) return;
  ComputeCurve(depth - 1, m, Mid(k, e), e);
}

// Each point stores the distance from the start, so lengths never decrease; the binary search in
// GetPosition depends on that.
void CPath::ComputeLength() {
  if (m_computed.empty()) {
    m_length = 0;
    return;
  }
  m_computed[0].length = 0;
  for (size_t i = 1; i < m_computed.size(); ++i) {
    const Computed& a = m_computed[i - 1];
    Computed& b = m_computed[i];
    float dx = b.x - a.x, dy = b.y - a.y;
    b.length = a.length + std::sqrt(dx * dx + dy * dy);
  }
  m_length = m_computed.size() < 2 ? 0 : m_computed.back().length;
}

// ---- the path table ----
namespace {

// Held through a pointer that is never freed, as the other resource tables: the paths stay
// reachable after static destructors have run at exit.
ResourceTable<CPath>& g_paths = *new ResourceTable<CPath>();

int AddSlot(CPath* path) {
  char name[48];
  std::snprintf(name, sizeof name, "__newpath%d", g_paths.Count());
  return g_paths.Add(path, name);
}

}  // namespace

void Path_Init() {
  Path_Clear();
  Code_Constant_SetResourceFinder(CONSTANT_RESOURCE_PATH, Path_Find);
}

void Path_Clear() { g_paths.Clear(); }

bool Path_Load(const GameChunk& chunk) {
  GameFileList list;
  if (!chunk.payload.ReadList(chunk.offset, &list)) return GameFile_Error(chunk, "bad path list");
  g_paths.Reset(static_cast<int>(list.count));
  for (uint32_t i = 0; i < list.count; ++i) {
    uint32_t rec = 0;
    if (!chunk.payload.ReadListEntry(list, i, &rec)) return GameFile_Error(chunk, "bad path list entry %u", i);
    // The index is skipped rather than closed up, so later paths keep the indices the file gives
    // them.
    if (rec == 0) continue;
    uint32_t nameOffset = 0;
    const char* name = nullptr;
    if (!chunk.payload.ReadU32(rec, &nameOffset) || !chunk.image.ReadText(nameOffset, &name))
      return GameFile_Error(chunk, "path %u has a bad name", i);
    auto* path = new CPath();
    if (!path->LoadFromChunk(chunk, rec)) {
      // The table does not hold this path yet, so it must be freed here; paths already put in stay
      // there.
      delete path;
      return false;
    }
    int index = static_cast<int>(i);
    g_paths.Put(index, path);
    g_paths.SetName(index, name != nullptr ? name : "");
  }
  return true;
}

bool Path_Exists(int index) { return g_paths.Get(index) != nullptr; }

CPath* Path_Data(int index) { return g_paths.Get(index); }

const char* Path_Name(int index) {
  const char* name = g_paths.Name(index);
  return name != nullptr ? name : "<undefined>";
}

int Path_Find(const char* name) { return g_paths.Find(name); }

int Path_Count() { return g_paths.Count(); }

int Path_Add() { return AddSlot(new CPath()); }

// The copy gets a generated name from AddSlot, not the source's. Returns the new index, or -1 when
// there is no source.
int Path_Duplicate(int index) {
  const CPath* source = Path_Data(index);
  if (source == nullptr) return -1;
  auto* copy = new CPath();
  copy->Assign(*source);
  return AddSlot(copy);
}

bool Path_Assign(int destination, int source) {
  const CPath* from = Path_Data(source);
  if (from == nullptr || !g_paths.InRange(destination)) return false;
  if (destination == source) {
    Builtin_ReportRuntime("ERROR: Can not assign a path to itself!", false);
    return false;
  }
  // The destination may be an empty slot within the table, such as that of a deleted path; it is
  // given a new path to copy into.
  if (g_paths.Get(destination) == nullptr) g_paths.Put(destination, new CPath());
  g_paths.Get(destination)->Assign(*from);
  return true;
}

bool Path_Delete(int index) { return g_paths.Delete(index); }
