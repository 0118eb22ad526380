// The game's shaders: the SHDR chunk's records compiled at load (the HLSL pair of each record),
// each shader's table of uniforms, the pending and the applied shader, and the built-in uniforms
// that drawing with a shader receives from the 3-D state.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/game_file.h"
#include "os/gpu/gpu.h"

struct ShaderUniform {
  std::string name;
  int32_t constant = 0;  // index in its stage's constant table
  uint8_t vertex = 0;    // 1: in the vertex stage's table, 0: in the pixel stage's
  uint32_t registerSet = 0, registerIndex = 0, registerCount = 0;
  uint32_t parameterClass = 0, type = 0, bytes = 0, columns = 0, elements = 0;
};

struct Shader {
  int32_t index = -1;
  const char* name = nullptr;
  uint32_t type = 0;
  const char* sources[8] = {};  // (vertex, fragment) pairs; 4 and 5 are the HLSL pair
  std::string error;            // empty: none
  bool hasError = false;
  uint8_t errorInFragment = 0;
  std::vector<const char*> attributes;
  // The compiled part.
  gpu::VertexShader* vertexShader = nullptr;
  gpu::PixelShader* pixelShader = nullptr;
  std::vector<ShaderUniform> uniforms;
  // Built-in uniforms: qx_BaseTexture holds a sampler register, the others uniform indices;
  // -1 when the shader lacks one.
  int32_t baseTexture = -1, matrices = -1, lightsDirection = -1, lightsPosRange = -1, lightsColour = -1,
          ambientColour = -1, lightingEnabled = -1;
};

// Reads every record of the chunk and compiles it. A damaged record ends loading (an error
// naming SHDR); a shader that does not compile only keeps its message.
bool Shader_CompileAll(const GameChunk& chunk);
bool Shader_Compile(Shader* shader);
// Releases every shader (a new game, shutdown).
void Shader_FreeAll();
int32_t Shader_Count();
Shader* Shader_Get(int32_t index);  // null when out of range or empty
bool Shader_Exists(int32_t index);

void Shader_SetCurrent(Shader* shader);
Shader* Shader_Pending();
Shader* Shader_Applied();
bool Shader_Dirty();
void Shader_Apply();
void Shader_Set(Shader* shader);
// Unbinds the device's shaders for a pass of the engine's own (the screen blit), and binds the
// applied shader's again afterwards.
void Shader_SuspendDevice();
void Shader_ResumeDevice();

bool Shader_SetUniformI(int32_t uniform, const int32_t* values, int count);
bool Shader_SetUniformIArray(int32_t uniform, const int32_t* values, int registers);
bool Shader_SetUniformF(int32_t uniform, const float* values, int count);
bool Shader_SetUniformFArray(int32_t uniform, const float* values, int registers);
bool Shader_SetUniformMatrix(int32_t uniform, const float* matrices, int count);
int32_t Shader_FindUniform(const Shader* shader, const char* name);
int32_t Shader_FindSampler(const Shader* shader, const char* name);
