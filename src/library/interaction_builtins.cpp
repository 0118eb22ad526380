// The interaction built-ins: modal and asynchronous messages, questions and text input, file
// dialogs, splash and show screens (which show nothing here and succeed), the highscore table's
// display and the message settings this player does not support (a notice each).
//
// The dialogs that a key or click closes end by clearing the input state, so that the game does
// not see that key or click.
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "base/console.h"
#include "base/files.h"
#include "base/memory_manager.h"
#include "input/input_state.h"
#include "library/library_builtins.h"
#include "library/string_ops.h"
#include "net/dialog_requests.h"
#include "os/dialog/dialog.h"
#include "os/window/main_window.h"
#include "script/builtin_args.h"
#include "graphics/text_draw.h"
#include "world/highscore.h"
#include "world/run_state.h"

using namespace builtin_args;

namespace {

// The values last given by the splash_set_ calls and by show_image, show_video and show_text. They
// last from call to call, starting from the defaults below.
struct SplashSettings {
  std::string caption;
  // Tells a caption set to an empty text from no caption at all, since `caption` is empty in both
  // cases.
  bool hasCaption = false;
  // Each flag holds 0 or 1; the setters turn other numbers into one of these before storing.
  uint8_t fullScreen = 0, border = 1, adapt = 0, top = 0, main = 1, cursor = 1, interrupt = 0,
          stopKey = 1, stopMouse = 1;
  int32_t width = 0, height = 0, colour = 0;
  double scale = 1.0;
};
// One set shared by both families of calls: show_text replaces the colour of splash_set_color, and
// all three show_ calls replace the full-screen and main flags.
SplashSettings g_Splash;

// A window without a caption gives an empty string, so the dialogs are never handed null as their
// title.
const char* Caption() {
  const char* c = GR_Window_Get_Caption();
  return c != nullptr ? c : "";
}

std::string FormatInt(double value) {
  // Halves go to the even neighbour in the default rounding mode: 2.5 gives "2" and 3.5 gives "4".
  // The value stays a double, so 3000000000 prints in full where a 32-bit integer would overflow.
  return String_Printf("%.0f", std::nearbyint(value));
}

// "#" becomes a line break unless a backslash precedes it.
std::string HashToNewline(const char* text) {
  // The conversion edits its text in place, so it works on a copy and the game's own string stays
  // as it was.
  std::string s = text != nullptr ? text : "";
  String_HashToNewline(s.data());
  // The edit happens behind the string's back, so its size is set again from the first zero byte.
  // Without this a shortened text would keep its old length and carry leftover bytes.
  s.resize(std::char_traits<char>::length(s.c_str()));
  return s;
}

// A value shown as a message: a string with its "#" turned, a real as "%d" when whole, else
// "%.2f".
std::string MessageText(int argc, const RValue* arg) {
  if (argc > 0 && IsString(arg[0])) return HashToNewline(Text(arg[0]));
  double v = Real(argc, arg, 0);
  // The test is made on the exact value, before rounding: 3 shows as "3", 3.14159 as "3.14", and
  // 2.999, which is not whole, as "3.00".
  return v == std::nearbyint(v) ? FormatInt(v) : String_Printf("%.2f", v);
}

// A default text: a string with its "#" turned; a real in the given form.
std::string DefaultText(int argc, const RValue* arg, int i, bool asInteger) {
  if (i < argc && IsString(arg[i])) return HashToNewline(Text(arg[i]));
  double v = Real(argc, arg, i);
  // Unlike MessageText, the caller picks the form and the value does not: 3 gives "3.00" for
  // get_string and "3" for the integer form.
  return asInteger ? FormatInt(v) : String_Printf("%.2f", v);
}

// The text goes through "%s", so a percent sign in it is printed and not taken as a format.
void Notice(const char* text) { g_pDebugConsole->Output("%s", text); }

// --- messages, questions, input ------------------------------------------------------------
BUILTIN(show_message) {
  // A text without "#" is shown as it is: a long one (a peer's chat line) is not copied first.
  if (argc > 0 && IsString(arg[0]) && std::strchr(Text(arg[0]), '#') == nullptr) {
    Dialog_MessageBox(Text(arg[0]), Caption());
    IO_Clear();
    SetReal(Result, 1);
    return;
  }
  // Reached by a text holding "#", which needs a changed copy, and by a value that is not a
  // string.
  std::string text = MessageText(argc, arg);
  Dialog_MessageBox(text.c_str(), Caption());
  IO_Clear();
  SetReal(Result, 1);
}

BUILTIN(show_message_async) {
  // The string ends with this call, so the request must not hold on to its pointer afterwards.
  std::string text = MessageText(argc, arg);
  SetReal(Result, InputQuery_ShowMessageAsync(Caption(), text.c_str()));
  IO_Clear();
}

BUILTIN(show_question) {
  // The text is passed on as it stands; "#" is not turned here as it is for show_message. arg[0]
  // is read without a look at argc, so the call needs its one argument.
  bool yes = Dialog_Question(Text(arg[0]), Caption());
  IO_Clear();
  SetReal(Result, yes ? 1 : 0);
}

BUILTIN(show_question_async) {
  SetReal(Result, InputQuery_ShowQuestionAsync(Caption(), Text(arg[0])));
  IO_Clear();
}

BUILTIN(show_error) {
  // The second argument counts as true from 0.5 upwards.
  Builtin_ReportRuntime(Text(arg[0]), Real(argc, arg, 1) >= 0.5);
}

BUILTIN(get_string) {
  std::string def = DefaultText(argc, arg, 1, false);
  std::string text;
  // Cancel gives the empty text.
  Dialog_InputText(Caption(), Text(arg[0]), def.c_str(), &text);
  IO_Clear();
  SetString(Result, text.c_str());
}

BUILTIN(get_integer) {
  std::string def = DefaultText(argc, arg, 1, true);
  // The rounded default is the answer when the dialog is cancelled. Otherwise the typed text
  // decides: "12abc" gives 12, a text with no number gives 0, and a typed fraction is kept.
  double value = std::nearbyint(Real(argc, arg, 1));
  std::string text;
  if (Dialog_InputText(Caption(), Text(arg[0]), def.c_str(), &text)) value = std::strtod(text.c_str(), nullptr);
  IO_Clear();
  SetReal(Result, value);
}

BUILTIN(get_string_async) {
  // This handler also serves get_integer_async in the table, hence the whole-number form: a
  // default of 7.6 is offered as "8". A default given as a string keeps its text in both uses.
  std::string def = DefaultText(argc, arg, 1, true);
  SetReal(Result, InputQuery_ShowStringAsync(Caption(), Text(arg[0]), def.c_str()));
}

BUILTIN(get_login_async) {
  // Anything but exactly two strings starts no request and gives 0.
  if (argc != 2 || !IsString(arg[0]) || !IsString(arg[1])) {
    SetReal(Result, 0);
    return;
  }
  SetReal(Result, InputQuery_ShowLoginAsync(Text(arg[0]), Text(arg[1])));
}

// --- file dialogs --------------------------------------------------------------------------
void FileDialog(RValue& Result, int argc, RValue* arg, bool save, bool ext) {
  // Set first, so a call with wrong arguments and a cancelled dialog both give the empty text.
  SetString(Result, "");
  int expected = ext ? 4 : 2;
  // The count must match exactly, 2 for the plain form and 4 for the _ext form. The loop below
  // does not run after a wrong count and stops at the first argument that is no string.
  bool kinds = argc == expected;
  for (int i = 0; kinds && i < argc; ++i) kinds = IsString(arg[i]);
  if (!kinds) return;
  // Taken before the dialog opens, because the dialog may change it. The text is owned here and
  // freed below; when it is null the way back is skipped.
  char* cwd = File_GetCurrentDirectory();
  DialogFileRequest request;
  request.save = save;
  request.filter = Text(arg[0]);
  request.fileName = Text(arg[1]);
  // The plain form has no directory or title arguments, so it passes an empty directory and uses
  // the window caption as the title.
  request.directory = ext ? Text(arg[2]) : "";
  request.title = ext ? Text(arg[3]) : Caption();
  std::string path;
  bool chosen = Dialog_FileDialog(request, &path);
  // The game gets the chosen file's full path, which the file built-ins accept from the list of
  // chosen files wherever it lies.
  if (chosen) path = File_FullPath(path.c_str());
  // The dialog may have moved the current directory: it is put back whatever the outcome.
  if (cwd != nullptr) {
    // The full path was made above, while the directory the dialog left was still the current one;
    // moving this step before it would change what a relative path is completed against. A failure
    // is only logged, and the game still gets its file.
    if (chdir(cwd) != 0) g_pDebugConsole->Output("Could not return to %s\n", cwd);
    QX_FREE(cwd);
  }
  // Done before the test for a cancelled dialog, since the key or click that cancels must not
  // reach the game either.
  IO_Clear();
  if (!chosen) return;
  // The path is added to the list matching the dialog, for saving or for reading, before the game
  // receives it, so it is already known when the game opens it.
  if (save) File_AddChosenForSaving(path.c_str());
  else File_AddChosenForReading(path.c_str());
  SetString(Result, path.c_str());
}

// The two flags are `save` and `ext`: the first picks the saving dialog, the second the form with
// four arguments.
BUILTIN(get_open_filename) { FileDialog(Result, argc, arg, false, false); }
BUILTIN(get_save_filename) { FileDialog(Result, argc, arg, true, false); }
BUILTIN(get_open_filename_ext) { FileDialog(Result, argc, arg, false, true); }
BUILTIN(get_save_filename_ext) { FileDialog(Result, argc, arg, true, true); }

// --- splash screens: nothing is shown, each succeeds ---------------------------------------
BUILTIN(splash_set_caption) {
  // A missing argument or one that is no string removes the caption instead of leaving the earlier
  // one.
  g_Splash.hasCaption = argc > 0 && IsString(arg[0]);
  g_Splash.caption = g_Splash.hasCaption ? Text(arg[0]) : "";
  SetReal(Result, 0);
}

// Defines a whole handler for one flag. A positive number is stored as 1, and 0 or a negative one
// as 0, so 5 gives 1 and -1 gives 0.
#define SPLASH_FLAG(name, field)                         \
  BUILTIN(name) {                                        \
    g_Splash.field = Nearest(argc, arg, 0) > 0 ? 1 : 0;  \
    SetReal(Result, 0);                                  \
  }
// Pairs each script name with its field. A further flag needs a field in SplashSettings, a line
// here and a row in the table at the end.
SPLASH_FLAG(splash_set_fullscreen, fullScreen)
SPLASH_FLAG(splash_set_border, border)
SPLASH_FLAG(splash_set_adapt, adapt)
SPLASH_FLAG(splash_set_top, top)
SPLASH_FLAG(splash_set_main, main)
SPLASH_FLAG(splash_set_cursor, cursor)
SPLASH_FLAG(splash_set_interrupt, interrupt)
SPLASH_FLAG(splash_set_stop_key, stopKey)
SPLASH_FLAG(splash_set_stop_mouse, stopMouse)
#undef SPLASH_FLAG

BUILTIN(splash_set_size) {
  g_Splash.width = Nearest(argc, arg, 0);
  g_Splash.height = Nearest(argc, arg, 1);
  SetReal(Result, 0);
}
BUILTIN(splash_set_color) {
  g_Splash.colour = Nearest(argc, arg, 0);
  SetReal(Result, 0);
}
BUILTIN(splash_set_scale) {
  g_Splash.scale = Real(argc, arg, 0);
  SetReal(Result, 0);
}

// The common end of every call that would show a screen. Input is cleared as if a key had closed
// the screen, and 0 is the result.
void SplashShown(RValue& Result) {
  IO_Clear();
  SetReal(Result, 0);
}
void ShowScreenFlags(int argc, RValue* arg) {
  // Argument 1 sets both flags as opposites: 1 gives fullScreen 1 and main 0, while 0 gives
  // fullScreen 0 and main 1. Both stay set after the call.
  g_Splash.fullScreen = Nearest(argc, arg, 1) > 0 ? 1 : 0;
  g_Splash.main = g_Splash.fullScreen ? 0 : 1;
}

// The arguments are not looked at, so a file that does not exist makes no difference to the
// result.
BUILTIN(splash_show_video) { SplashShown(Result); }
BUILTIN(splash_show_image) { SplashShown(Result); }
BUILTIN(splash_show_text) { SplashShown(Result); }
BUILTIN(show_image) {
  ShowScreenFlags(argc, arg);
  SplashShown(Result);
}
BUILTIN(show_video) {
  ShowScreenFlags(argc, arg);
  SplashShown(Result);
}
BUILTIN(show_text) {
  ShowScreenFlags(argc, arg);
  // Only show_text takes a colour from argument 2; show_image and show_video leave the stored one
  // alone.
  g_Splash.colour = Nearest(argc, arg, 2);
  SplashShown(Result);
}

// --- highscores ----------------------------------------------------------------------------
BUILTIN(highscore_show) {
  Score_Show(Nearest(argc, arg, 0));
  IO_Clear();
}

BUILTIN(highscore_show_ext) {
  // A reference to the shared display settings, not a copy: what is set here also holds for later
  // highscore_show calls. It is filled in before Score_Show runs.
  HighscoreDisplay& d = Score_Display();
  d.background = Nearest(argc, arg, 1);
  d.border = Real(argc, arg, 2) >= 0.5;
  d.newColour = Nearest(argc, arg, 3);
  d.otherColour = Nearest(argc, arg, 4);
  // TextArg is tested first so that Text reads arg[5] only when a text is there; otherwise the
  // font name becomes empty.
  d.fontName = TextArg(argc, arg, 5) != nullptr ? Text(arg[5]) : "";
  d.fontSize = Nearest(argc, arg, 6);
  Score_Show(Nearest(argc, arg, 0));
  IO_Clear();
}

BUILTIN(highscore_set_background) { Score_Display().background = Nearest(argc, arg, 0); }
BUILTIN(highscore_set_border) { Score_Display().border = Real(argc, arg, 0) >= 0.5; }

BUILTIN(highscore_set_font) {
  Score_Display().fontName = TextArg(argc, arg, 0) != nullptr ? Text(arg[0]) : "";
  Score_Display().fontSize = Nearest(argc, arg, 1);
  Notice("Function F_HighscoreSetFont has no implementation.\n\n");
}

BUILTIN(highscore_set_strings) {
  HighscoreDisplay& d = Score_Display();
  // The three strings are read without a test of argc, so the call needs all of them.
  d.caption = Text(arg[0]);
  d.nobody = Text(arg[1]);
  d.closeHint = Text(arg[2]);
}

BUILTIN(highscore_set_colors) {
  HighscoreDisplay& d = Score_Display();
  // The back colour is set by this call and not by highscore_show_ext, which changes only the
  // other two.
  d.backColour = Nearest(argc, arg, 0);
  d.newColour = Nearest(argc, arg, 1);
  d.otherColour = Nearest(argc, arg, 2);
}

BUILTIN(highscore_clear) { Score_Clear(); }

BUILTIN(highscore_add) {
  // A first argument that is no text is passed on as null here, not replaced by an empty name as
  // the font calls do.
  Score_Insert(TextArg(argc, arg, 0), Nearest(argc, arg, 1));
}

BUILTIN(highscore_add_current) {
  // The entry gets this fixed name and the score of the running game. Unlike highscore_add, the
  // call also clears the input state.
  Score_Insert("DEFAULT", g_RunState.score);
  IO_Clear();
}

// Places count from 1, as in Highscore_DrawTable.
BUILTIN(highscore_value) { SetReal(Result, Score_Value(Nearest(argc, arg, 0))); }
BUILTIN(highscore_name) { SetString(Result, Score_Name(Nearest(argc, arg, 0))); }

BUILTIN(draw_highscore) {
  Highscore_DrawTable(Real(argc, arg, 0), Real(argc, arg, 1), Real(argc, arg, 2), Real(argc, arg, 3));
}

// --- notices -------------------------------------------------------------------------------
// A notice on the debug console; result 0, 1, or the empty string for -1.
#define NOTICE(name, text, result, clears)                     \
  BUILTIN(name) {                                              \
    Notice(text);                                              \
    if (clears) IO_Clear();                                    \
    if (result < 0) SetString(Result, "");                     \
    else SetReal(Result, result);                              \
  }
// The last argument is true for calls standing in for a window or dialog, which clear the input as
// a closed one would, and false for settings and load_info. The -1 of the two directory calls
// turns into an empty string, so a game expecting text gets text.
NOTICE(show_info, "show_info(str) not supported\n", 0, true)
NOTICE(load_info, "load_info(str) not supported\n", 0, false)
NOTICE(show_message_ext, "show_message_ext(str,but1,but2,but3) not impleneted\n", 1, true)
NOTICE(message_background, "message_background(back) not impleneted\n", 0, false)
NOTICE(message_button, "message_button(spr) not impleneted\n", 0, false)
NOTICE(message_text_font, "message_text_font(name,size,color,style) not impleneted\n", 0, false)
NOTICE(message_button_font, "message_button_font(name,size,color,style) not impleneted\n", 0, false)
NOTICE(message_input_font, "message_input_font(name,size,color,style) not impleneted\n", 0, false)
NOTICE(message_alpha, "message_alpha(alpha) not impleneted\n", 0, false)
NOTICE(message_mouse_color, "message_mouse_color(col) not impleneted\n", 0, false)
NOTICE(message_input_color, "message_input_color(col) not impleneted\n", 0, false)
NOTICE(message_position, "message_position(x,y) not impleneted\n", 0, false)
NOTICE(message_size, "message_size(w,h)not impleneted\n", 0, false)
NOTICE(message_caption, "message_caption(show,str) not impleneted\n", 0, false)
NOTICE(show_menu, "show_menu(str,default) not implemented.\n", 0, true)
NOTICE(show_menu_pos, "show_menu_pos(X,Y,str,default) not implemented.\n", 0, true)
NOTICE(get_color, "get_color(def) is not implemented\n", 0, true)
NOTICE(get_directory, "get_directory(dname) not implemented.\n", -1, true)
NOTICE(get_directory_alt, "get_directory_alt(capt,root) not implemented.\n", -1, true)
#undef NOTICE

const BuiltinSpec kInteractionBuiltins[] = {
    {"show_message", F_show_message, 1},
    {"show_message_async", F_show_message_async, 1},
    {"show_question", F_show_question, 1},
    {"show_question_async", F_show_question_async, 1},
    {"show_error", F_show_error, 2},
    {"get_string", F_get_string, 2},
    {"get_integer", F_get_integer, 2},
    {"get_string_async", F_get_string_async, 2},
    {"get_integer_async", F_get_string_async, 2},
    {"get_login_async", F_get_login_async, 2},
    {"get_open_filename", F_get_open_filename, 2},
    {"get_save_filename", F_get_save_filename, 2},
    {"get_open_filename_ext", F_get_open_filename_ext, 4},
    {"get_save_filename_ext", F_get_save_filename_ext, 4},
    {"splash_set_caption", F_splash_set_caption, 1},
    {"splash_set_fullscreen", F_splash_set_fullscreen, 1},
    {"splash_set_border", F_splash_set_border, 1},
    {"splash_set_adapt", F_splash_set_adapt, 1},
    {"splash_set_top", F_splash_set_top, 1},
    {"splash_set_main", F_splash_set_main, 1},
    {"splash_set_cursor", F_splash_set_cursor, 1},
    {"splash_set_interrupt", F_splash_set_interrupt, 1},
    {"splash_set_stop_key", F_splash_set_stop_key, 1},
    {"splash_set_stop_mouse", F_splash_set_stop_mouse, 1},
    {"splash_set_size", F_splash_set_size, 2},
    {"splash_set_color", F_splash_set_color, 1},
    {"splash_set_scale", F_splash_set_scale, 1},
    {"splash_show_video", F_splash_show_video, 2},
    {"splash_show_image", F_splash_show_image, 2},
    {"splash_show_text", F_splash_show_text, 2},
    {"show_image", F_show_image, 3},
    {"show_video", F_show_video, 3},
    {"show_text", F_show_text, 4},
    {"highscore_show", F_highscore_show, 1},
    {"highscore_show_ext", F_highscore_show_ext, 7},
    {"highscore_set_background", F_highscore_set_background, 1},
    {"highscore_set_border", F_highscore_set_border, 1},
    {"highscore_set_font", F_highscore_set_font, 3},
    {"highscore_set_strings", F_highscore_set_strings, 3},
    {"highscore_set_colors", F_highscore_set_colors, 3},
    {"highscore_clear", F_highscore_clear, 0},
    {"highscore_add", F_highscore_add, 2},
    {"highscore_add_current", F_highscore_add_current, 0},
    {"highscore_value", F_highscore_value, 1},
    {"highscore_name", F_highscore_name, 1},
    {"draw_highscore", F_draw_highscore, 4},
    {"show_info", F_show_info, 0},
    {"load_info", F_load_info, 1},
    {"show_message_ext", F_show_message_ext, 4},
    {"message_background", F_message_background, 1},
    {"message_button", F_message_button, 1},
    {"message_text_font", F_message_text_font, 4},
    {"message_button_font", F_message_button_font, 4},
    {"message_input_font", F_message_input_font, 4},
    {"message_alpha", F_message_alpha, 1},
    {"message_mouse_color", F_message_mouse_color, 1},
    {"message_input_color", F_message_input_color, 1},
    {"message_position", F_message_position, 2},
    {"message_size", F_message_size, 2},
    {"message_caption", F_message_caption, 2},
    {"show_menu", F_show_menu, 2},
    {"show_menu_pos", F_show_menu_pos, 4},
    {"get_color", F_get_color, 1},
    {"get_directory", F_get_directory, 1},
    {"get_directory_alt", F_get_directory_alt, 2},
};

}  // namespace

// Handlers and table are local to this file, so games reach them through this registration alone.
void Interaction_RegisterBuiltins() { Function_AddAll(kInteractionBuiltins); }

// Draws one row per place between the two corners, with the name at the left edge and the score
// ending at the right edge.
void Highscore_DrawTable(double x1, double y1, double x2, double y2) {
  int32_t x = Real_RoundToInt32(x1), y = Real_RoundToInt32(y1);
  // The width is rounded from the difference, not taken between two rounded edges, so it can
  // differ by one from the latter.
  int32_t w = Real_RoundToInt32(x2 - x1);
  // The row height is a tenth of the box, rounded once and then added row by row. A height of 204
  // gives 20.4, so 20, and the tenth row starts 180 below the first. A very low box gives 0 and
  // draws the rows on top of each other.
  int32_t dy = Real_RoundToInt32((y2 - y1) / 10.0);
  for (int place = 1; place <= SCORE_PLACES; ++place) {
    GR_Text_Draw(static_cast<float>(x), static_cast<float>(y), Score_Name(place), -1, -1);
    // The longest 32-bit value, "-2147483648", takes 11 characters and the closing zero, so 16
    // bytes hold it.
    char score[16];
    std::snprintf(score, sizeof score, "%d", Score_Value(place));
    // Measured with the same last two arguments as the draw below; if they differed, the width
    // might not fit the drawn text.
    int32_t width = GR_Text_Width(score, -1, -1);
    // Aligns the score to the right: with x 100, w 200 and a text 30 wide it starts at 270 and
    // ends at 300. A score wider than the box starts left of x.
    GR_Text_Draw(static_cast<float>(x + w - width), static_cast<float>(y), score, -1, -1);
    y += dy;
  }
}
