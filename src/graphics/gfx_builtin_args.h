// Argument conversions shared by the drawing built-ins: every number is read as a real whatever
// its kind (a missing argument reads 0), converted by the one rounding rule each built-in names.
#pragma once

#include <cmath>
#include <cstdint>

#include "base/number.h"
#include "script/function_table.h"

#define GFX_BUILTIN(name) void F_##name(RValue& Result, CInstance* self, CInstance* other, int argc, RValue* arg)

namespace gfx_args {

inline double Real(int argc, const RValue* arg, int i) {
  return (i < argc && arg != nullptr && (arg[i].kind & KIND_MASK) == VALUE_REAL) ? arg[i].val : 0.0;
}
inline float Float(int argc, const RValue* arg, int i) { return static_cast<float>(Real(argc, arg, i)); }
// Rounded to the nearest integer, halves to even.
inline int32_t Nearest(int argc, const RValue* arg, int i) { return Real_RoundToInt32(Real(argc, arg, i)); }
// Narrowed to float first, then rounded.
inline int32_t Nearest32(int argc, const RValue* arg, int i) {
  return Real_RoundToInt32(static_cast<double>(Float(argc, arg, i)));
}
inline int32_t Trunc(int argc, const RValue* arg, int i) { return Real_ToInt32(Real(argc, arg, i)); }
inline bool Bool(int argc, const RValue* arg, int i) { return Real(argc, arg, i) >= 0.5; }
inline void SetReal(RValue& r, double v) {
  r.kind = VALUE_REAL;
  r.val = v;
}

}  // namespace gfx_args

// Registrars of the drawing built-ins (one per file).
void GfxDraw_RegisterState();
void GfxDraw_RegisterSprites();
void GfxDraw_RegisterTextures();
void GfxDraw_RegisterTiles();
