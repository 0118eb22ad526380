// Start-up ends cleanly, with exit code 1 and a message naming the fault, when there is no game
// or the game data file is bad; options.ini is read from the game directory only.
#include <SDL.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/game_image_builder.h"
#include "app/command_line.h"
#include "base/console.h"
#include "base/crc32.h"
#include "os/dialog/dialog.h"
#include "os/window/main_window.h"
#include "base/files.h"
#include "app/general_header.h"
#include "base/timing.h"
#include "app/startup.h"
#include "script/ds/ds.h"
#include "script/function_table.h"
#include "app/game_loader.h"
#include "base/game_file.h"
#include "graphics/sprite.h"
#include "input/input_state.h"
#include "input/virtual_keys.h"
#include "script/variables/constants.h"

namespace {

std::string g_Log;
void Capture(const char* text) { g_Log += text; }

class StartupTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char templ[] = "/tmp/qx_startup_test_XXXXXX";
    root_ = mkdtemp(templ);
    mkdir((root_ + "/game").c_str(), 0755);
    mkdir((root_ + "/data").c_str(), 0755);
    setenv("XDG_DATA_HOME", (root_ + "/data").c_str(), 1);
    setenv("TMPDIR", root_.c_str(), 1);
    g_Log.clear();
    Console_SetCaptureSink(Capture);
  }
  void TearDown() override {
    Console_SetCaptureSink(nullptr);
    Directory_DeleteTree(root_.c_str());
    unsetenv("XDG_DATA_HOME");
    unsetenv("TMPDIR");
    g_GameFileName.clear();
    g_CommandLineFlags.debug = 0;
    g_CommandLineFlags.debugOverlayFlags = 0;
  }
  int Run(std::vector<std::string> args) {
    g_GameFileName.clear();
    args.insert(args.begin(), "player");
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    return Platform_Main(static_cast<int>(argv.size()), argv.data());
  }
  void Write(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                static_cast<std::streamsize>(bytes.size()));
  }
  std::string root_;
};

TEST_F(StartupTest, NoGameFileEndsWithExitCodeOne) { EXPECT_EQ(Run({}), 1); }

TEST_F(StartupTest, UnreadableFileEndsWithExitCodeOne) {
  EXPECT_EQ(Run({"-game", root_ + "/game/missing.win"}), 1);
  EXPECT_NE(g_Log.find("FAILED to load File " + root_ + "/game/missing.win"), std::string::npos) << g_Log;
  // The initialisation before the load built the CRC-32 table.
  EXPECT_EQ(CheckCRC32Table(), 1);
}

// A game that cannot be loaded is named with the reason, on the first line of standard error.
TEST_F(StartupTest, LoadFailuresNameTheFileAndTheReasonFirst) {
  Write(root_ + "/game/notes.txt", {'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd', '\n'});
  // Games that pass the header pass and are refused in the main pass: a chunk no reader knows,
  // and a list chunk whose offset list does not fit it.
  GameImageBuilder unknown;
  unknown.Chunk("GEN8", HeaderWords(8, 31));
  unknown.Chunk("ABCD", {1});
  Write(root_ + "/game/unknown.win", unknown.Finish());
  GameImageBuilder list;
  list.Chunk("GEN8", HeaderWords(8, 31));
  list.Chunk("OBJT", {1000});
  Write(root_ + "/game/list.win", list.Finish());
  const std::string dir = root_ + "/game";
  struct Case {
    std::vector<std::string> args;
    std::string firstLine;
  } cases[] = {
      {{"-game", dir + "/missing.win"},
       "cannot read the game data file " + dir + "/missing.win: No such file or directory"},
      {{"-game", dir}, "cannot read the game data file " + dir + ": Is a directory"},
      {{"-game", dir + "/notes.txt"},
       dir + "/notes.txt: not a game data file (it does not begin with FORM)"},
      {{"-game", dir + "/unknown.win"}, dir + "/unknown.win: the file holds an unknown chunk"},
      {{"-game", dir + "/list.win"}, dir + "/list.win: chunk OBJT: offset list does not fit the chunk (4 bytes)"},
      {{"-game"}, "player: -game needs a file name after it (-h lists the options)"},
      {{"-game", "", "-noaudio"}, "player: -game needs a file name after it (-h lists the options)"},
      {{"-game", dir + "/notes.txt", "-output"},
       "player: -output needs a file name after it (-h lists the options)"},
  };
  for (const Case& c : cases) {
    testing::internal::CaptureStderr();
    int rc = Run(c.args);
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(rc, 1) << c.firstLine;
    EXPECT_EQ(err.substr(0, err.find('\n')), c.firstLine) << err;
    EXPECT_EQ(err.find("usage:"), std::string::npos) << err;
  }
}

// A game file named without -game, and -debug after -game, each get a notice line on standard
// error before the run goes on as it would without one (here both end without a game).
TEST_F(StartupTest, MistakenGameFileAndLateDebugGetANotice) {
  const std::string missing = root_ + "/game/mine.win";
  struct Case {
    std::vector<std::string> args;
    std::string notice;
  } cases[] = {
      {{missing}, "player: " + missing + " is not played; name the game file after -game (-h lists the options)"},
      {{"-game", missing, "-debug"},
       "player: -debug after -game is ignored; it counts only before -game (-h lists the options)"},
  };
  for (const Case& c : cases) {
    testing::internal::CaptureStderr();
    int rc = Run(c.args);
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(rc, 1) << err;
    EXPECT_EQ(err.substr(0, err.find('\n')), c.notice) << err;
    EXPECT_EQ(g_CommandLineFlags.debug, 0) << err;
  }
  // Put right, neither line is given.
  testing::internal::CaptureStderr();
  Run({"-debug", "-game", missing});
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(err.find("-h lists the options"), std::string::npos) << err;
}

std::string g_ShownText, g_ShownTitle, g_Offered;
DialogAnswer RecordShown(const char* text, const char* title) {
  g_ShownText = text;
  g_ShownTitle = title;
  return DialogAnswer::Ok;
}
bool ChooseOffered(const char*, const char*, std::string* path) {
  *path = g_Offered;
  return true;
}

// A file that is no game, chosen in the start-up chooser or named by -game, is refused in a
// message box titled with the program's name, besides the line on standard error, and the player
// exits with 1. Headless (the headless dialogs) no box is shown and nothing else is said.
TEST_F(StartupTest, AFileThatIsNoGameIsRefusedInAMessageBox) {
  g_Offered = root_ + "/game/notes.txt";
  Write(g_Offered, {'a', 'b', 'c'});
  const DialogBackend recorder = {"recorder", RecordShown, nullptr, ChooseOffered, nullptr,
                                  nullptr,    nullptr,     nullptr, nullptr};
  Dialog_SetBackend(&recorder);
  const std::vector<std::string> chooser = {}, named = {"-game", g_Offered};
  for (const std::vector<std::string>& args : {chooser, named}) {
    g_ShownText.clear();
    g_ShownTitle.clear();
    testing::internal::CaptureStderr();
    EXPECT_EQ(Run(args), 1);
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(g_ShownText, g_Offered + ": FORM: file too short (3 bytes)") << args.size();
    EXPECT_EQ(g_ShownTitle, "Quorvex:Studio") << args.size();
    EXPECT_EQ(err, g_ShownText + "\n") << args.size();
  }
  Dialog_SetBackend(Dialog_DummyBackend());
  g_Log.clear();
  testing::internal::CaptureStderr();
  EXPECT_EQ(Run(named), 1);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), g_Offered + ": FORM: file too short (3 bytes)\n");
  EXPECT_EQ(g_Log.find("MessageBox ["), std::string::npos) << g_Log;
  Dialog_SetBackend(nullptr);
}

// The shutdown forgets what the game set on its window and what its room drawing kept, so that a
// game started after it in the same process begins as the first did.
TEST_F(StartupTest, ShutdownForgetsTheWindowCaptionAndTheCullRectangle) {
  GR_Window_Set_Caption("Space Race", true);
  GR_Window_Set_Colour(0x123456);
  Sprite_SetCullRectangle(0, 0, 64, 48);
  ShutdownAll();
  EXPECT_STREQ(GR_Window_Get_Caption(), "");
  EXPECT_EQ(GR_Window_Get_Colour(), 0u);
  int32_t l = 0, t = 0, r = 0, b = 0;
  Sprite_GetCullRectangle(&l, &t, &r, &b);
  EXPECT_LT(l, -1000000);
  EXPECT_LT(t, -1000000);
  EXPECT_GT(r, 1000000);
  EXPECT_GT(b, 1000000);
}

std::string g_BoxTitle;
DialogAnswer RecordBox(const char*, const char* title) {
  g_BoxTitle = title;
  return DialogAnswer::Ok;
}
bool NoFile(const char*, const char*, std::string*) { return false; }

// Message boxes carry the window caption (empty until one is set), and the precise wait pumps
// the window messages, so a quit that arrives while it spins ends the game.
TEST(StartupHooks, MessageBoxTitleAndThePumpOfTheWait) {
  const DialogBackend recorder = {"recorder", RecordBox, nullptr, NoFile, nullptr,
                                  nullptr,    nullptr,   nullptr, nullptr};
  Dialog_SetBackend(&recorder);
  Startup_InstallHooks();
  ShowMessage("first");
  EXPECT_EQ(g_BoxTitle, "");
  GR_Window_Set_Caption("Space Race", true);
  ShowMessage("second");
  EXPECT_EQ(g_BoxTitle, "Space Race");
  Dialog_SetBackend(nullptr);

  ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
  g_RunningFlag = 1;
  SDL_Event quit;
  SDL_zero(quit);
  quit.type = SDL_QUIT;
  SDL_PushEvent(&quit);
  Timing_Sleep(1000);
  EXPECT_EQ(g_RunningFlag, 0);
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

// The splash draws only in splash mode 1, and counts the frames it drew (the first one, tried
// here, does not wait).
TEST(Splash, DrawsOnlyInSplashModeOne) {
  GeneralHeader_Reset();
  g_GeneralHeader.width = 320;
  g_GeneralHeader.height = 240;
  for (int mode : {0, 2, 3}) {
    g_GeneralHeader.splashMode = mode;
    EXPECT_EQ(DrawSplash(), 0) << mode;
  }
  g_GeneralHeader.splashMode = 1;
  EXPECT_EQ(DrawSplash(), 1);
  GeneralHeader_Reset();
}

// Release mode points the grid accessors at their unchecked forms; leaving it puts the checked
// ones back.
TEST(FastFunctions, SwitchTheGridAccessors) {
  ForgetAllFunctions();
  DS_Register();
  auto routine = [](const char* name) {
    int id = -1;
    TRoutine f = nullptr;
    EXPECT_TRUE(Function_Find(name, &id)) << name;
    Function_GetInfo(id, nullptr, &f, nullptr);
    return f;
  };
  const TRoutine checkedSet = routine("ds_grid_set"), checkedGet = routine("ds_grid_get");
  SetFastFunctions(false);
  EXPECT_NE(routine("ds_grid_set"), checkedSet);
  EXPECT_NE(routine("ds_grid_get"), checkedGet);
  SetFastFunctions(true);
  EXPECT_EQ(routine("ds_grid_set"), checkedSet);
  EXPECT_EQ(routine("ds_grid_get"), checkedGet);
  ForgetAllFunctions();  // a game loaded after this test fills the table again
}

TEST_F(StartupTest, BadFilesNameTheirFault) {
  GameImageBuilder b;
  b.Chunk("GEN8", HeaderWords(8, 31));
  std::vector<uint8_t> good = b.Finish();
  struct Case {
    const char* what;
    uint32_t at, value;
    const char* message;
  } cases[] = {
      {"size word", 4, 1, "size word"},
      {"header length", 12, 0x10000, "chunk GEN8"},
      {"header too short", 12, 8, "chunk GEN8: general header too short"},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> f = good;
    std::memcpy(f.data() + c.at, &c.value, 4);
    if (std::string(c.what) == "header too short") {
      f.resize(8 + 8 + 8);
      uint32_t size = static_cast<uint32_t>(f.size() - 8);
      std::memcpy(f.data() + 4, &size, 4);
    }
    Write(root_ + "/game/bad.win", f);
    EXPECT_EQ(Run({"-game", root_ + "/game/bad.win"}), 1) << c.what;
    EXPECT_NE(std::string(Startup_FailureText()).find(c.message), std::string::npos)
        << c.what << ": " << Startup_FailureText();
  }
}

TEST_F(StartupTest, RelativeGameNameAndOptionsIniFromTheGameDirectoryOnly) {
  GameImageBuilder b;
  b.Chunk("ABCD", {1});  // an unknown chunk: start-up stops after the ini and header are read
  Write(root_ + "/game/data.win", b.Finish());
  std::ofstream(root_ + "/game/options.ini") << "[DEFAULT]\nDebug=1\n";
  std::ofstream(root_ + "/options.ini") << "[DEFAULT]\nTrace=1\n";
  char cwd[4096];
  std::string old = getcwd(cwd, sizeof cwd);
  ASSERT_EQ(chdir(root_.c_str()), 0);
  g_CommandLineFlags.trace = 0;
  int rc = Run({"-game", "game/data.win"});
  (void)chdir(old.c_str());
  EXPECT_EQ(rc, 1);
  // The relative name was made absolute before the game directory was derived.
  EXPECT_EQ(g_GameFileName, root_ + "/game/data.win");
  EXPECT_NE(g_Log.find("Checking if INIFile " + root_ + "/game/options.ini Exists"), std::string::npos) << g_Log;
  EXPECT_EQ(g_CommandLineFlags.debug, 1);
  EXPECT_EQ(g_CommandLineFlags.trace, 0);  // the ini of the current directory is not read
  EXPECT_NE(g_Log.find("unknown Chunk ABCD"), std::string::npos);
  EXPECT_NE(g_Log.find("Failed to load the game"), std::string::npos);
}

// Files of the current directory named with "@" are moved into the directories the signs name
// before anything else starts, even when no game is found; the game's own directory, when it is
// another one, is left alone.
TEST_F(StartupTest, AtFilesOfTheCurrentDirectoryAreMovedFirst) {
  std::ofstream(root_ + "/maps@one.txt") << "m";
  std::ofstream(root_ + "/game/keep@me.txt") << "k";
  char cwd[4096];
  std::string old = getcwd(cwd, sizeof cwd);
  ASSERT_EQ(chdir(root_.c_str()), 0);
  int none = Run({});
  std::ofstream(root_ + "/levels@two.txt") << "l";
  Write(root_ + "/game/data.win", GameImageBuilder().Finish());
  int bad = Run({"-game", root_ + "/game/data.win"});
  (void)chdir(old.c_str());
  EXPECT_EQ(none, 1);
  EXPECT_EQ(bad, 1);
  EXPECT_TRUE(File_Exists((root_ + "/maps/one.txt").c_str()));
  EXPECT_FALSE(File_Exists((root_ + "/maps@one.txt").c_str()));
  EXPECT_TRUE(File_Exists((root_ + "/levels/two.txt").c_str()));
  EXPECT_TRUE(File_Exists((root_ + "/game/keep@me.txt").c_str()));
  EXPECT_FALSE(File_Exists((root_ + "/game/keep/me.txt").c_str()));
}

// The game's folder is untrusted: a name whose path leaves the working directory through a
// link (to a folder elsewhere, or a dangling one) is left where it is, and nothing is created
// or written outside; a link to a folder inside the working directory is followed.
TEST_F(StartupTest, AtFilesNeverMoveOutThroughALink) {
  const std::string work = root_ + "/work", elsewhere = root_ + "/elsewhere";
  mkdir(work.c_str(), 0755);
  mkdir(elsewhere.c_str(), 0755);
  mkdir((work + "/inner").c_str(), 0755);
  ASSERT_EQ(symlink(elsewhere.c_str(), (work + "/a").c_str()), 0);
  ASSERT_EQ(symlink((root_ + "/missing").c_str(), (work + "/gone").c_str()), 0);
  ASSERT_EQ(symlink("inner", (work + "/in").c_str()), 0);
  const char* const refused[] = {"a@evil.txt", "a@sub@deep.txt", "gone@x.txt", "gone@sub@y.txt"};
  for (const char* name : refused) std::ofstream(work + "/" + name) << "e";
  std::ofstream(work + "/plain@moved.txt") << "p";
  std::ofstream(work + "/in@kept.txt") << "i";
  char cwd[4096];
  std::string old = getcwd(cwd, sizeof cwd);
  ASSERT_EQ(chdir(work.c_str()), 0);
  EXPECT_EQ(Run({}), 1);
  (void)chdir(old.c_str());
  for (const char* name : refused) {
    EXPECT_TRUE(File_Exists((work + "/" + name).c_str())) << name;
    EXPECT_NE(g_Log.find(std::string("RenameAtFiles: '") + name + "' not moved"), std::string::npos) << name;
  }
  EXPECT_TRUE(std::filesystem::is_empty(elsewhere));
  EXPECT_FALSE(std::filesystem::exists(root_ + "/missing"));
  EXPECT_TRUE(File_Exists((work + "/plain/moved.txt").c_str()));
  EXPECT_TRUE(File_Exists((work + "/inner/kept.txt").c_str()));
}

// Shutdown saves the pending-achievement queue once more: an empty queue as an empty file.
TEST_F(StartupTest, ShutdownWritesTheAchievementFileOfAnEmptyQueue) {
  GameImageBuilder b;
  b.Chunk("GEN8", HeaderWords(8, 31));
  b.Chunk("ABCD", {1});  // start-up stops after the header pass
  Write(root_ + "/game/data.win", b.Finish());
  Files_ResetDirectories();
  EXPECT_EQ(Run({"-game", root_ + "/game/data.win"}), 1);
  std::vector<std::string> found;
  for (const auto& e : std::filesystem::recursive_directory_iterator(root_ + "/data"))
    if (e.path().filename() == "playerachievementcache.dat") found.push_back(e.path().string());
  Files_ResetDirectories();
  ASSERT_EQ(found.size(), 1u) << g_Log;
  EXPECT_EQ(std::filesystem::file_size(found[0]), 0u);
}

// The loader reads options.ini's virtual buttons into records made before it runs, and the input
// layer's start, which comes later, keeps them.
TEST_F(StartupTest, OptionsIniVirtualButtonsSurviveTheInputStart) {
  GameImageBuilder b;
  b.Chunk("GEN8", HeaderWords(8, 31));
  Write(root_ + "/game/data.win", b.Finish());
  std::ofstream(root_ + "/game/options.ini")
      << "[IO_VIRTUAL_BUTTONS]\nNUM_BUTTONS=1\n[IO_BUTTON_0]\nX=4\nW=8\nKEY=VK_LEFT\n";
  Code_Constant_Free();
  Code_Constant_Init();
  IO_Shutdown();
  g_GameFileName = root_ + "/game/data.win";
  ASSERT_TRUE(VelmorLoadGame());
  IO_Init();
  const VirtualKey* k = IO_VirtualKey_Get(0);
  EXPECT_EQ(k->used, 1);
  EXPECT_EQ(k->key, 37);
  EXPECT_EQ(k->x2, 12);
  IO_Shutdown();
  EXPECT_EQ(IO_VirtualKey_Get(0)->used, 0);
  GameLoader_Reset();
  GameFile_Free();
  Code_Constant_Free();
}

}  // namespace
