// Graphics stand-in: no vertex builder.
#include "standin/graphics.h"

void VertexBuilder_SetChecked(bool) {}
