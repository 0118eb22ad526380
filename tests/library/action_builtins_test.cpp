// The action built-ins on a bare instance: motion with the relative flag off and on, the move
// grid, alarms and paths; the particle actions' tables; captions and the cursor; the mouse test;
// the dice; and the reports of missing resources and bad arguments as a table.
#include <sys/stat.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>

#include "base/random.h"
#include "input/input_state.h"
#include "library/action_builtins.h"
#include "library_test_util.h"
#include "os/dialog/dialog.h"
#include "particles/particle_system.h"
#include "script/variables/variables.h"
#include "support/test_files.h"
#include "world/instance.h"
#include "world/run_state.h"
#include "world/script_links.h"

using namespace libtest;

namespace {

// Drives the action built-ins by name against one bare instance and then compares that instance's
// fields, the run state, the particle tables or the captured reports with expected values. The
// fixture prepares the script links, variables and run state before it creates the instance, and
// TearDown undoes this in reverse. The relative flag is state shared by the whole process, so both
// SetUp and TearDown switch it off, and a test that needs it sets it just before the call. Table
// tests reuse the same instance for their rows, so a row must preset the fields it judges.
class ActionBuiltins : public LibraryTest {
 protected:
  void SetUp() override {
    LibraryTest::SetUp();
    World_InstallScriptLinks();
    Variable_BuiltIn_Init();
    Run_Init();
    Action_SetRelative(false);
    // The start position 10, 20 matters to tests that never place the instance themselves, such as
    // the relative target in the direct forms test.
    m_Inst = new CInstance(10, 20, 100001, -1, false);
  }
  void TearDown() override {
    Action_SetRelative(false);
    delete m_Inst;
    Run_Free();
    LibraryTest::TearDown();
  }
  // Calls a built-in with m_Inst as the calling instance. A result that is not a real comes back
  // as -999, so a comparison with 0 or 1 fails instead of reading another kind's payload as a
  // number.
  double CallSelf(const char* name, std::vector<RValue> args) {
    RValue& r = Call(name, std::move(args), m_Inst);
    return r.kind == static_cast<uint32_t>(VALUE_REAL) ? r.val : -999;
  }
  CInstance* m_Inst = nullptr;
};

// The instance's motion before and after one action.
struct Motion {
  // Rows fill these by position, so the order counts. Vertical speed grows downwards: direction 90
  // at speed 2 is a vspeed of -2.
  float x, y, hspeed, vspeed;
};

// The flag means different things to different actions. Relative action_set_motion adds vectors,
// so (5, 0) plus 2 upwards is (5, -2). Relative action_move adds speeds and takes the new
// direction: moving right at 3, the up arrow with 4 gives 3 + 4 = 7 upwards, a vspeed of -7. The
// nine characters run from the bottom row to the top, left to right, so the first is down-left and
// the eighth is up.
TEST_F(ActionBuiltins, MotionWithTheRelativeFlagOffAndOn) {
  struct Case {
    bool relative;
    const char* name;
    std::vector<RValue> args;
    Motion before;
    Motion after;
  } cases[] = {
      {false, "action_set_hspeed", {R(3)}, {10, 20, 2, 0}, {10, 20, 3, 0}},
      {true, "action_set_hspeed", {R(3)}, {10, 20, 2, 0}, {10, 20, 5, 0}},
      {true, "action_set_vspeed", {R(-1)}, {10, 20, 0, 2}, {10, 20, 0, 1}},
      {false, "action_set_motion", {R(90), R(2)}, {10, 20, 5, 0}, {10, 20, 0, -2}},
      {true, "action_set_motion", {R(90), R(2)}, {10, 20, 5, 0}, {10, 20, 5, -2}},
      {false, "action_move_to", {R(3), R(4)}, {10, 20, 0, 0}, {3, 4, 0, 0}},
      {true, "action_move_to", {R(3), R(4)}, {10, 20, 0, 0}, {13, 24, 0, 0}},
      // Nine zeros leave the motion; the centre alone stops; one arrow sets (or adds) the speed.
      {false, "action_move", {T("000000000"), R(4)}, {10, 20, 1, 1}, {10, 20, 1, 1}},
      {false, "action_move", {T("000010000"), R(4)}, {10, 20, 1, 1}, {10, 20, 0, 0}},
      {false, "action_move", {T("000001000"), R(4)}, {10, 20, 0, 1}, {10, 20, 4, 0}},
      {true, "action_move", {T("000000010"), R(4)}, {10, 20, 3, 0}, {10, 20, 0, -7}},
      {false, "action_move", {T("100000000"), R(2)}, {10, 20, 0, 0},
       {10, 20, static_cast<float>(-std::sqrt(2.0)), static_cast<float>(std::sqrt(2.0))}},
      {false, "action_reverse_xdir", {}, {10, 20, 2, 3}, {10, 20, -2, 3}},
      {false, "action_reverse_ydir", {}, {10, 20, 2, 3}, {10, 20, 2, -3}},
      {false, "action_move_point", {R(10), R(30), R(3)}, {10, 20, 0, 0}, {10, 20, 0, 3}},
      {true, "action_move_point", {R(-5), R(0), R(3)}, {10, 20, 0, 0}, {10, 20, -3, 0}},
  };
  for (const Case& c : cases) {
    // Rows share the instance, so position and both speeds are set afresh; otherwise a row would
    // start from the result of the one before.
    m_Inst->SetPosition(c.before.x, c.before.y);
    m_Inst->SetHspeed(c.before.hspeed);
    m_Inst->SetVspeed(c.before.vspeed);
    Action_SetRelative(c.relative);
    CallSelf(c.name, c.args);
    std::string what = std::string(c.name) + (c.relative ? " relative" : "");
    EXPECT_FLOAT_EQ(m_Inst->i_x, c.after.x) << what;
    EXPECT_FLOAT_EQ(m_Inst->i_y, c.after.y) << what;
    // Speeds worked out from an angle can leave a tiny remainder where 0 is expected.
    // EXPECT_FLOAT_EQ allows just a few units in the last place and would reject that, hence the
    // absolute tolerance.
    EXPECT_NEAR(m_Inst->i_hspeed, c.after.hspeed, 1e-4) << what;
    EXPECT_NEAR(m_Inst->i_vspeed, c.after.vspeed, 1e-4) << what;
  }
  // Reports pile up over the loop, so one check at the end covers every row.
  EXPECT_TRUE(Reports().empty());
}

// Each row presets one field, makes the call and judges that field alone. The gravity call appears
// twice because it changes two: strength 2 + 1 = 3 and direction 270 + 10 = 280. The path position
// is held within 0 to 1, so 0.5 + 0.75 ends at 1 and an absolute -2 ends at 0.
TEST_F(ActionBuiltins, AmountsPathsAndAlarms) {
  struct Case {
    bool relative;
    const char* name;
    std::vector<RValue> args;
    // A pointer to member lets a single loop preset and check whichever float field the row names.
    float CInstance::*field;
    float before, after;
  } cases[] = {
      {true, "action_set_friction", {R(0.5)}, &CInstance::i_friction, 0.25f, 0.75f},
      {false, "action_set_friction", {R(0.5)}, &CInstance::i_friction, 0.25f, 0.5f},
      {true, "action_set_gravity", {R(10), R(1)}, &CInstance::i_gravity, 2, 3},
      {true, "action_set_gravity", {R(10), R(1)}, &CInstance::i_gravitydir, 270, 280},
      {true, "action_path_position", {R(0.25)}, &CInstance::i_pathposition, 0.5f, 0.75f},
      {true, "action_path_position", {R(0.75)}, &CInstance::i_pathposition, 0.5f, 1},
      {false, "action_path_position", {R(-2)}, &CInstance::i_pathposition, 0.5f, 0},
      {true, "action_path_speed", {R(3)}, &CInstance::i_pathspeed, 2, 5},
      {false, "action_path_speed", {R(3)}, &CInstance::i_pathspeed, 2, 3},
  };
  for (const Case& c : cases) {
    m_Inst->*c.field = c.before;
    Action_SetRelative(c.relative);
    CallSelf(c.name, c.args);
    EXPECT_FLOAT_EQ(m_Inst->*c.field, c.after) << c.name << (c.relative ? " relative" : "");
  }

  // A relative alarm counts on only from a running one; alarms outside 0..11 are left alone.
  struct Alarm {
    // An alarm at -1 is not running, so a relative 7 gives 7 and not 6, while one at 5 gives 12.
    bool relative;
    int32_t before;
    double steps, alarm;
    int32_t after;
  } alarms[] = {
      {true, -1, 7, 0, 7}, {true, 5, 7, 0, 12}, {false, 5, 7, 0, 7}, {true, 5, 7, 12, 5}, {true, 5, 7, -1, 5},
  };
  for (const Alarm& a : alarms) {
    // Alarms 12 and -1 have no slot to read, so slot 0 is watched in their place. It holds 5
    // before the call and must still hold 5, which would catch a number being clamped to the first
    // slot.
    int slot = a.alarm >= 0 && a.alarm < 12 ? static_cast<int>(a.alarm) : 0;
    m_Inst->SetTimer(slot, a.before);
    Action_SetRelative(a.relative);
    CallSelf("action_set_alarm", {R(a.steps), R(a.alarm)});
    EXPECT_EQ(m_Inst->GetTimer(slot), a.after) << "alarm " << a.alarm << " from " << a.before;
  }
}

TEST_F(ActionBuiltins, SpriteTransformMirrors) {
  // Each row is the mirror mode and the x and y scales expected from 2 and 3. Mode 1 negates x,
  // mode 2 negates y, mode 3 both, and mode 4, past the last one, mirrors nothing.
  const double mirrors[][3] = {{0, 2, 3}, {1, -2, 3}, {2, 2, -3}, {3, -2, -3}, {4, 2, 3}};
  for (const auto& m : mirrors) {
    CallSelf("action_sprite_transform", {R(2), R(3), R(45), R(m[0])});
    EXPECT_FLOAT_EQ(m_Inst->i_imagescalex, m[1]) << "mirror " << m[0];
    EXPECT_FLOAT_EQ(m_Inst->i_imagescaley, m[2]) << "mirror " << m[0];
    EXPECT_FLOAT_EQ(m_Inst->i_imageangle, 45) << "mirror " << m[0];
  }
}

// Each row must give exactly one report with exactly this text. The move grid is refused both when
// it is a string of seven characters and when it is a real. Emitter 3 lies inside the table but
// has not been created, which is reported, unlike an entry outside the table.
TEST_F(ActionBuiltins, ReportsOfMissingThingsAndBadArguments) {
  struct Case {
    const char* name;
    std::vector<RValue> args;
    const char* report;
  } cases[] = {
      {"action_move", {T("0000100"), R(1)}, "Wrong argument to action_move()."},
      {"action_move", {R(5), R(1)}, "Wrong argument to action_move()."},
      {"action_create_object", {R(4321), R(0), R(0)}, "Creating instance for non-existing object: 4321"},
      {"action_draw_sprite", {R(4321), R(0), R(0), R(0)}, "Trying to draw a non-existing sprite."},
      {"action_draw_background", {R(4321), R(0), R(0), R(0)}, "Trying to draw a non-existing background."},
      {"action_replace_sprite", {R(4321), T("a.png"), R(1)}, "Trying to replace non-existing resource."},
      {"action_replace_sound", {R(4321), T("a.wav")}, "Trying to replace non-existing resource."},
      {"action_replace_background", {R(4321), T("a.png")}, "Trying to replace non-existing resource."},
      {"action_show_video", {T("no_such_video.avi"), R(0), R(0)}, "Video file not found (or name too long)."},
      {"action_snapshot", {T("")}, "Trying to save screen to empty image file name."},
      {"action_execute_script", {R(4321), R(1), R(2), R(3), R(4), R(5)}, "Trying to execute non-existing script."},
      {"action_if_variable", {T("a"), R(1), R(0)}, "Cannot compare arguments."},
      {"action_partemit_burst", {R(3), R(0), R(1)}, "The particle emitter must first be created."},
      {"action_partemit_stream", {R(3), R(0), R(1)}, "The particle emitter must first be created."},
  };
  for (const Case& c : cases) {
    Reports().clear();
    CallSelf(c.name, c.args);
    // Stops the test here when the count is wrong, because the next line reads the first report.
    ASSERT_EQ(Reports().size(), 1u) << c.name;
    EXPECT_EQ(Reports()[0], c.report) << c.name;
  }
}

TEST_F(ActionBuiltins, ParticleEntriesOutsideTheTablesDoNothing) {
  // Removes a system that may be left from before, so that the two counts taken next are a true
  // baseline for calls that must create nothing.
  CallSelf("action_partsyst_destroy", {});
  int32_t systems = ParticleSystem_TableCount();
  int32_t types = ParticleType_Count();
  // Entries outside 0..15 make nothing, not even the system, and report nothing.
  const std::vector<RValue> outside[] = {
      {R(16), R(0), R(-1), R(1), R(1), R(0)},
      {R(-1), R(0), R(-1), R(1), R(1), R(0)},
  };
  for (const auto& args : outside) CallSelf("action_parttype_create", args);
  CallSelf("action_partemit_create", {R(16), R(0), R(0), R(1), R(0), R(1)});
  CallSelf("action_partemit_burst", {R(99), R(0), R(1)});
  CallSelf("action_partemit_destroy", {R(-3)});
  EXPECT_EQ(ParticleType_Count(), types);
  EXPECT_EQ(ParticleSystem_TableCount(), systems);
  EXPECT_TRUE(Reports().empty());

  // Entry 0 makes the system and a type; a burst from emitter 0 of type entry 0 makes particles,
  // of type entry 16 none.
  CallSelf("action_parttype_create", {R(0), R(0), R(-1), R(1), R(1), R(0)});
  CallSelf("action_parttype_life", {R(0), R(50), R(50)});
  CallSelf("action_partemit_create", {R(0), R(0), R(0), R(10), R(0), R(10)});
  // The actions do not hand out the index of the system they create, so it is looked up in the
  // table. It stays -1 when none exists, and the assertion below then ends the test before the
  // index is used.
  int32_t system = -1;
  for (int32_t s = 0; s < ParticleSystem_TableCount(); ++s)
    if (ParticleSystem_Exists(s)) system = s;
  ASSERT_GE(system, 0);
  CallSelf("action_partemit_burst", {R(0), R(0), R(6)});
  CallSelf("action_partemit_burst", {R(0), R(16), R(6)});
  // Both bursts ask for 6 particles, so a total of 6 and not 12 shows that the one with type entry
  // 16 added none.
  EXPECT_EQ(ParticleSystem_Count(system), 6);
  // Creating the system again keeps it, empties it and takes the depth.
  CallSelf("action_partsyst_create", {R(-7)});
  EXPECT_TRUE(ParticleSystem_Exists(system));
  EXPECT_EQ(ParticleSystem_Count(system), 0);
  EXPECT_FLOAT_EQ(ParticleSystem_Get(system)->depth, -7);
  // Its tables are empty again: the emitter must be made anew.
  CallSelf("action_partemit_burst", {R(0), R(0), R(1)});
  // The reports were last seen empty before entry 0 was made, so a count of one also shows that
  // the calls in between, including the burst with type entry 16, reported nothing.
  EXPECT_EQ(Reports().size(), 1u);
  CallSelf("action_partsyst_destroy", {});
  EXPECT_FALSE(ParticleSystem_Exists(system));
}

TEST_F(ActionBuiltins, CaptionFlagsAreExactlyOne) {
  // Pairs of the flag passed and the value stored. Neither 0.5 nor 2 switches a caption on, so the
  // flag is neither rounded nor taken as true for being non-zero.
  const double flags[][2] = {{1, 1}, {0.5, 0}, {2, 0}, {0, 0}};
  for (const auto& f : flags) {
    CallSelf("action_set_caption", {R(f[0]), T("S:"), R(f[0]), T("L:"), R(f[0]), T("H:")});
    EXPECT_EQ(g_RunState.showScore, f[1]) << f[0];
    EXPECT_EQ(g_RunState.showLives, f[1]) << f[0];
    EXPECT_EQ(g_RunState.showHealth, f[1]) << f[0];
  }
  // The last row passed 0 for all three flags, yet the texts are in place: a caption is stored
  // even when its display is off.
  EXPECT_STREQ(g_RunState.captionScore, "S:");
  EXPECT_STREQ(g_RunState.captionLives, "L:");
  EXPECT_STREQ(g_RunState.captionHealth, "H:");
  CallSelf("action_set_cursor", {R(3), R(0)});
  EXPECT_EQ(g_RunState.cursorSprite, 3);
}

TEST_F(ActionBuiltins, MouseButtonsHeldOrNone) {
  // Restarting the input state drops buttons that an earlier test may have left held.
  IO_Shutdown();
  IO_Init();
  IO_Update();
  // Pairs of the button asked for and the answer. Number 0 asks whether no button is held, and
  // numbers beyond the buttons answer as 0 does: 7 gives 1 here, and -1 gives 0 further down while
  // button 2 is held.
  const double none[][2] = {{0, 1}, {1, 0}, {2, 0}, {3, 0}, {7, 1}};
  for (const auto& c : none) EXPECT_EQ(CallSelf("action_if_mouse", {R(c[0])}), c[1]) << "none held, " << c[0];
  IO_OnMouseButton(2, true);
  // The press is fed in as an event, and an update follows before the built-in is asked, as a
  // frame would do.
  IO_Update();
  const double held[][2] = {{0, 0}, {1, 0}, {2, 1}, {3, 0}, {-1, 0}};
  for (const auto& c : held) EXPECT_EQ(CallSelf("action_if_mouse", {R(c[0])}), c[1]) << "2 held, " << c[0];
  IO_Shutdown();
}

// True with probability 1/sides: with 1.001 sides (1001 values, 1000 of them true) some draws
// come out false; sides up to 1 are always true.
TEST_F(ActionBuiltins, DiceAreTrueOnceInSides) {
  // A fixed seed makes the draws repeat from run to run, so the bounds below cannot fail by chance
  // now and then.
  Random_SetSeed(12345);
  int falseDraws = 0, trueOfFour = 0;
  for (int i = 0; i < 40000; ++i) {
    if (CallSelf("action_if_dice", {R(1.001)}) == 0) ++falseDraws;
    if (CallSelf("action_if_dice", {R(4)}) == 1) ++trueOfFour;
  }
  // One draw in 1001 should be false, about 40 of the 40000, so 10 and 100 leave wide room on both
  // sides.
  EXPECT_GT(falseDraws, 10);
  EXPECT_LT(falseDraws, 100);
  // The standard deviation of this share is about 0.002, so 0.01 is more than four of them.
  EXPECT_NEAR(trueOfFour / 40000.0, 0.25, 0.01);
  const double always[] = {1, 0.5, 0, -3};
  for (double sides : always) EXPECT_EQ(CallSelf("action_if_dice", {R(sides)}), 1) << sides;
}

// The direct forms take the instance and plain numbers instead of script values, yet obey the same
// relative flag. Reversing ignores it (4 becomes -4), while gravity and alarms add to what is
// there.
TEST_F(ActionBuiltins, DirectFormsBehaveAsTheirActions) {
  Action_SetRelative(true);
  m_Inst->SetHspeed(4);
  Direct_ActionReverseXdir(m_Inst);
  EXPECT_FLOAT_EQ(m_Inst->i_hspeed, -4);
  m_Inst->i_gravity = 1;
  m_Inst->i_gravitydir = 270;
  Direct_ActionSetGravity(m_Inst, 10, 0.5);
  EXPECT_FLOAT_EQ(m_Inst->i_gravity, 1.5f);
  EXPECT_FLOAT_EQ(m_Inst->i_gravitydir, 280);
  m_Inst->SetTimer(1, 3);
  Direct_ActionSetAlarm(m_Inst, 4, 1);
  EXPECT_EQ(m_Inst->GetTimer(1), 7);
  // With the flag on, the target is an offset: (0, -10) from (10, 20) is (10, 10), straight above,
  // so speed 2 becomes a vspeed of -2.
  Direct_ActionMovePoint(m_Inst, 0, -10, 2);
  EXPECT_NEAR(m_Inst->i_vspeed, -2, 1e-5);
  // Null callers are ignored.
  Direct_ActionReverseXdir(nullptr);
  Direct_ActionSetAlarm(nullptr, 1, 0);
  EXPECT_FALSE(Direct_ActionLinearStep(nullptr, 0, 0, 1, false));
}

// Only http and https addresses reach the desktop's opener (a fake one on PATH here, which
// records its arguments), each as one argument; anything else is refused and reported.
TEST_F(ActionBuiltins, WebpagesOpenOnlyHttpAddresses) {
  const std::string root = ::testing::TempDir() + "webpage";
  mkdir(root.c_str(), 0755);
  // The fake opener writes each argument followed by a bar and ends the call with a line break. An
  // address with a space must therefore show up as one piece before a single bar.
  std::ofstream(root + "/xdg-open") << "#!/bin/sh\nfor a in \"$@\"; do printf '%s|' \"$a\"; done >> '" << root
                                    << "/opened.txt'\necho >> '" << root << "/opened.txt'\n";
  chmod((root + "/xdg-open").c_str(), 0755);
  // Copied into a string because setenv may invalidate the pointer that getenv returned.
  const std::string oldPath = std::getenv("PATH") != nullptr ? std::getenv("PATH") : "";
  // The fake's directory goes first so that it is found ahead of a real opener.
  setenv("PATH", (root + ":" + oldPath).c_str(), 1);
  // The scheme must start the address, so a leading space is refused, but its case does not
  // matter.
  struct Case {
    const char* address;
    bool opened;
  } cases[] = {
      {"file:///etc/passwd", false}, {"javascript:alert(1)", false}, {" http://lead.example", false},
      {"/usr/bin/xterm", false},     {"", false},                    {"http://a.example/x y;rm -rf", true},
      {"HTTPS://b.example/$(id)", true},
  };
  std::string expected;
  for (const Case& c : cases) {
    Reports().clear();
    CallSelf("action_webpage", {T(c.address)});
    EXPECT_EQ(Reports().size(), c.opened ? 0u : 1u) << c.address;
    if (!c.opened && !Reports().empty()) {
      EXPECT_EQ(Reports()[0], "Failed to open the webpage.");
    }
    if (c.opened) {
      expected += std::string(c.address) + "|\n";
      // Each opener is waited for before the next starts, so that the lines keep their order.
      std::string opened;
      // The opener writes its line in its own time, so the file is polled for up to 500 times 10
      // ms, about five seconds. If the line never comes, the loop just ends and the final
      // comparison fails.
      for (int i = 0; i < 500 && opened != expected; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        opened = testfiles::ReadFile(root + "/opened.txt");
      }
    }
  }
  setenv("PATH", oldPath.c_str(), 1);
  // Comparing the whole file also shows that the refused addresses never reached the opener.
  EXPECT_EQ(testfiles::ReadFile(root + "/opened.txt"), expected);
}

// A dialog back end that records the texts it is shown and answers questions as told.
std::vector<std::string> g_Shown;
// The back end consists of plain function pointers, which cannot carry state, so the answer to
// give and the texts shown live at namespace scope.
bool g_AnswerYes = false;
DialogAnswer RecordMessage(const char* text, const char*) {
  g_Shown.push_back(text);
  return DialogAnswer::Ok;
}
DialogAnswer RecordError(const char*, const char*, bool) { return DialogAnswer::Abort; }
// Reports that no file was chosen and leaves the output string untouched.
bool NoFile(const char*, const char*, std::string*) { return false; }
bool AnswerQuestion(const char* text, const char*) {
  g_Shown.push_back(text);
  return g_AnswerYes;
}

// A real is shown as "%e" at any size; a string turns each unescaped # into a line break. Both
// answer 1; a question answers 1 for yes.
TEST_F(ActionBuiltins, MessagesAndQuestions) {
  DialogBackend recorder{};
  recorder.name = "recorder";
  recorder.MessageBox = RecordMessage;
  recorder.ErrorForm = RecordError;
  recorder.OpenFile = NoFile;
  recorder.Question = AnswerQuestion;
  Dialog_SetBackend(&recorder);
  g_Shown.clear();
  // In the string row the unescaped # becomes a lone carriage return, and the escaped one loses
  // its backslash and stays a #.
  struct Case {
    RValue value;
    const char* shown;
  } cases[] = {
      {R(1e300), "1.000000e+300"},
      {R(-2.5), "-2.500000e+00"},
      {T("one#two\\#three"), "one\rtwo#three"},
  };
  for (const Case& c : cases) {
    g_Shown.clear();
    EXPECT_EQ(CallSelf("action_message", {c.value}), 1);
    ASSERT_EQ(g_Shown.size(), 1u);
    EXPECT_EQ(g_Shown[0], c.shown);
  }
  for (bool yes : {true, false}) {
    g_AnswerYes = yes;
    EXPECT_EQ(CallSelf("action_if_question", {T("Again?")}), yes ? 1 : 0);
  }
  // The recorder is a local passed by address, so it is taken out before it goes out of scope.
  Dialog_SetBackend(nullptr);
}

}  // namespace
