// The debug form's model: value texts, the rows of its panes, locals windows, watches, the
// toolbar and keys, and "Debug.ini" written and read back.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>

#include "base/ini_file.h"
#include "base/memory_manager.h"
#include "net/debug_form.h"
#include "net/debugger.h"
#include "os/debugform/debugform_view.h"
#include "os/dialog/dialog.h"
#include "script/script_instance.h"
#include "support/test_values.h"

namespace {

// These tests feed a debug form typed input and check what comes out, with no real game behind it.
// Input goes in through Debug_Form_HandleInput and reaches the game as hook calls, which are
// recorded in g_Calls. Debug_Form_Update sends a frame to the view backend, which copies it to
// g_Drawn, and copied text lands in g_Clipboard. The fixture installs the recording hooks and
// backend and clears these shared records before each of its tests. Tests that need a paused
// state, an answered question or a real SDL2 view put their own hook or backend in place first.
class FormInstance : public ScriptInstance {
 public:
  explicit FormInstance(int32_t id) { i_id = id; }
};

FormInstance g_A(100001), g_B(100002);
// Holds events in the order they happen. Tests compare the whole list, so an extra, missing or
// misplaced call fails as well as a wrong one.
std::vector<std::string> g_Calls;
std::string g_Clipboard;
DebugFormFrame g_Drawn;
bool g_Paused = false;

// Opening succeeds without a window and NextInput returns false, so input comes only from the
// tests. Draw leaves the frame as it got it, so g_Drawn holds exactly what the form built.
const DebugFormBackend kRecording = {
    "recording", [](const char*, int, int) { return true; }, [] {}, [](bool) {},
    [](DebugFormFrame& frame) { g_Drawn = frame; }, [](DebugFormInput*) { return false; },
    [](const char* text) { g_Clipboard = text; },
    [](bool asking) { g_Calls.push_back(asking ? "keyboard to the game" : "keyboard back"); }};

// A form whose view is open and shown, drawing into g_Drawn.
DebugForm ShownForm() {
  // The flags are set by hand, so no Open or Show call is made on the backend. The SDL2 test has
  // to make those two calls itself.
  DebugForm form;
  form.iniRead = true;
  form.viewOpen = true;
  form.shown = true;
  return form;
}

class DebugFormModel : public ::testing::Test {
 protected:
  void SetUp() override {
    // Hooks not assigned here keep their defaults. One of them is paused, which only the test of
    // Run and Pause adds.
    DebugFormHooks h;
    // The order of these pushes is the order of the instance rows: row 0 is 100001 and row 1 is
    // 100002. The tests that click a row by index depend on it.
    h.instances = [](std::vector<ScriptInstance*>* out) {
      out->push_back(&g_A);
      out->push_back(&g_B);
    };
    // The second instance gets a null name on purpose. Its row then reads "(100002)." with nothing
    // after the dot, and its locals window is titled "Unknown".
    h.objectName = [](ScriptInstance* i) -> const char* { return i == &g_A ? "obj_player" : nullptr; };
    h.pause = [] { g_Calls.push_back("pause"); };
    h.run = [] { g_Calls.push_back("run"); };
    h.step = [] { g_Calls.push_back("step"); };
    h.restart = [] { g_Calls.push_back("restart"); };
    h.stop = [] { g_Calls.push_back("stop"); };
    h.setFpsOverlay = [](bool on) { g_Calls.push_back(on ? "fps on" : "fps off"); };
    h.roomSpeed = [] { return 30; };
    h.instanceCount = [] { return 2; };
    Debug_Form_SetHooks(h);
    DebugForm_SetBackend(&kRecording);
    g_Calls.clear();
    g_Clipboard.clear();
    g_Drawn = DebugFormFrame{};
    g_Paused = false;
  }
  void TearDown() override {
    // Hooks and backend are global, so they are put back to empty here and do not carry over into
    // tests outside this fixture.
    Debug_Form_SetHooks(DebugFormHooks{});
    DebugForm_SetBackend(nullptr);
  }
};

TEST(DebugFormText, RealsShowTheFewestDecimalsThatHoldThem) {
  struct Case {
    double value;
    const char* text;
  };
  // The expected texts use 0, 2, 4, 6, 8 or 10 decimals, which is why 2.5 becomes "2.50" and 0.125
  // becomes "0.1250". One third stops at ten decimals. 5.0000000000001 differs from 5 by only
  // 1e-13, too little for ten decimals to show, so it prints as a whole number.
  const Case cases[] = {
      {0, "0"}, {42, "42"}, {-7, "-7"}, {1e15, "1000000000000000"}, {2.5, "2.50"}, {-0.25, "-0.25"},
      {0.125, "0.1250"}, {3.000001, "3.000001"}, {0.12345678, "0.12345678"}, {1.0 / 3.0, "0.3333333333"},
      {5.0000000000001, "5"},
  };
  for (const Case& c : cases) {
    RValue v = testvalues::Real(c.value);
    EXPECT_EQ(Debug_Form_ValueText(v), c.text) << c.value;
  }
  RValue s = testvalues::BorrowedText("a text");
  EXPECT_EQ(Debug_Form_ValueText(s), "a text");
}

TEST_F(DebugFormModel, PanesHoldTheirRowsInOrder) {
  DebugForm form;
  form.Refresh();
  // More rows than the built-in ones are allowed, but fewer would make the indexing below run past
  // the end, so this check stops the test.
  ASSERT_GE(form.globals.size(), static_cast<size_t>(kGlobalsBuiltinRows));
  EXPECT_EQ(form.globals[0].name, "mouse_x");
  // The name is expected twice, at rows 2 and 3. Both count towards the positions after them, so
  // removing one would also move error_last away from row 23.
  EXPECT_EQ(form.globals[2].name, "mouse_button");
  EXPECT_EQ(form.globals[3].name, "mouse_button");
  EXPECT_EQ(form.globals[23].name, "error_last");
  EXPECT_EQ(form.instances, (std::vector<std::string>{"(100001).obj_player", "(100002)."}));
  EXPECT_EQ(form.titleLines[0], "Room Speed: 30");
  EXPECT_EQ(form.titleLines[4], "inst: 2");
}

TEST_F(DebugFormModel, LocalsWindowsOpenByIdOrObjectName) {
  DebugForm form;
  struct Case {
    const char* ask;
    int window;
    const char* title;
  };
  // All cases share one form, so windows fill up in turn: the first ask gets window 0 and the
  // second window 1. An id or name that matches no instance gives -1.
  const Case cases[] = {
      {"100002", 0, "Instance Var: Unknown (100002)"},
      {"obj_player", 1, "Instance Var: obj_player (100001)"},
      {"999", -1, nullptr},
      {"obj_missing", -1, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ask);
    int w = form.OpenLocals(c.ask);
    ASSERT_EQ(w, c.window);
    if (w < 0) continue;
    EXPECT_EQ(form.locals[w].title, c.title);
    ASSERT_GE(form.locals[w].rows.size(), static_cast<size_t>(kLocalsBuiltinRows));
    EXPECT_EQ(form.locals[w].rows[0].name, "x");
    EXPECT_EQ(form.locals[w].rows[48].name, "phy_col_normal_y");
  }
  // An instance that is gone empties its window.
  form.locals[0].id = 123;
  // The instances hook offers no instance 123, so the refresh finds nothing and must clear the old
  // rows rather than leave stale values on show.
  form.RefreshLocals(&form.locals[0]);
  EXPECT_TRUE(form.locals[0].rows.empty());
}

TEST_F(DebugFormModel, ToolbarAndKeys) {
  DebugForm form;
  for (int b : {DEBUG_BUTTON_PAUSE, DEBUG_BUTTON_STEP, DEBUG_BUTTON_RESTART, DEBUG_BUTTON_STOP}) {
    DebugFormInput in;
    in.kind = DebugFormInputKind::Button;
    in.index = b;
    Debug_Form_HandleInput(&form, in);
  }
  EXPECT_EQ(g_Calls, (std::vector<std::string>{"pause", "step", "restart", "stop"}));
  form.AddWatch("a");
  form.AddWatch("b");
  form.AddWatch("c");
  DebugFormInput select;
  select.kind = DebugFormInputKind::Select;
  select.pane = DEBUG_PANE_WATCHES;
  select.index = 1;
  Debug_Form_HandleInput(&form, select);
  // Delete carries only a pane and acts on the line selected there. With row 1 selected, "a", "b",
  // "c" becomes "a", "c".
  DebugFormInput del;
  del.kind = DebugFormInputKind::Delete;
  del.pane = DEBUG_PANE_WATCHES;
  Debug_Form_HandleInput(&form, del);
  EXPECT_EQ(form.watches, (std::vector<std::string>{"a", "c"}));
  // Both kinds of line ending, "\n" and "\r\n", are stripped before the line is stored, so the
  // copied text below has none either.
  form.AddMessage("first line\n");
  form.AddMessage("second\r\n");
  EXPECT_EQ(form.messages, (std::vector<std::string>{"first line", "second"}));
  select.pane = DEBUG_PANE_MESSAGES;
  select.index = 0;
  Debug_Form_HandleInput(&form, select);
  DebugFormInput copy;
  copy.kind = DebugFormInputKind::Copy;
  copy.pane = DEBUG_PANE_MESSAGES;
  Debug_Form_HandleInput(&form, copy);
  EXPECT_EQ(g_Clipboard, "first line");
  DebugFormInput wheel;
  wheel.kind = DebugFormInputKind::Wheel;
  wheel.pane = DEBUG_PANE_GLOBALS;
  // Scrolling up from 0 must stop at 0 and not remember the excess. If -3 were kept, the turn of 6
  // that follows would end at 3 instead of 6.
  wheel.delta = -3;
  Debug_Form_HandleInput(&form, wheel);
  EXPECT_EQ(form.scroll[DEBUG_PANE_GLOBALS], 0);  // never above the first line
  wheel.delta = 6;
  Debug_Form_HandleInput(&form, wheel);
  EXPECT_EQ(form.scroll[DEBUG_PANE_GLOBALS], 6);
  DebugFormInput clear;
  clear.kind = DebugFormInputKind::Button;
  clear.index = DEBUG_BUTTON_CLEAR_WATCHES;
  Debug_Form_HandleInput(&form, clear);
  EXPECT_TRUE(form.watches.empty());
}

// The questions of the debug window are asked in the game window, which has the keyboard while
// each is up; the debug window has it back once it is answered (or cancelled).
std::string g_Answer;
bool g_Answered = true;
bool AskedInGame(const char* title, const char* prompt, const char*, std::string* text) {
  g_Calls.push_back(std::string("asked: ") + title);
  // On a cancel the caller's text is left untouched, and only the false result tells the form that
  // there is no answer.
  if (g_Answered) *text = g_Answer;
  return g_Answered;
}
// Only the text question has a function. The other entries are null, so code under this test must
// not reach any other kind of dialog.
const DialogBackend kAsking = {"asking", nullptr, nullptr, nullptr, nullptr, AskedInGame, nullptr, nullptr, nullptr};

TEST_F(DebugFormModel, TheGameWindowHasTheKeyboardWhileAQuestionIsUp) {
  Dialog_SetBackend(&kAsking);
  DebugForm form;
  auto press = [&](int button) {
    DebugFormInput in;
    in.kind = DebugFormInputKind::Button;
    in.index = button;
    Debug_Form_HandleInput(&form, in);
  };
  struct Case {
    const char* what;
    std::function<void()> act;
    bool answered;
    const char* title;
    std::vector<std::string> watches;
  };
  // The cases run in order on one form, and the watches carry over. Answer 1 adds "x + 1" and
  // answer 2 turns it into "x + 2". The third question is cancelled, so "x + 3" is dropped. The
  // fourth answer, "x + 4", is taken as an instance to look up, matches none and leaves the
  // watches alone.
  const Case cases[] = {
      {"Add Watch", [&] { press(DEBUG_BUTTON_ADD_WATCH); }, true, "Provide an expression", {"x + 1"}},
      {"Change Watch", [&] { form.selected[DEBUG_PANE_WATCHES] = 0; press(DEBUG_BUTTON_CHANGE_WATCH); }, true,
       "Provide an expression", {"x + 2"}},
      {"Add Watch cancelled", [&] { press(DEBUG_BUTTON_ADD_WATCH); }, false, "Provide an expression", {"x + 2"}},
      {"a locals window by its id or name", [&] {
         DebugFormInput in;
         in.kind = DebugFormInputKind::Select;
         in.pane = DEBUG_PANE_INSTANCES;
         // An index of -1 means no row was chosen, which makes the form ask for an id or name
         // instead of opening a window directly.
         in.index = -1;
         Debug_Form_HandleInput(&form, in);
       }, true, "Showing Local Variables.", {"x + 2"}},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    g_Calls.clear();
    g_Answer = "x + " + std::to_string(++n);
    g_Answered = c.answered;
    c.act();
    EXPECT_EQ(g_Calls, (std::vector<std::string>{"keyboard to the game", std::string("asked: ") + c.title,
                                                 "keyboard back"}));
    EXPECT_EQ(form.watches, c.watches);
  }
  Dialog_SetBackend(nullptr);
}

// Paused, the game is offered Run in Pause's place, and the toolbar says which state it is in;
// the button then runs the game, and once it runs offers Pause again.
TEST_F(DebugFormModel, APausedGameIsOfferedRunInPausesPlace) {
  // Starts from a copy of the hooks the fixture installed, so pause and run are still recorded
  // once paused is added.
  DebugFormHooks h = g_DebugFormHooks;
  h.paused = [] { return g_Paused; };
  Debug_Form_SetHooks(h);
  DebugForm form = ShownForm();
  DebugFormInput first;
  first.kind = DebugFormInputKind::Button;
  first.index = DEBUG_BUTTON_PAUSE;
  struct Case {
    bool paused;
    const char* label;
    const char* state;
    const char* call;
  } cases[] = {{false, "Pause", "Running", "pause"}, {true, "Run", "Paused", "run"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    g_Paused = c.paused;
    g_Calls.clear();
    Debug_Form_Update(&form);
    ASSERT_EQ(g_Drawn.toolbar.size(), static_cast<size_t>(DEBUG_BUTTON_COUNT));
    EXPECT_EQ(g_Drawn.toolbar[DEBUG_BUTTON_PAUSE], c.label);
    EXPECT_EQ(g_Drawn.toolbar[DEBUG_BUTTON_STEP], "Step");
    EXPECT_EQ(g_Drawn.state, c.state);
    EXPECT_EQ(g_Drawn.stateAlert, c.paused);
    // The same button index is sent in both states; only the state decides whether it pauses or
    // runs. As g_Calls was cleared before the update, the single expected call also shows that
    // drawing triggers none.
    Debug_Form_HandleInput(&form, first);
    EXPECT_EQ(g_Calls, std::vector<std::string>{c.call});
  }
}

// Each instance has one locals window: asked for again (a second click on its row), that window
// is brought forward at the next drawing, once; its close button closes it.
TEST_F(DebugFormModel, AnInstanceShownAlreadyKeepsItsOneLocalsWindow) {
  DebugForm form = ShownForm();
  // Fills the instance rows, so that a click by index has a row to refer to.
  form.RefreshInstances();
  DebugFormInput click;
  click.kind = DebugFormInputKind::Select;
  click.pane = DEBUG_PANE_INSTANCES;
  click.index = 1;  // (100002)
  Debug_Form_HandleInput(&form, click);
  Debug_Form_Update(&form);
  ASSERT_EQ(g_Drawn.locals.size(), 1u);
  EXPECT_FALSE(g_Drawn.locals[0].raise);  // new: shown where it is placed
  for (int n = 0; n < 2; ++n) Debug_Form_HandleInput(&form, click);
  click.index = 0;  // (100001)
  Debug_Form_HandleInput(&form, click);
  // Asking by name finds the window that the click on row 0 has just opened. This second request
  // comes before any drawing, so window 1 is to be raised on its very first frame.
  EXPECT_EQ(form.OpenLocals("obj_player"), 1);
  Debug_Form_Update(&form);
  ASSERT_EQ(g_Drawn.locals.size(), 2u);
  EXPECT_EQ(g_Drawn.panes.size(), 4u);  // the debug window's panes stay as they are
  EXPECT_EQ(g_Drawn.locals[0].slot, 0);
  EXPECT_EQ(g_Drawn.locals[0].pane.title, "Instance Var: Unknown (100002)");
  EXPECT_EQ(g_Drawn.locals[1].pane.title, "Instance Var: obj_player (100001)");
  EXPECT_TRUE(g_Drawn.locals[0].raise);
  EXPECT_TRUE(g_Drawn.locals[1].raise);
  Debug_Form_Update(&form);
  EXPECT_FALSE(g_Drawn.locals[0].raise);  // once
  EXPECT_FALSE(g_Drawn.locals[1].raise);
  DebugFormInput close;
  close.kind = DebugFormInputKind::Close;
  close.locals = 0;
  Debug_Form_HandleInput(&form, close);
  Debug_Form_Update(&form);
  ASSERT_EQ(g_Drawn.locals.size(), 1u);
  // A window keeps its slot number when another closes. The remaining window is now entry 0 of the
  // drawn list but still slot 1, and input for it must name slot 1, as the wheel does below.
  EXPECT_EQ(g_Drawn.locals[0].slot, 1);
  // The wheel over a locals window scrolls it.
  DebugFormInput wheel;
  wheel.kind = DebugFormInputKind::Wheel;
  wheel.locals = 1;
  wheel.delta = 3;
  Debug_Form_HandleInput(&form, wheel);
  EXPECT_EQ(form.locals[1].scroll, 3);
}

// The SDL2 view (offscreen) drawing what it is given, its frame recorded as drawn, the clipboard
// recorded.
const DebugFormBackend kDrawnBySDL2 = {
    "sdl2 recorded", [](const char* t, int w, int h) { return DebugForm_SDL2Backend()->Open(t, w, h); },
    [] { DebugForm_SDL2Backend()->Close(); }, [](bool show) { DebugForm_SDL2Backend()->Show(show); },
    [](DebugFormFrame& frame) {
      // The view draws before the frame is copied, so the record includes what drawing writes into
      // it, such as the number of rows that fit and the scroll position used.
      DebugForm_SDL2Backend()->Draw(frame);
      g_Drawn = frame;
    },
    [](DebugFormInput* in) { return DebugForm_SDL2Backend()->NextInput(in); },
    [](const char* text) { g_Clipboard = text; }, [](bool asking) { DebugForm_SDL2Backend()->AskInGame(asking); }};

// Message n is stored as "step n" at index n - 1 for as long as no old lines have been dropped.
void Message(DebugForm* form, int n) { form->AddMessage(("step " + std::to_string(n) + "\n").c_str()); }

// The messages pane as the SDL2 view draws it: after many messages the newest is on its last row;
// the wheel stops there; scrolled back, the next message brings the newest into view again; a line
// chosen by a click stays chosen while messages come, and Ctrl+C copies it.
TEST_F(DebugFormModel, TheMessagesPaneShowsTheNewestLineAndScrollsNoFurther) {
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) GTEST_SKIP() << "no SDL video";
  DebugForm_SetBackend(&kDrawnBySDL2);
  DebugForm form = ShownForm();
  ASSERT_TRUE(kDrawnBySDL2.Open("Debug", 720, 720));
  kDrawnBySDL2.Show(true);
  for (int n = 1; n <= 630; ++n) {
    Message(&form, n);
    // Drawing happens after every 37 messages and after the last. As 629 is 17 times 37, the final
    // two drawings are one message apart, so both a batch and a single new line are covered.
    if (n % 37 == 0 || n == 630) Debug_Form_Update(&form);
  }
  ASSERT_EQ(g_Drawn.panes.size(), 4u);
  const DebugFormPaneView& pane = g_Drawn.panes[DEBUG_PANE_MESSAGES];
  // Copied out because pane refers into g_Drawn, which the next drawing overwrites.
  const int rows = pane.rows;
  ASSERT_GT(rows, 1);
  ASSERT_LT(rows, 630);
  // With 20 rows, for example, the scroll would be 610, showing indexes 610 to 629, that is "step
  // 611" to "step 630".
  EXPECT_EQ(pane.scroll, 630 - rows);  // "step 630" on the last row
  EXPECT_EQ(form.scroll[DEBUG_PANE_MESSAGES], 630 - rows);
  struct Turn {
    int delta;
    int messages;  // added after the wheel
    int shown;     // the first line shown then
  };
  // Each turn starts where the one before ended. Two turns of -3 go from 630 - rows to 624 - rows;
  // the added message makes 631 lines and jumps to 631 - rows; the huge turn back stops at 0.
  const Turn turns[] = {
      {30, 0, 630 - rows},  // past the last row: stays
      {-3, 0, 627 - rows},
      {-3, 0, 624 - rows},
      {0, 1, 631 - rows},  // a new message: the newest on the last row again
      {-9999, 0, 0},
  };
  for (const Turn& t : turns) {
    SCOPED_TRACE("wheel " + std::to_string(t.delta));
    DebugFormInput wheel;
    wheel.kind = DebugFormInputKind::Wheel;
    wheel.pane = DEBUG_PANE_MESSAGES;
    wheel.delta = t.delta;
    Debug_Form_HandleInput(&form, wheel);
    for (int k = 0; k < t.messages; ++k) Message(&form, 631 + k);
    Debug_Form_Update(&form);
    EXPECT_EQ(g_Drawn.panes[DEBUG_PANE_MESSAGES].scroll, t.shown);
  }
  DebugFormInput click;
  click.kind = DebugFormInputKind::Select;
  click.pane = DEBUG_PANE_MESSAGES;
  click.index = 4;
  Debug_Form_HandleInput(&form, click);
  Message(&form, 632);
  Debug_Form_Update(&form);
  EXPECT_EQ(g_Drawn.panes[DEBUG_PANE_MESSAGES].selected, 4);
  DebugFormInput copy;
  copy.kind = DebugFormInputKind::Copy;
  copy.pane = DEBUG_PANE_MESSAGES;
  Debug_Form_HandleInput(&form, copy);
  EXPECT_EQ(g_Clipboard, "step 5");
  // The window is closed before the video subsystem it lives in is released. SDL counts subsystem
  // starts, so the quit below pairs with the start at the top of the test.
  kDrawnBySDL2.Close();
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

// The list keeps its last lines: when the oldest go, the chosen line stays chosen and the first
// line shown stays on its line.
TEST_F(DebugFormModel, DroppingTheOldestMessagesKeepsTheChosenLine) {
  DebugForm form;
  for (int n = 1; n <= 5000; ++n) Message(&form, n);
  form.selected[DEBUG_PANE_MESSAGES] = 1499;  // "step 1500"
  form.scroll[DEBUG_PANE_MESSAGES] = 1490;
  Message(&form, 5001);
  // How many lines are dropped at once is left open. The checks below look up the text at the
  // adjusted indexes, so selection and scroll must both have moved down by the number dropped.
  ASSERT_LT(form.messages.size(), 5001u);
  const int chosen = form.selected[DEBUG_PANE_MESSAGES];
  ASSERT_GE(chosen, 0);
  EXPECT_EQ(form.messages[static_cast<size_t>(chosen)], "step 1500");
  EXPECT_EQ(form.messages[static_cast<size_t>(form.scroll[DEBUG_PANE_MESSAGES])], "step 1491");
  EXPECT_EQ(form.caret[DEBUG_PANE_MESSAGES], static_cast<int>(form.messages.size()) - 1);
}

TEST_F(DebugFormModel, WatchesShowTheirValuesOrThatTheyCannot) {
  DebugForm form;
  form.AddWatch("2*3");
  form.AddWatch("nope(");
  form.RefreshWatches();
  ASSERT_EQ(form.watchRows.size(), 2u);
  EXPECT_EQ(form.watchRows[0].value, "6");
  // An expression that cannot be evaluated keeps its row and shows this text, so rows still match
  // the watches one for one.
  EXPECT_EQ(form.watchRows[1].value, "Unable to evaluate");
}

TEST_F(DebugFormModel, SettingsRoundTripThroughTheIniFile) {
  DebugForm first;
  first.AddWatch("x");
  first.AddWatch("y + 1");
  first.fpsVisible = false;
  ASSERT_EQ(first.OpenLocals("100002"), 0);
  first.locals[0].left = 10;
  first.locals[0].bottom = 300;
  IniFile out;
  out.SetText("");
  first.WriteSettings(&out);
  char* text = out.ToText();
  // ToText hands over a buffer that the caller must release with QX_FREE, so the text is copied
  // before it is freed.
  std::string saved = text;
  QX_FREE(text);
  EXPECT_NE(saved.find("[DebugForm]"), std::string::npos);
  EXPECT_NE(saved.find("NumWatches=2"), std::string::npos);
  // Watch keys count from 0, so Watch1 is the second watch.
  EXPECT_NE(saved.find("Watch1=y + 1"), std::string::npos);
  EXPECT_NE(saved.find("[LocalsWindow0]"), std::string::npos);

  IniFile in;
  in.SetText(saved.c_str());
  DebugForm second;
  second.ReadSettings(&in);
  EXPECT_EQ(second.watches, first.watches);
  EXPECT_FALSE(second.fpsVisible);
  EXPECT_TRUE(second.locals[0].shown);
  EXPECT_EQ(second.locals[0].id, 100002);
  EXPECT_EQ(second.locals[0].left, 10);
  EXPECT_EQ(second.locals[0].bottom, 300);
  EXPECT_FALSE(second.locals[1].shown);
  // Reading a hidden overlay back must also tell the game, through the setFpsOverlay hook.
  // Assigning fpsVisible directly on the first form calls no hook, so exactly one call is
  // expected.
  EXPECT_EQ(g_Calls, std::vector<std::string>{"fps off"});
}

}  // namespace
