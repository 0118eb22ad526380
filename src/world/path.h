// Paths: lists of control points that instances follow at a varying speed, along straight
// segments or a smoothed curve, open or closed. A path keeps its control points and the points
// actually travelled (with their running lengths), rebuilt after every change, so that the
// position at any fraction of the length takes one search and one interpolation. The path table
// holds every path of the game by index; the PATH chunk fills it and the game adds more.
#pragma once

#include <cstdint>
#include <vector>

#include "base/game_file.h"

// A control point; speed is a factor in percent of the follower's path speed (100 = unchanged).
struct PathPoint {
  float x = 0, y = 0, speed = 100;
};

class CPath {
 public:
  // The highest subdivision depth of a smooth path.
  static constexpr int32_t kMaxPrecision = 8;
  // The most line segments CPath::Draw draws, whatever the length.
  static constexpr int32_t kMaxDrawSteps = 100000;

  CPath() = default;

  // Empties both point lists (kind, closed and precision stay).
  void Clear();
  // Copies kind, closed, precision and the control points of source.
  void Assign(const CPath& source);
  // Appends a point; its index.
  int AddPoint(float x, float y, float speed);
  // Inserts before index (0..count); other indices do nothing.
  void InsertPoint(int index, float x, float y, float speed);
  void ChangePoint(int index, float x, float y, float speed);
  void DeletePoint(int index);
  // The control point of an index; {0, 0, 1} outside 0..count-1.
  PathPoint GetPoint(int index) const;

  // Position and speed factor at a fraction of the length (0 start, 1 end).
  PathPoint GetPosition(float t) const;
  float XPosition(float t) const { return GetPosition(t).x; }
  float YPosition(float t) const { return GetPosition(t).y; }
  float SpeedPosition(float t) const { return GetPosition(t).speed; }

  float GetLength() const { return m_length; }
  int GetCount() const { return static_cast<int>(m_points.size()); }
  int32_t GetKind() const { return m_kind; }
  bool GetClosed() const { return m_closed; }
  int32_t GetPrecision() const { return m_precision; }
  // The points actually travelled (tests, drawing).
  int GetComputedCount() const { return static_cast<int>(m_computed.size()); }
  PathPoint GetComputed(int index) const;
  float GetComputedLength(int index) const;

  // Kind above 1 becomes 0 (straight); 1 is smooth.
  void SetKind(int32_t kind);
  void SetClosed(bool closed);
  // Clamped to 0..kMaxPrecision.
  void SetPrecision(int32_t precision);

  // Centre of the control points' bounding box (0, 0 without points).
  void Center(float* x, float* y) const;
  void Shift(float dx, float dy);
  void Mirror();  // horizontally about the centre
  void Flip();    // vertically about the centre
  void Rotate(float angle);
  void Rescale(float xscale, float yscale);
  void Reverse();
  // Appends the control points of other (null or empty: nothing).
  void Append(const CPath* other);

  // Reads a PATH record at file offset rec (checked against the chunk); false, with the chunk
  // named, when it does not fit. The precision is clamped to 0..kMaxPrecision.
  bool LoadFromChunk(const GameChunk& chunk, uint32_t rec);

  // Draws the path as a line strip in the draw colour: at its own coordinates when absolute,
  // else moved so that it starts at (x, y).
  void Draw(float x, float y, bool absolute) const;

 private:
  struct Computed {
    float x, y, speed, length;
  };
  void ComputeInternal();
  void ComputeStraight();
  void ComputeSmooth();
  void ComputeCurve(int depth, const PathPoint& s, const PathPoint& k, const PathPoint& e);
  void ComputeLength();
  void Append(const PathPoint& p);
  // Applies f(x, y) to every control point relative to the centre, then recomputes.
  template <typename F>
  void TransformAboutCenter(F f);

  std::vector<PathPoint> m_points;
  std::vector<Computed> m_computed;
  int32_t m_kind = 0;
  bool m_closed = true;
  int32_t m_precision = 4;
  float m_length = 0;
};

// ---- the path table ----
void Path_Init();  // empties the table
// The PATH chunk: {u32 count; u32 offset[count]}, offset 0 an empty slot.
bool Path_Load(const GameChunk& chunk);
void Path_Clear();
bool Path_Exists(int index);
CPath* Path_Data(int index);
// "<undefined>" for an index out of range or an empty slot.
const char* Path_Name(int index);
int Path_Find(const char* name);
int Path_Count();
// A new empty path named "__newpath<index>"; its index.
int Path_Add();
// A copy of a path under a new name; -1 when the source does not exist.
int Path_Duplicate(int index);
// The destination (an index of the table, an empty slot included) becomes a copy of the source.
bool Path_Assign(int destination, int source);
bool Path_Delete(int index);
