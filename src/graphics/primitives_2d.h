// The untextured 2-D shapes (points, lines, rectangles, circles, ellipses, rounded rectangles,
// triangles, arrows, buttons, health bars) and the user-built primitives. Every shape writes its
// vertices straight into the vertex batch at the current drawing depth. Colours are engine
// colours (0xBBGGRR); they take the draw alpha unless an alpha is given.
#pragma once

#include <cstdint>

void GR_Draw_Init();
void GR_Draw_Set_Circle_Precision(int32_t n);
int32_t GR_Draw_Get_Circle_Precision();

void GR_Draw_Point(float x, float y);
void GR_Draw_Point_Colour(float x, float y, uint32_t colour);
void GR_Draw_Line(float x1, float y1, float x2, float y2);
void GR_Draw_Line_Colour(float x1, float y1, float x2, float y2, uint32_t c1, uint32_t c2);
void GR_Draw_Line_Width(float x1, float y1, float x2, float y2, float width);
void GR_Draw_Line_Width_Colour(float x1, float y1, float x2, float y2, float width, uint32_t c1, uint32_t c2);
void GR_Draw_Triangle(float x1, float y1, float x2, float y2, float x3, float y3, bool outline);
void GR_Draw_Triangle_Colour(float x1, float y1, float x2, float y2, float x3, float y3, uint32_t c1, uint32_t c2,
                             uint32_t c3, bool outline);
void GR_Draw_Rectangle(float x1, float y1, float x2, float y2, bool outline);
void GR_Draw_Rectangle_Colour(float x1, float y1, float x2, float y2, uint32_t c1, uint32_t c2, uint32_t c3,
                              uint32_t c4, bool outline);
void GR_Draw_Circle(float x, float y, float r, bool outline);
void GR_Draw_Circle_Colour(float x, float y, float r, uint32_t c1, uint32_t c2, bool outline);
void GR_Draw_Ellipse(float x1, float y1, float x2, float y2, bool outline);
void GR_Draw_Ellipse_Colour(float x1, float y1, float x2, float y2, uint32_t c1, uint32_t c2, bool outline);
void GR_Draw_RoundRect(float x1, float y1, float x2, float y2, float cw, float ch, bool outline);
void GR_Draw_RoundRect_Colour(float x1, float y1, float x2, float y2, float cw, float ch, uint32_t c1, uint32_t c2,
                              bool outline);
void GR_Draw_Arrow(float x1, float y1, float x2, float y2, float size);
void GR_Draw_Button(float x1, float y1, float x2, float y2, bool up);
void GR_Draw_Healthbar(float x1, float y1, float x2, float y2, float amount, uint32_t back, uint32_t minColour,
                       uint32_t midColour, uint32_t maxColour, int32_t direction, bool showBack, bool showBorder);
uint32_t GR_Merge_Colour(uint32_t c1, uint32_t c2, float t);

// User primitives: kind 1 point list .. 6 triangle fan; texture -1 none, a texture id, or a
// texture-page entry handle.
void GR_Draw_Primitive_Begin(int32_t kind, int64_t texture);
void GR_Draw_Primitive_Vertex(float x, float y);
void GR_Draw_Primitive_Vertex_Colour(float x, float y, uint32_t colour, float alpha);
void GR_Draw_Primitive_Vertex_Texture(float x, float y, float u, float v);
void GR_Draw_Primitive_Vertex_Texture_Colour(float x, float y, float u, float v, uint32_t colour, float alpha);
void GR_Draw_Primitive_End();
int32_t GR_Draw_Primitive_Count();  // vertices collected so far (tests)
