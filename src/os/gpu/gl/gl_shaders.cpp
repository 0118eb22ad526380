// Generated programs that stand in for the fixed-function pipeline.
//
// Variants differ in what costs per-vertex work (lighting, vertex fog, pre-transformed
// positions, texture coordinates) and in flat shading, which needs a qualifier; everything else
// (texture-stage operations, alpha test, pixel fog) is chosen by uniforms. Plain coloured
// drawing (no light, no fog, nothing bound to stage 0) gets a vertex stage that only transforms
// the position and passes the colour on: on a software rasteriser every value handed from the
// vertex to the fragment stage costs set-up work per triangle on the drawing thread. The vertex stage turns the
// device's conventions into GL's: positions go through the row-vector world-view-projection
// product, then y is flipped (render targets are top-down), depth 0..1 is mapped onto GL's
// -1..1, and the geometry moves half a pixel so that pixel centres on whole coordinates land on
// GL's centres at half coordinates.
#include <cstdio>
#include <string>

#include "os/gpu/gl/gl_internal.h"

namespace gpu::gl {
namespace {

// Cannot compile alone: Program_Build supplies the version line and defines FLAT. Pre-transformed
// positions go from pixels back to clip space: x 400 in an 800-wide viewport at 0 gives 0.
// Multiplying by w, the inverse of a_pos.w, cancels in GL's divide but keeps interpolation
// perspective-correct. The last line serves both paths; the pixel offset is scaled by p.w so that
// it survives the divide, and with w 1 depth 0 becomes -1 and depth 1 stays 1. Light type 3 uses
// only a direction; others use a position whose w is the range. u_lightCount must not exceed 8.
const char* kVertex = R"(
layout(location = 0) in vec4 a_pos;
layout(location = 2) in vec4 a_colour;
#ifndef NO_TEXCOORDS
layout(location = 3) in vec2 a_tex;
#endif
uniform mat4 u_wvp;
uniform mat4 u_world;
uniform mat4 u_worldView;
uniform vec2 u_pixelOffset;
uniform vec4 u_viewport;
#ifdef LIGHTING
layout(location = 1) in vec3 a_normal;
uniform vec4 u_ambient;
uniform vec4 u_materialDiffuse;
uniform vec4 u_materialAmbient;
uniform int u_diffuseFromVertex;
uniform int u_lightCount;
uniform int u_lightType[8];
uniform vec4 u_lightPosition[8];
uniform vec3 u_lightDirection[8];
uniform vec4 u_lightDiffuse[8];
uniform vec4 u_lightAmbient[8];
uniform vec3 u_lightAtten[8];
#endif
#ifdef VERTEX_FOG
uniform int u_vertexFogMode;
uniform vec3 u_fogParams;
uniform int u_rangeFog;
out float v_fog;
#endif
FLAT out vec4 v_colour;
#ifndef NO_TEXCOORDS
out vec2 v_tex;
#endif
void main() {
#ifdef PRETRANSFORMED
  float w = a_pos.w != 0.0 ? 1.0 / a_pos.w : 1.0;
  vec4 p = vec4((a_pos.x - u_viewport.x) / u_viewport.z * 2.0 - 1.0,
                1.0 - (a_pos.y - u_viewport.y) / u_viewport.w * 2.0, a_pos.z, 1.0) * w;
#else
  vec4 p = u_wvp * vec4(a_pos.xyz, 1.0);
#endif
  vec4 colour = a_colour;
#ifdef LIGHTING
  vec4 diffuseMat = u_diffuseFromVertex != 0 ? a_colour : u_materialDiffuse;
  vec3 n = mat3(u_world) * a_normal;
  float nl = length(n);
  if (nl > 0.0) n /= nl;
  vec3 worldPos = (u_world * vec4(a_pos.xyz, 1.0)).xyz;
  vec3 acc = u_ambient.rgb * u_materialAmbient.rgb;
  for (int i = 0; i < u_lightCount; ++i) {
    vec3 l;
    float atten = 1.0;
    if (u_lightType[i] == 3) {
      // A light without a direction lights nothing (normalising it would give no number).
      if (dot(u_lightDirection[i], u_lightDirection[i]) == 0.0) continue;
      l = -normalize(u_lightDirection[i]);
    } else {
      vec3 d = u_lightPosition[i].xyz - worldPos;
      float dist = length(d);
      if (dist > u_lightPosition[i].w) continue;
      float den = u_lightAtten[i].x + u_lightAtten[i].y * dist + u_lightAtten[i].z * dist * dist;
      atten = den > 0.0 ? 1.0 / den : 1.0;
      l = dist > 0.0 ? d / dist : vec3(0.0);
    }
    acc += u_lightAmbient[i].rgb * u_materialAmbient.rgb * atten;
    acc += diffuseMat.rgb * u_lightDiffuse[i].rgb * max(dot(n, l), 0.0) * atten;
  }
  colour = vec4(clamp(acc, 0.0, 1.0), diffuseMat.a);
#endif
#ifdef VERTEX_FOG
  vec4 eye = u_worldView * vec4(a_pos.xyz, 1.0);
  float depth = u_rangeFog != 0 ? length(eye.xyz) : eye.z;
  float f = 1.0;
  if (u_vertexFogMode == 3) f = (u_fogParams.y - depth) / (u_fogParams.y - u_fogParams.x);
  else if (u_vertexFogMode == 1) f = exp(-u_fogParams.z * depth);
  else if (u_vertexFogMode == 2) f = exp(-(u_fogParams.z * depth) * (u_fogParams.z * depth));
  v_fog = clamp(f, 0.0, 1.0);
#endif
  v_colour = colour;
#ifndef NO_TEXCOORDS
  v_tex = a_tex;
#endif
  gl_Position = vec4(p.x + u_pixelOffset.x * p.w, -p.y + u_pixelOffset.y * p.w, 2.0 * p.z - p.w, p.w);
}
)";

// PLAIN_MODULATE returns before the combiner, alpha test and fog, so that variant suits only state
// that needs none of them. Otherwise colour and alpha are combined separately, and an unknown
// operation gives the vertex colour. Alpha is rounded to 0..255 before the test, so u_alphaRef is
// on that scale: 0.5 becomes 128. Linear fog takes its start from u_fogParams.x and its end from
// y; with 10 and 50, depth 20 gives 30 / 40 = 0.75, the share of the unfogged colour kept. Fog
// mode 4 takes the factor worked out per vertex, which exists only in VERTEX_FOG variants.
const char* kFragment = R"(
FLAT in vec4 v_colour;
#ifndef NO_TEXCOORDS
in vec2 v_tex;
#endif
#ifdef VERTEX_FOG
in float v_fog;
#endif
uniform sampler2D u_sampler;
uniform int u_hasTexture;
uniform int u_colourOp;
uniform int u_alphaOp;
uniform ivec2 u_colourArg;
uniform ivec2 u_alphaArg;
uniform int u_alphaTest;
uniform int u_alphaFunc;
uniform float u_alphaRef;
uniform int u_fogMode;
uniform vec3 u_fogParams;
uniform vec4 u_fogColour;
uniform int u_fogWFriendly;
uniform vec2 u_fogDepth;
uniform vec4 u_textureFactor;
layout(location = 0) out vec4 o_colour;

vec4 Arg(int a, vec4 tex) {
  if (a == 2) return tex;
  if (a == 3) return u_textureFactor;
  return v_colour;
}

vec4 Combine(int op, vec4 a1, vec4 a2) {
  if (op == 2) return a1;
  if (op == 3) return a2;
  if (op == 4) return a1 * a2;
  if (op == 5) return min(a1 * a2 * 2.0, 1.0);
  if (op == 6) return min(a1 * a2 * 4.0, 1.0);
  if (op == 7) return min(a1 + a2, 1.0);
  return v_colour;
}

bool Compare(int func, float a, float b) {
  if (func == 1) return false;
  if (func == 2) return a < b;
  if (func == 3) return a == b;
  if (func == 4) return a <= b;
  if (func == 5) return a > b;
  if (func == 6) return a != b;
  if (func == 7) return a >= b;
  return true;
}

void main() {
#ifdef NO_TEXCOORDS
  // Nothing is bound to stage 0, which samples as opaque white.
  vec4 tex = vec4(1.0);
#else
  vec4 tex = u_hasTexture != 0 ? texture(u_sampler, v_tex) : vec4(1.0);
#endif
#ifdef PLAIN_MODULATE
#ifdef NO_TEXCOORDS
  o_colour = v_colour;
#else
  o_colour = u_hasTexture != 0 ? tex * v_colour : v_colour;
#endif
  return;
#endif
  vec3 rgb = Combine(u_colourOp, Arg(u_colourArg.x, tex), Arg(u_colourArg.y, tex)).rgb;
  float a = Combine(u_alphaOp, Arg(u_alphaArg.x, tex), Arg(u_alphaArg.y, tex)).a;
  if (u_alphaTest != 0 && !Compare(u_alphaFunc, floor(a * 255.0 + 0.5), u_alphaRef)) discard;
  float f = 1.0;
  if (u_fogMode >= 1 && u_fogMode <= 3) {
    float d = u_fogWFriendly != 0 ? (1.0 / gl_FragCoord.w - u_fogDepth.x) / u_fogDepth.y : gl_FragCoord.z;
    if (u_fogMode == 3) f = (u_fogParams.y - d) / (u_fogParams.y - u_fogParams.x);
    else if (u_fogMode == 1) f = exp(-u_fogParams.z * d);
    else f = exp(-(u_fogParams.z * d) * (u_fogParams.z * d));
    f = clamp(f, 0.0, 1.0);
  }
#ifdef VERTEX_FOG
  if (u_fogMode == 4) f = v_fog;
#endif
  o_colour = vec4(mix(u_fogColour.rgb, rgb, f), a);
}
)";

// Returns 0 on failure after printing GL's log, so Program_Build only has to test the names.
GLuint Compile(GLenum type, const std::string& text) {
  std::string log;
  GLuint s = GLSL_Compile(type, text, &log);
  if (!s) std::fprintf(stderr, "gpu: fixed-function shader failed to compile: %s\n", log.c_str());
  return s;
}

}  // namespace

// Builds one variant. Both stages get the same defines, so the outputs of one and the inputs of
// the other appear and vanish together: with noTexCoords, v_tex is missing from both. *out is
// written only on success, and the caller then owns the program.
bool Program_Build(const ProgramKey& key, ProgramUniforms* out) {
  // GLSL wants the version before anything but comments and blank space, so the defines are added
  // after it.
  std::string head = "#version 330 core\n";
  if (key.lighting) head += "#define LIGHTING 1\n";
  if (key.vertexFog) head += "#define VERTEX_FOG 1\n";
  if (key.pretransformed) head += "#define PRETRANSFORMED 1\n";
  if (key.plainModulate) head += "#define PLAIN_MODULATE 1\n";
  if (key.noTexCoords) head += "#define NO_TEXCOORDS 1\n";
  // Defined in either case, because both texts use the word in a declaration. Left empty it means
  // smooth interpolation, the default.
  head += key.flat ? "#define FLAT flat\n" : "#define FLAT\n";
  GLuint vs = Compile(GL_VERTEX_SHADER, head + kVertex);
  GLuint fs = Compile(GL_FRAGMENT_SHADER, head + kFragment);
  // Both stages are compiled before the test, so errors in either are printed; whichever one did
  // compile must still be deleted.
  if (!vs || !fs) {
    if (vs) glDeleteShader(vs);
    if (fs) glDeleteShader(fs);
    return false;
  }
  GLuint p = glCreateProgram();
  glAttachShader(p, vs);
  glAttachShader(p, fs);
  glLinkProgram(p);
  // Attached shaders are only marked here and go away with the program, so this is right for the
  // failed link below as well.
  glDeleteShader(vs);
  glDeleteShader(fs);
  GLint ok = 0;
  glGetProgramiv(p, GL_LINK_STATUS, &ok);
  if (!ok) {
    glDeleteProgram(p);
    return false;
  }
  ProgramUniforms& u = *out;
  // Clears what an earlier build may have left in *out before the locations are filled in.
  u = ProgramUniforms{};
  u.program = p;
// A uniform that the variant leaves out, or that the compiler drops as unused, gets location -1,
// and GL ignores values set at -1. State can thus be set without asking which variant is in use:
// without lighting, u_ambient is simply -1.
#define QX_UNIFORM(field, name) u.field = glGetUniformLocation(p, name)
  QX_UNIFORM(wvp, "u_wvp");
  QX_UNIFORM(world, "u_world");
  QX_UNIFORM(worldView, "u_worldView");
  // Measured in clip units, where the viewport is 2 wide: half a pixel at 800 pixels is 1 / 800.
  QX_UNIFORM(pixelOffset, "u_pixelOffset");
  // Read only by the pre-transformed variant, which divides by z and w, the width and height;
  // neither may be 0 there.
  QX_UNIFORM(viewport, "u_viewport");
  QX_UNIFORM(colourOp, "u_colourOp");
  QX_UNIFORM(colourArg, "u_colourArg");
  // One ivec2 carries both arguments of the operation, x the first and y the second.
  QX_UNIFORM(alphaOp, "u_alphaOp");
  QX_UNIFORM(alphaArg, "u_alphaArg");
  QX_UNIFORM(hasTexture, "u_hasTexture");
  // Not set here; a sampler in a newly linked program reads texture unit 0.
  QX_UNIFORM(sampler, "u_sampler");
  QX_UNIFORM(alphaTest, "u_alphaTest");
  QX_UNIFORM(alphaFunc, "u_alphaFunc");
  QX_UNIFORM(alphaRef, "u_alphaRef");
  QX_UNIFORM(fogMode, "u_fogMode");
  // Chooses the per-vertex formula, while fogMode chooses what the fragment stage does; vertex fog
  // shows only when fogMode is 4.
  QX_UNIFORM(vertexFogMode, "u_vertexFogMode");
  // Declared in both stages but a single uniform in the linked program, so vertex and pixel fog
  // share start, end and density.
  QX_UNIFORM(fogParams, "u_fogParams");
  QX_UNIFORM(fogColour, "u_fogColour");
  QX_UNIFORM(fogWFriendly, "u_fogWFriendly");
  // Used only when fogWFriendly is set: x is taken from the pixel's w and the result is divided by
  // y, which must not be 0. With x 1 and y 99, a w of 10.9 gives 0.1.
  QX_UNIFORM(fogDepth, "u_fogDepth");
  QX_UNIFORM(rangeFog, "u_rangeFog");
  QX_UNIFORM(ambient, "u_ambient");
  QX_UNIFORM(materialDiffuse, "u_materialDiffuse");
  QX_UNIFORM(materialAmbient, "u_materialAmbient");
  QX_UNIFORM(diffuseFromVertex, "u_diffuseFromVertex");
  QX_UNIFORM(lightCount, "u_lightCount");
  // The location of an array is that of its first element, so one call with a count can fill
  // several lights.
  QX_UNIFORM(lightType, "u_lightType");
  QX_UNIFORM(lightPosition, "u_lightPosition");
  QX_UNIFORM(lightDirection, "u_lightDirection");
  QX_UNIFORM(lightDiffuse, "u_lightDiffuse");
  QX_UNIFORM(lightAmbient, "u_lightAmbient");
  QX_UNIFORM(lightAtten, "u_lightAtten");
  QX_UNIFORM(textureFactor, "u_textureFactor");
#undef QX_UNIFORM
  return true;
}

}  // namespace gpu::gl
