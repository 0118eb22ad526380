// The particle built-ins through the function table: every name with its argument count, the
// argument conversions (halves to even, flags at 0.5, 32-bit floats) and the answers.
#include <cmath>
#include <vector>

#include "particle_fixture.h"
#include "particles/particle_builtins.h"
#include "particles/particle_regions.h"
#include "script/function_table.h"
#include "support/builtin_call.h"

namespace {

// Drives the particle built-ins by name, the way a script call reaches them, and checks either the
// number they answer or the state they leave in the particle types and systems. Call packs plain
// doubles as real values, runs the named function on the shared result and hands back its number,
// so a test can chain calls and then read the records directly. The function table is filled once
// for the suite, while the tests count on empty particle tables: the first type and the first
// system made in a test must get index 0.
class ParticleBuiltinsTest : public ParticleTest {
 protected:
  static void SetUpTestSuite() {
    int id;
    // One name stands for the whole set: if it is found, registration is skipped. A second
    // registration could break the unbroken run of ids that the table test expects from this name
    // on.
    if (!Function_Find("part_type_create", &id)) Particle_RegisterBuiltins();
  }
  void TearDown() override {
    // The result is a member that outlives each call, so what the last call left in it is released
    // here, before the base fixture's own teardown.
    RValue_Free(&result);
    ParticleTest::TearDown();
  }
  // Calls `name` with real arguments; the result starts as the real 5 so that a built-in that
  // does not write it shows.
  double Call(const char* name, std::vector<double> values) {
    std::vector<RValue> args;
    for (double v : values) {
      // Zeroed first, so the fields not set below hold no stray bytes.
      RValue r{};
      r.kind = VALUE_REAL;
      r.val = v;
      args.push_back(r);
    }
    // No test here expects 5 as an answer, so a result left untouched fails the caller's
    // comparison wherever the answer is checked.
    testvalues::CallBuiltin(result, 5, name, args);
    // This check does not stop the test: after a wrong kind the number is still returned and
    // compared.
    EXPECT_EQ(result.kind, static_cast<uint32_t>(VALUE_REAL)) << name;
    return result.val;
  }
  RValue result{};
};

TEST_F(ParticleBuiltinsTest, EveryNameIsRegisteredWithItsArgumentCount) {
  struct Entry {
    const char* name;
    int argc;
  } entries[] = {
      {"part_type_create", 0}, {"part_type_destroy", 1}, {"part_type_exists", 1}, {"part_type_clear", 1},
      {"part_type_shape", 2}, {"part_type_sprite", 5}, {"part_type_size", 5}, {"part_type_scale", 3},
      {"part_type_life", 3}, {"part_type_step", 3}, {"part_type_death", 3}, {"part_type_speed", 5},
      {"part_type_direction", 5}, {"part_type_orientation", 6}, {"part_type_gravity", 3},
      {"part_type_color_mix", 3}, {"part_type_color_rgb", 7}, {"part_type_color_hsv", 7},
      {"part_type_color1", 2}, {"part_type_color2", 3}, {"part_type_color3", 4}, {"part_type_color", 4},
      {"part_type_alpha1", 2}, {"part_type_alpha2", 3}, {"part_type_alpha3", 4}, {"part_type_alpha", 4},
      {"part_type_blend", 2}, {"part_system_create", 0}, {"part_system_destroy", 1}, {"part_system_exists", 1},
      {"part_system_clear", 1}, {"part_system_draw_order", 2}, {"part_system_depth", 2},
      {"part_system_position", 3}, {"part_system_automatic_update", 2}, {"part_system_automatic_draw", 2},
      {"part_system_update", 1}, {"part_system_drawit", 1}, {"part_particles_create", 5},
      {"part_particles_create_color", 6}, {"part_particles_clear", 1}, {"part_particles_count", 1},
      {"part_emitter_create", 1}, {"part_emitter_destroy", 2}, {"part_emitter_destroy_all", 1},
      {"part_emitter_exists", 2}, {"part_emitter_clear", 2}, {"part_emitter_region", 8}, {"part_emitter_burst", 4},
      {"part_emitter_stream", 4}, {"part_attractor_create", 1}, {"part_attractor_destroy", 2},
      {"part_attractor_destroy_all", 1}, {"part_attractor_exists", 2}, {"part_attractor_clear", 2},
      {"part_attractor_position", 4}, {"part_attractor_force", 6}, {"part_destroyer_create", 1},
      {"part_destroyer_destroy", 2}, {"part_destroyer_destroy_all", 1}, {"part_destroyer_exists", 2},
      {"part_destroyer_clear", 2}, {"part_destroyer_region", 7}, {"part_deflector_create", 1},
      {"part_deflector_destroy", 2}, {"part_deflector_destroy_all", 1}, {"part_deflector_exists", 2},
      {"part_deflector_clear", 2}, {"part_deflector_region", 6}, {"part_deflector_kind", 3},
      {"part_deflector_friction", 3}, {"part_changer_create", 1}, {"part_changer_destroy", 2},
      {"part_changer_destroy_all", 1}, {"part_changer_exists", 2}, {"part_changer_clear", 2},
      {"part_changer_region", 7}, {"part_changer_kind", 3}, {"part_changer_types", 4},
      {"effect_create_below", 5}, {"effect_create_above", 5}, {"effect_clear", 0},
  };
  // Ties the list to the fixed bound of the loop below; a name added to the list alone fails here
  // instead of going unchecked.
  EXPECT_EQ(sizeof entries / sizeof entries[0], 82u);
  EXPECT_EQ(Particle_BuiltinCount(), 82);
  int first = -1;
  // Fatal on failure, since every id below is measured from this one.
  ASSERT_TRUE(Function_Find("part_type_create", &first));
  for (int i = 0; i < 82; ++i) {
    int id = -1;
    ASSERT_TRUE(Function_Find(entries[i].name, &id)) << entries[i].name;
    // For example, part_type_destroy must be first + 1 and effect_clear, the last, first + 81. A
    // built-in registered in the middle shifts all the later ones.
    EXPECT_EQ(id, first + i) << entries[i].name;  // registered in this order
    EXPECT_EQ(Function_GetArgCount(id), entries[i].argc) << entries[i].name;
  }
  // The two aliases are the same functions.
  int a, b;
  // The loop above gave the two names different ids, so the functions behind the ids are compared,
  // not the ids.
  ASSERT_TRUE(Function_Find("part_type_color", &a) && Function_Find("part_type_color3", &b));
  EXPECT_EQ(Function_Record(a)->function, Function_Record(b)->function);
  ASSERT_TRUE(Function_Find("part_type_alpha", &a) && Function_Find("part_type_alpha3", &b));
  EXPECT_EQ(Function_Record(a)->function, Function_Record(b)->function);
}

TEST_F(ParticleBuiltinsTest, AnswersAndTheNeutralResult) {
  EXPECT_EQ(Call("part_type_create", {}), 0);
  // Types and systems are numbered separately, each from 0.
  EXPECT_EQ(Call("part_system_create", {}), 0);
  EXPECT_EQ(Call("part_system_create", {}), 1);
  EXPECT_EQ(Call("part_type_exists", {0}), 1);
  EXPECT_EQ(Call("part_type_exists", {-1}), 0);
  EXPECT_EQ(Call("part_system_exists", {2}), 0);
  EXPECT_EQ(Call("part_system_exists", {1e12}), 0);  // out of the integer range
  EXPECT_EQ(Call("part_particles_create", {0, 1, 2, 0, 3}), 0);  // a function that answers nothing: 0
  EXPECT_EQ(Call("part_particles_count", {0}), 3);
  // Counting in a system that does not exist answers 0, not the -1 that a failed creation gives.
  EXPECT_EQ(Call("part_particles_count", {9}), 0);
  EXPECT_EQ(Call("part_emitter_create", {0}), 0);
  EXPECT_EQ(Call("part_emitter_exists", {0, 0}), 1);
  // System 1 existed until here, so the creations below meet an index that was once valid, and
  // must answer -1 where system 0 gave 0.
  EXPECT_EQ(Call("part_system_destroy", {1}), 0);
  for (const char* create : {"part_emitter_create", "part_attractor_create", "part_destroyer_create",
                             "part_deflector_create", "part_changer_create"})
    EXPECT_EQ(Call(create, {1}), -1) << create;
  EXPECT_EQ(Call("part_system_exists", {1}), 0);
}

TEST_F(ParticleBuiltinsTest, ArgumentsAreConvertedByTheirKind) {
  Call("part_type_create", {});
  Call("part_system_create", {});
  const ParticleType& t = *ParticleType_Get(0);
  // Lives are whole numbers, halves to even; indices likewise (0.5 is type 0).
  Call("part_type_life", {0.5, 10.5, 11.5});
  // Rounding halves up would give 11 here, and would also have sent the call to type 1, which was
  // never created.
  EXPECT_EQ(t.lifeMin, 10);
  EXPECT_EQ(t.lifeMax, 12);
  Call("part_type_step", {0, -2.5, 1.5});
  EXPECT_EQ(t.stepNumber, -2);
  // Together with -2.5 becoming -2, this rules out plain truncation, which would give 1.
  EXPECT_EQ(t.stepType, 2);
  // Flags are true from 0.5.
  Call("part_type_sprite", {0, 3, 0.49, 0.5, 7});
  EXPECT_EQ(t.sprite, 3);
  EXPECT_EQ(t.animate, 0);
  EXPECT_EQ(t.stretch, 1);
  // The 7 is stored as 1: a flag is reduced to 0 or 1, not kept as the number passed.
  EXPECT_EQ(t.random, 1);
  // Other numbers are 32-bit floats.
  Call("part_type_size", {0, 0.1, 1e40, -0.3, 2});
  EXPECT_EQ(t.size.min, 0.1f);
  // 1e40 is beyond the largest 32-bit float, about 3.4e38, so it turns into infinity and is not
  // clamped.
  EXPECT_TRUE(std::isinf(t.size.max));
  EXPECT_EQ(t.size.increment, -0.3f);
  Call("part_type_color_rgb", {0, 10.5, 11.5, 0, 255, 254.5, 255.5});
  EXPECT_EQ(t.colourMode, 3);
  EXPECT_EQ(t.colour[0], 10u);
  EXPECT_EQ(t.colour[1], 12u);
  EXPECT_EQ(t.colour[4], 254u);
  // 255.5 rounds to the even 256 and is kept, so a colour part is not limited to 255 at this
  // point.
  EXPECT_EQ(t.colour[5], 256u);
  Call("part_type_alpha2", {0, 1, 0});
  // Only the two ends, 1 and 0, were passed; the middle value is their mean, (1 + 0) / 2.
  EXPECT_EQ(t.alpha2, 0.5f);
  Call("part_type_color", {0, 1, 2, 3});
  EXPECT_EQ(t.colourMode, 2);
  Call("part_particles_create_color", {0, 2.5, 3.25, 0, 0x123456, 2.5});
  // The count 2.5 rounds to 2. Fatal on failure, because both particles are read next.
  ASSERT_EQ(ParticleSystem_Count(0), 2);
  EXPECT_EQ(P(0, 0).x, 2.5f);
  EXPECT_EQ(P(0, 0).y, 3.25f);
  EXPECT_EQ(P(0, 1).colour, 0x123456u);
  Call("part_system_automatic_draw", {0, 0.4});
  EXPECT_EQ(ParticleSystem_Get(0)->automaticDraw, 0);
  Call("part_system_depth", {0, -12.75});
  EXPECT_EQ(ParticleSystem_Get(0)->depth, -12.75f);
  Call("part_emitter_create", {0});
  Call("part_emitter_region", {0, 0, 1, 2, 3, 4, 1.5, 0.5});
  const ParticleEmitter& e = *ParticleSystem_Get(0)->emitters.elements[0];
  EXPECT_EQ(e.shape, 2);
  // The same 0.5 that sets a flag gives 0 here, since the distribution is converted as a whole
  // number.
  EXPECT_EQ(e.distribution, 0);
  EXPECT_EQ(e.yMax, 4.0f);
  Call("part_attractor_create", {0});
  Call("part_attractor_force", {0, 0, 1.5, 20, 2, 0.2});
  const ParticleAttractor& a = *ParticleSystem_Get(0)->attractors.elements[0];
  EXPECT_EQ(a.force, 1.5f);
  EXPECT_EQ(a.kind, 2);
  // The last argument, 0.2, is a flag below 0.5, while the 2 before it is kept as a number.
  EXPECT_EQ(a.additive, 0);
}

TEST_F(ParticleBuiltinsTest, BadIndicesAreIgnoredSilently) {
  for (const char* name : {"part_type_destroy", "part_type_clear", "part_system_clear", "part_system_update",
                           "part_system_drawit", "part_particles_clear", "part_emitter_destroy_all"})
    EXPECT_EQ(Call(name, {-7}), 0) << name;
  EXPECT_EQ(Call("part_emitter_burst", {-1, 0, 0, 10}), 0);
  EXPECT_EQ(Call("part_changer_types", {4, 4, 0, 0}), 0);
  // Both tables are still empty, so none of the calls above made an entry for the index it was
  // given. This holds only while the test itself creates nothing.
  EXPECT_EQ(ParticleSystem_TableCount(), 0);
  EXPECT_EQ(ParticleType_Count(), 0);
}

}  // namespace
