// The compiler process: one child process, forked at the first compile, that runs the front end
// (shader_compiler_front.h) for every text in turn, with glslang's built-in tables built once.
// glslang reads through null pointers and loops on some hostile texts; in the child such a text
// fails alone ("the shader compiler stopped on this text"), and the next compile starts a new
// child. While a compile runs the player watches it:
//   - one compile may take kShaderCompileSeconds of the child's processor time, and all compiles
//     together what ShaderCompilerProcess_SetBudget allows (the child's whole processor time,
//     each start of a child and each stall below count in it); past either the child is ended and
//     the text refused;
//   - a child that does not run for kShaderCompileStallSeconds while the player waits for it
//     (stopped by a signal) is ended and the text refused;
//   - a stop request (SIGINT, SIGTERM, the window's close button) ends the child at once and the
//     compile fails with kShaderCompileStoppedMessage, so the caller can end the player;
//   - a child that dies while idle is reaped at once and replaced at the next compile; the child
//     never dumps core;
//   - the child has 1 GiB of address space more than the player had when it was forked (not in
//     the sanitizer builds, whose shadow memory takes the whole address space).
// Where no child can be made, the front end runs in the player's process.
#pragma once

#include <cstddef>

#include "os/gpu/shader_compiler_front.h"

namespace gpu {

constexpr double kShaderCompileSeconds = 20;      // one text
constexpr double kShaderGameCompileSeconds = 30;  // the budget of a game's load
constexpr double kShaderCompileStallSeconds = 5;  // a child standing still (wall clock)
constexpr const char* kShaderCompileStoppedMessage = "the shader compile was stopped\n";

// The front end for one text in the compiler process, bounded and watched as above.
bool ShaderCompilerProcess_Compile(ShaderStage stage, const char* text, size_t length, ShaderFrontEndResult* out);

// From now on the compiles together may take `seconds` of the compiler's processor time; a text
// compiled after that is refused. 0 lifts the bound.
void ShaderCompilerProcess_SetBudget(double seconds);

// The time counted against the budget since it was last set.
double ShaderCompilerProcess_Spent();

// With true, the compiles from now on run the front end in the player's process, as where no
// child can be made (the benchmark compares the two ways).
void ShaderCompilerProcess_RunInPlayer(bool inPlayer);

// Ends the child (tests; the next compile starts another). Its process id, 0 when none runs.
void ShaderCompilerProcess_End();
int ShaderCompilerProcess_Id();

}  // namespace gpu
