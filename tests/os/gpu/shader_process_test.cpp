// The compiler process's life beside the player: it never dumps core.
#include <gtest/gtest.h>

#include <dirent.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "os/gpu/shader_compiler.h"
#include "os/gpu/shader_compiler_process.h"

namespace {

using namespace gpu;

const char* kPlain = "float4 main(float4 c : COLOR0) : COLOR0 { return c; }";
// glslang's front end reads through a null pointer on this body.
const char* kFatal = "float4 main() : COLOR0 { float4 c = abs(x ++i); return c; }";

bool CompileText(const char* text, std::string* errors) {
  CompiledShader out;
  return Shader_CompileHLSL(STAGE_PIXEL, text, std::strlen(text), &out, errors);
}

// With core dumps allowed (`ulimit -c unlimited`), a compiler that dies on a text wrote a core
// file of the player's size into the working directory. Its limit is 0.
TEST(ShaderCompilerProcess, ACompilerThatDiesWritesNoCoreFile) {
  std::string dir = testing::TempDir() + "/core_check";
  ASSERT_EQ(mkdir(dir.c_str(), 0700), 0);
  char back[4096];
  ASSERT_NE(getcwd(back, sizeof back), nullptr);
  rlimit saved{};
  ASSERT_EQ(getrlimit(RLIMIT_CORE, &saved), 0);
  rlimit raised{saved.rlim_max, saved.rlim_max};
  ASSERT_EQ(setrlimit(RLIMIT_CORE, &raised), 0);
  ShaderCompilerProcess_End();  // the next child starts in the new directory
  ASSERT_EQ(chdir(dir.c_str()), 0);
  std::string errors;
  EXPECT_FALSE(CompileText(kFatal, &errors));
  EXPECT_EQ(errors, "the shader compiler stopped on this text\n");
  EXPECT_TRUE(CompileText(kPlain, &errors)) << errors;
  rlimit child{1, 1};
  ASSERT_EQ(prlimit(ShaderCompilerProcess_Id(), RLIMIT_CORE, nullptr, &child), 0);
  EXPECT_EQ(child.rlim_cur, 0u);
  EXPECT_EQ(child.rlim_max, 0u);
  EXPECT_EQ(chdir(back), 0);
  setrlimit(RLIMIT_CORE, &saved);
  DIR* d = opendir(dir.c_str());
  ASSERT_NE(d, nullptr);
  std::string left;
  while (dirent* e = readdir(d)) {
    std::string name = e->d_name;
    if (name == "." || name == "..") continue;
    left += name + " ";
    unlink((dir + "/" + name).c_str());
  }
  closedir(d);
  EXPECT_EQ(left, "");
}

}  // namespace
