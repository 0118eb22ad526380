// Drawing built-ins called through the function table over the recording device, with run-time
// errors collected instead of shown. Used by the graphics and world tests of drawing built-ins.
#pragma once

#include <string>
#include <vector>

#include "app/builtin_families.h"
#include "gfx_fixture.h"
#include "graphics/d3d_texture.h"
#include "graphics/sprite.h"
#include "graphics/texture_table.h"
#include "script/error.h"
#include "script/function_table.h"
#include "world/run_state.h"

class GfxBuiltinsFixture : public RecordingFixture {
 protected:
  static void SetUpTestSuite() {
    int id;
    if (!Function_Find("draw_sprite", &id)) Builtins_RegisterAll();
  }
  void SetUp() override {
    RecordingFixture::SetUp();
    GR_Texture_ClearTable();
    saved_ = g_ErrorHooks;
    g_ErrorHooks = ErrorHooks{};
    g_ErrorHooks.errorForm = Form;
    g_ShowErrorForm = true;
    g_AbortOnAllErrors = false;
    g_ErrorAborting = false;
    Forms().clear();
    room_ = g_RunState.room;
    g_RunState.room = nullptr;
    Sprite_DeleteAll();
  }
  void TearDown() override {
    g_RunState.room = room_;
    g_ErrorHooks = saved_;
    Sprite_DeleteAll();
    GR_Texture_FreeAll();
    RecordingFixture::TearDown();
  }
  // The texts of the error forms shown since the test began (or since they were cleared).
  static std::vector<std::string>& Forms() {
    static std::vector<std::string> forms;
    return forms;
  }
  RValue Call(const char* name, std::vector<double> args, ScriptInstance* self = nullptr) {
    std::vector<RValue> a(args.size());
    for (size_t i = 0; i < args.size(); ++i) {
      a[i].kind = VALUE_REAL;
      a[i].val = args[i];
    }
    return CallValues(name, std::move(a), self);
  }
  // The same with arguments of any kind.
  RValue CallValues(const char* name, std::vector<RValue> a, ScriptInstance* self = nullptr) {
    int id = -1;
    EXPECT_TRUE(Function_Find(name, &id)) << name;
    const char* n;
    TRoutine fn = nullptr;
    int argc;
    RValue result{};
    if (!Function_GetInfo(id, &n, &fn, &argc) || fn == nullptr) return result;
    fn(result, self, self, static_cast<int>(a.size()), a.data());
    return result;
  }
  // The texture bound to stage 0 when the last primitive was drawn.
  const void* LastDrawnTexture() const {
    const void* bound = nullptr, *drawn = nullptr;
    for (const auto& c : device->calls) {
      if (c.name == "SetTexture" && c.a == 0) bound = c.object;
      if (c.name == "DrawPrimitive") drawn = bound;
    }
    return drawn;
  }
  // A call that fails: its result, and the text of the one error form it shows (none for a
  // null message).
  struct FailureCase {
    const char* name;
    std::vector<double> args;
    const char* message;
    double result;
  };
  void ExpectFailures(const std::vector<FailureCase>& cases) {
    for (const FailureCase& c : cases) {
      Forms().clear();
      RValue r = Call(c.name, c.args);
      EXPECT_EQ(r.kind, VALUE_REAL) << c.name;
      EXPECT_EQ(r.val, c.result) << c.name;
      if (c.message == nullptr) {
        EXPECT_TRUE(Forms().empty()) << c.name;
        continue;
      }
      ASSERT_EQ(Forms().size(), 1u) << c.name;
      EXPECT_NE(Forms()[0].find(c.message), std::string::npos) << c.name << ": " << Forms()[0];
    }
  }

 private:
  static bool Form(const char* text, bool) {
    Forms().push_back(text);
    return false;  // Ignore
  }
  ErrorHooks saved_;
  CRoom* room_ = nullptr;
};
