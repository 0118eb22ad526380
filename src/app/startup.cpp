#include "app/startup.h"
#include "world/physics_glue.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "audio/audio.h"
#include "audio/sound.h"
#include "graphics/dialog_window.h"
#include "graphics/d3d_device.h"
#include "graphics/debug_overlay.h"
#include "graphics/embedded_images.h"
#include "graphics/graphics_core.h"
#include "graphics/primitives_2d.h"
#include "graphics/surface.h"
#include "graphics/texture_table.h"
#include "library/file_tables.h"
#include "net/http_requests.h"
#include "os/dialog/dialog.h"
#include "app/builtin_families.h"
#include "graphics/window_mapping.h"
#include "os/window/main_window.h"
#include "os/window/message_pump.h"
#include "app/game_window.h"
#include "app/command_line.h"
#include "app/extension_hooks.h"
#include "app/net_hooks.h"
#include "net/debugger.h"
#include "net/net_builtins.h"
#include "base/console.h"
#include "base/crc32.h"
#include "base/files.h"
#include "app/game_loader.h"
#include "app/general_header.h"
#include "app/options.h"
#include "base/thread.h"
#include "base/timing.h"
#include "script/code.h"
#include "script/ds/ds.h"
#include "script/error.h"
#include "script/function_table.h"
#include "script/interpreter/engine_choice.h"
#include "script/script.h"
#include "script/variables/constants.h"
#include "script/variables/variable_names.h"
#include "script/variables/variables.h"
#include "script/vm/string_constants.h"
#include "script/vm/vm.h"
#include "particles/particle_effects.h"
#include "particles/particle_system.h"
#include "graphics/vertex_buffer.h"
#include "world/highscore.h"
#include "input/input_state.h"
#include "world/path.h"
#include "extension/achievement_cache.h"
#include "extension/extension.h"
#include "extension/platform_services.h"
#include "extension/steam.h"
#include "world/room.h"
#include "world/run_loop.h"
#include "world/run_state.h"
#include "world/script_links.h"


namespace {

std::string g_FailureText;
bool g_FailureShown = false;  // the failure is also shown in a message box
bool g_FunctionsRegistered = false;
// Where the run is, for an end forced by the display's loss: still loading and starting, in the
// frame loop, or past it (ending).
enum class RunPhase { Starting, Running, Ending };
RunPhase g_RunPhase = RunPhase::Starting;

// The display's connection was lost (called from inside the window system's library, which
// cannot go on): the game ends as when its window is closed, without another frame drawn. The
// end events run (what they save is written), the game is shut down, and the process exits with
// the code of a closed window (255 after an error's abort). Lost while the game was loading or
// starting, it exits with 1, as a game that could not start. Once the frame loop has ended the
// end is under way on its own: the failed call returns to it. An error form open under the loss
// goes as its Abort goes (the report written, exit code 255): the error ends the game however
// its form is taken away.
void EndAfterDisplayLost() {
  int code = 0;
  if (g_RunPhase == RunPhase::Ending) return;
  const bool errorFormOpen = Error_AbortOpenForm();
  if (g_RunPhase == RunPhase::Starting) {
    if (!errorFormOpen)
      std::fprintf(stderr, "The connection to the display was lost before the game started\n");
    code = errorFormOpen ? 255 : 1;
  } else {
    g_RunPhase = RunPhase::Ending;
    g_RunningFlag = 0;
    Run_EndGame();
    if (g_ErrorAborting) code = 255;
  }
  if (g_ErrorHooks.shutdownBeforeExit != nullptr) g_ErrorHooks.shutdownBeforeExit();
  std::fflush(nullptr);
  _exit(code);
}

bool Fail(const std::string& text) {
  if (g_FailureText.empty()) g_FailureText = text;
  return false;
}

// A game file that cannot be loaded: besides standard error, the failure is shown in a message
// box to the person who chose the file (in the chooser, or by opening it from a file manager).
bool FailLoading(const std::string& text) {
  if (g_FailureText.empty()) g_FailureShown = true;
  return Fail(text);
}

// A game file that a pass of the loader refused: the fault is the file's, so the text names it
// before the reason.
bool FailLoadingFile() {
  const char* reason = GameFile_HasError() ? GameFile_LastError() : "the game could not be loaded";
  return FailLoading(g_GameFileName + ": " + reason);
}

// Moves a file to a name where nothing stands yet; false when something does or the move fails.
bool MoveWithoutReplacing(const std::string& from, const std::string& to) {
  if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
  if (errno != EINVAL && errno != ENOSYS) return false;
  // A file system without the no-replace move: a new link fails when the name is taken.
  if (link(from.c_str(), to.c_str()) != 0) return false;
  return unlink(from.c_str()) == 0;
}

// Before a message box opens, a frame in progress is finished and full screen left, so that the
// box can be seen (only once there is a window to leave).
void FinishFrameForMessage() {
  if (GameWindow_Exists()) GR_D3D_Leave_Fullscreen();
}

}  // namespace

void Startup_InstallHooks() {
  // A fatal script error ends the process through the same shutdown as a normal end.
  g_ErrorHooks.shutdownBeforeExit = [] {
    static bool done = false;
    if (done) return;
    done = true;
    IO_Shutdown();
    Sound_Quit();
    ShutdownAll();
  };
  // The script engine reaches the world's instances and variable rows through its links.
  World_InstallScriptLinks();
  // The physics world reaches instances and objects, and the phy_* rows reach bodies.
  World_InstallPhysics();
  // The window procedure receives the pumps' messages; full screen switches the device.
  GameWindow_InstallHooks();
  // A lost display connection ends the game without drawing.
  Window_SetDisplayLostHook(EndAfterDisplayLost);
  // The frame loop's precise wait pumps the window messages while it spins.
  Timing_SetMessagePump(ProcessMessages);
  // Message boxes carry the game window's caption as their title.
  ShowMessage_SetHooks(GR_Window_Get_Caption, FinishFrameForMessage);
  ShowMessage_SetMessageBox([](const char* text, const char* title) { Dialog_MessageBox(text, title); });
  // The dialog forms SDL has no box for are drawn in the game window.
  Dialog_SetWindowForms(DialogWindow_Forms());
  // The script engine and the world reach the extension layer through their hooks.
  App_InstallExtensionHooks();
  // The texture flush and the graphics restore free the surfaces.
  GR_Surface_InstallHooks();
  // The network layer raises its events in the world and the debugger reads the world.
  App_InstallNetHooks();
  // Sound fades count frames of the running room.
  Audio_SetRoomSpeedQuery([] { return g_RunState.room != nullptr ? static_cast<int>(g_RunState.room->m_Speed) : 0; });
  // The ready-made effects scale and place themselves by the current room and frame rate.
  Effect_SetRoomQuery([](EffectRoom* out) {
    out->fps = g_RunState.fps;
    if (const CRoom* room = g_RunState.room) *out = {true, room->m_Speed, room->m_Width, room->m_Height, out->fps};
  });
  // The debug overlay ends every frame; it learns of mouse releases from the input layer.
  GR_D3D_SetFrameOverlayHook(Debug_EndFrame);
  Debug_SetOverlayReleaseHook([] { return IO_Mouse_Button_Released(1, 0); });
}

const char* Startup_FailureText() { return g_FailureText.c_str(); }

void RenameAtFiles(const char* directory) {
  if (directory == nullptr || directory[0] == 0) return;
  std::string dir = directory;
  if (dir.back() != '/') dir += '/';
  DIR* d = opendir(dir.c_str());
  if (d == nullptr) return;
  std::vector<std::string> names;
  while (dirent* e = readdir(d)) {
    // Hidden files are left alone, as are files the player may not change.
    if (e->d_name[0] == '.' || std::strchr(e->d_name, '@') == nullptr) continue;
    names.push_back(e->d_name);
  }
  closedir(d);
  for (const std::string& name : names) {
    std::string from = dir + name;
    struct stat st;
    if (lstat(from.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || access(from.c_str(), W_OK) != 0) continue;
    std::vector<std::string> parts;
    size_t start = 0;
    for (size_t at; (at = name.find('@', start)) != std::string::npos; start = at + 1)
      parts.push_back(name.substr(start, at - start));
    parts.push_back(name.substr(start));
    bool safe = true;
    for (const std::string& p : parts)
      if (p.empty() || p == "." || p == ".." || p.find('\\') != std::string::npos) safe = false;
    if (!safe) {
      g_pDebugConsole->Output("RenameAtFiles: '%s' not moved (empty, \".\" or \"..\" part)\n", name.c_str());
      continue;
    }
    std::string to = dir;
    for (const std::string& p : parts) to += p + "/";
    to.pop_back();
    // The game's folder is untrusted: a name whose path leaves the working directory through a
    // link (a part naming a linked folder elsewhere) creates and moves nothing.
    if (!File_StaysInside(to, dir)) {
      g_pDebugConsole->Output("RenameAtFiles: '%s' not moved (its path leaves the working directory through a link)\n",
                              name.c_str());
      continue;
    }
    std::string folder = dir;
    for (size_t i = 0; i + 1 < parts.size(); ++i) {
      folder += parts[i];
      mkdir(folder.c_str(), 0755);
      folder += '/';
    }
    // A file already standing at the new name is kept: the move is refused, not an overwrite.
    if (!MoveWithoutReplacing(from, to))
      g_pDebugConsole->Output("RenameAtFiles: cannot move '%s'\n", name.c_str());
  }
}

void SetFastFunctions(bool checked) {
  DS_RegisterGridAccessors(checked);
  VertexBuilder_SetChecked(checked);
}

int DrawSplash() {
  static int calls = 0;
  static int32_t texture = -1;
  if (g_GeneralHeader.splashMode != 1) return calls;
  if (calls == 0) texture = CreateEmbeddedTexture(kEmbeddedSplashImage);
  const float w = static_cast<float>(g_GeneralHeader.width), h = static_cast<float>(g_GeneralHeader.height);
  GR_Set_View_Projection(0, 0, w, h, 0);
  GR_Texture_Draw_Stretched(texture, 0, 0, w, h, 0xFFFFFF, 1.0f);
  // The later frames hold the image on screen for a while.
  if (++calls >= 2) Thread::Sleep(500);
  return calls;
}

bool Splash_ShowVideo(const char*, bool) { return true; }
bool Splash_ShowImage(const char*) { return true; }
bool Splash_ShowText(const char*) { return true; }

void RegisterAllFunctions() {
  // The header pass calls this for every general-header chunk; the table is filled once.
  if (g_FunctionsRegistered) return;
  g_FunctionsRegistered = true;
  g_pDebugConsole->Output("HighScore..");
  Score_LoadFile();
  g_pDebugConsole->Output(
      "Game..Math..Graphic..Action..File..Resource..Interaction..3D..Particle..Misc..DS..Sound.."
      "DPlay..Physics..Gamepad..Buffers..Networking..Shaders..Brindle..");
  Builtins_RegisterAll();
  g_pDebugConsole->Output("Fini\n");
}

void ForgetAllFunctions() {
  Function_Free();
  g_FunctionsRegistered = false;
}

bool InitAll() {
  SetEmbeddedTable(kEmbeddedTable, kEmbeddedTableSize);
  Startup_InstallHooks();
  InitCRC32Table();
  File_InitTempDirectory();
  GR_Draw_Init();
  Code_Constant_Init();
  GR_Window_Views_ClearAll();
  Particle_Init();
  Run_Init();
  Variable_BuiltIn_Init();
  Path_Init();
  Score_Init();
  Run_ClearPendingLists();
  ProcessMessages();
  return true;
}

bool DoTheWork() {
  srand(2101988);
  if (!LoadGameData()) {
    g_pDebugConsole->Output("Failed to load the game\n");
    return FailLoadingFile();
  }
  Variable_Global_Init();
  g_pDebugConsole->Output("PrepareGame()\n");
  if (!PrepareGame()) return Fail("Failed to prepare the game");
  g_pDebugConsole->Output("Run_Start\n");
  if (!Run_StartOnce()) return Fail("The game cannot start");
  return true;
}

bool Velmor_StartUp() {
  if (!VelmorLoadGame()) {
    g_pDebugConsole->Output("Failed to load the game\n");
    return FailLoading(GameFile_HasError() ? GameFile_LastError() : "Failed to load the game");
  }
  g_pDebugConsole->Output("Get Resolution\n");
  if (!LoadGameHeader()) {
    g_pDebugConsole->Output("Failed to load the game\n");
    return FailLoadingFile();
  }
  // A game that carries bytecode has no parse trees for the tree interpreter: -oldexec gives way.
  Code_ChooseEngine();
  g_pDebugConsole->Output("Create Window\n");
  GameWindow_SetOptions(g_GeneralHeader.flags, g_GameOptions.altEnterFullScreen != 0);
  CreateMainWindow(g_GeneralHeader.width, g_GeneralHeader.height);
  g_pDebugConsole->Output("Init Graphics\n");
  if (!InitGraphics()) return Fail("the graphics device could not be started");
  g_pDebugConsole->Output("IO Init\n");
  IO_Init();
  g_pDebugConsole->Output("Process Messages\n");
  ProcessMessages();
  g_pDebugConsole->Output("Splash!\n");
  if (g_GeneralHeader.splashMode == 1) {
    for (int i = 0; i < 5; ++i) {
      GR_Frame_Begin();
      GR_Draw_Clear(0xff000000u);
      DrawSplash();
      GR_Frame_End(true);
      ProcessMessages();
    }
  }
  g_pDebugConsole->Output("Start Frame\n");
  GR_Frame_Begin();
  g_pDebugConsole->Output("Part Create Textures\n");
  Particle_CreateTextures();
  g_pDebugConsole->Output("Debug Init Remote Interface\n");
  Debug_InitRemoteInterface();
  g_pDebugConsole->Output("VM Init\n");
  VM_Init();
  if (g_GeneralHeader.debugOff == 0) {
    static bool serverStarted = false;
    if (!serverStarted) {
      g_pDebugConsole->Output("Start Server\n");
      serverStarted = Debug_StartServer();
    }
  }
  g_pDebugConsole->Output("Create Score Form\n");
  g_pDebugConsole->Output("Create Load Form\n");
  g_pDebugConsole->Output("Create Error Form\n");
  g_pDebugConsole->Output("Do The Work\n");
  return DoTheWork();
}

void ShutdownAll() {
  // Transfers still running are aborted and joined before anything they write to goes away.
  Http_Shutdown();
  AchievementCache_SaveAtExit();
  Net_Shutdown();
  Steam_Shutdown();
  Extension_Reset();
  Score_SaveFile();
  Code_Constant_Free();
  ForgetAllFunctions();
  World_FreeAll();
  Particle_Shutdown();
  File_DeleteTempDirectory();
  Graphics_FreeAll();
  Script_Shutdown();
  Code_Shutdown();
  Variable_BuiltIn_Free();
  Code_Variable_Free();
  VM_StringConstant_Clear();
  File_CloseAll();
  GameLoader_Reset();
  Sound_FreeAll();
  GameFile_Free();
  GameWindow_ResetGameState();
}

static std::string ExeDirectory() {
  std::string exe = GetExePath();
  size_t slash = exe.find_last_of('/');
  return slash == std::string::npos ? std::string() : exe.substr(0, slash + 1);
}

int Platform_Main(int argc, char** argv) {
  g_FailureText.clear();
  g_FailureShown = false;
  g_RunPhase = RunPhase::Starting;
  GameFile_ClearError();
  const char* program = argc > 0 && argv[0] != nullptr ? argv[0] : "player";
  if (CommandLine_AsksForHelp(argc, argv)) {
    std::fputs(CommandLine_UsageText(program).c_str(), stdout);
    return 0;
  }
  // An option at the end of the line without its value is refused before anything else runs.
  std::string bare = CommandLine_OptionWithoutValue(argc, argv);
  if (!bare.empty()) {
    std::fprintf(stderr, "%s: %s needs a file name after it (-h lists the options)\n", program, bare.c_str());
    return 1;
  }
  // An option the player does not know may be the game's own (it reads its parameters), so
  // it is passed on; the user is told of each in case it was a misspelt player option.
  for (const std::string& unknown : CommandLine_UnknownOptions(argc, argv))
    std::fprintf(stderr, "%s: %s is no player option; it is passed on to the game (-h lists the options)\n",
                 program, unknown.c_str());
  // Two mistakes that would otherwise pass without a word: a game file named without -game, and
  // an option given after -game that counts only before it.
  std::string loose = CommandLine_GameWithoutOption(argc, argv);
  if (!loose.empty())
    std::fprintf(stderr, "%s: %s is not played; name the game file after -game (-h lists the options)\n", program,
                 loose.c_str());
  std::string late = CommandLine_OptionAfterGame(argc, argv);
  if (!late.empty())
    std::fprintf(stderr, "%s: %s after -game is ignored; it counts only before -game (-h lists the options)\n",
                 program, late.c_str());
  Window_InstallStopSignals();
  CommandLine_SetFromArgs(argc, argv);
  // Files of the current directory named with "@" are moved before anything else looks for
  // files (the game data file among them).
  {
    char cwd[4096];
    if (getcwd(cwd, sizeof cwd) != nullptr) RenameAtFiles(cwd);
  }
  // "data.win" beside the executable wins over -game.
  std::string beside = ExeDirectory() + "data.win";
  if (!ExeDirectory().empty() && File_Exists(beside.c_str())) {
    g_GameFileName = beside;
    std::string named = CommandLine_OptionValue(argc, argv, "-game");
    if (!named.empty() && File_FullPath(named.c_str()) != File_FullPath(beside.c_str())) {
      std::fprintf(stderr, "%s: playing %s beside the program instead of -game %s\n", program,
                   beside.c_str(), named.c_str());
      g_pDebugConsole->Output("Using %s beside the program instead of -game %s\n", beside.c_str(),
                              named.c_str());
    }
  }
  ParseCommandLine(g_CommandLineArray);

  if (g_GameFileName.empty()) {
    // No game named: ask with the open-file dialog (the working directory's files are offered).
    // Without a display the dialog layer answers "cancelled" at once; then, as after a cancel,
    // the usage line is printed.
    std::string chosen;
    char cwd[4096];
    const char* dir = getcwd(cwd, sizeof cwd) != nullptr ? cwd : ".";
    if (Dialog_OpenFile("Open game data file", dir, &chosen)) {
      g_GameFileName = chosen;
    } else {
      std::fputs(CommandLine_UsageText(program).c_str(), stderr);
      return 1;
    }
  }
  int exitCode = 0;
  if (InitAll()) {
    if (Velmor_StartUp()) {
      g_RunPhase = RunPhase::Running;
      while (g_RunningFlag == 1) {
        Run_Frame();
        ProcessMessages();
      }
      g_RunPhase = RunPhase::Ending;
      Run_EndGame();
      // A game ended by an error's abort failed: it exits as a fatal error does (255), never
      // with the code of a game that ended itself.
      if (g_ErrorAborting) exitCode = 255;
    } else {
      std::fprintf(stderr, "%s\n", g_FailureText.c_str());
      if (g_FailureShown) {
        FinishFrameForMessage();
        Dialog_StartupMessageBox(g_FailureText.c_str(), GameWindow_ProgramCaption());
      }
      exitCode = 1;
    }
    IO_Shutdown();
    Sound_Quit();
    PostQuit();
    ShutdownAll();
  }
  return exitCode;
}
