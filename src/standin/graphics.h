// Stand-in for the part of graphics not built yet: the vertex builder. Built into qx_graphics;
// whoever builds it moves its lines out of this header and graphics.cpp.
#pragma once

// The vertex builder's fast-path switch: true puts back the writers, vertex_submit and
// vertex_freeze that check their arguments, false the release forms. The stand-in has no vertex
// builder to switch.
void VertexBuilder_SetChecked(bool checked);
