// Pieces of the hand-written OpenGL programs that the gfx benchmarks set beside the engine.
#pragma once

#define GL_GLEXT_PROTOTYPES 1
#include <GL/glcorearb.h>

namespace hand_gl {

// A linked program of a vertex and a fragment shader source.
inline GLuint Program(const char* vertexSource, const char* fragmentSource) {
  auto shader = [](GLenum type, const char* src) {
    GLuint s = glCreateShader(type);
    glShaderSource(s, 1, &src, nullptr);
    glCompileShader(s);
    return s;
  };
  GLuint program = glCreateProgram();
  glAttachShader(program, shader(GL_VERTEX_SHADER, vertexSource));
  glAttachShader(program, shader(GL_FRAGMENT_SHADER, fragmentSource));
  glLinkProgram(program);
  return program;
}

// Starts a frame into a framebuffer of side `size` with the engine's 2-D state (no depth test, no
// culling, alpha blending), cleared to opaque black.
inline void BeginFrame(GLuint fbo, int size) {
  glBindFramebuffer(GL_FRAMEBUFFER, fbo);
  glViewport(0, 0, size, size);
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_CULL_FACE);
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glClearColor(0, 0, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT);
}

}  // namespace hand_gl
