// The constant table and the resolution of bare names. Entries are only appended and searched
// from the last one back, so a later definition of a name hides an earlier one.
#include "script/variables/constants.h"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "base/game_config.h"
#include "base/console.h"
#include "base/memory_manager.h"
#include "script/code.h"
#include "script/error.h"
#include "script/extension_hooks.h"
#include "script/script.h"
#include "script/text_copy.h"
#include "script/vm/vm.h"

namespace {

// The table releases both members by hand, through `FreeEntries`. Entries are copied into the
// vector member by member, so a local entry that has been pushed must not be freed as well: its
// blocks then belong to the table.
struct ConstantEntry {
  char* name;  // owned, or null
  RValue value;
};

// Clearing at the end is what makes a second call harmless: the destructor of the table runs this
// again after `Code_Constant_Free` and then finds no entries. Without it the same names would be
// released twice.
void FreeEntries(std::vector<ConstantEntry>* entries) {
  for (ConstantEntry& e : *entries) {
    if (e.name != nullptr) QX_FREE(e.name);
    RValue_Free(&e.value);
  }
  entries->clear();
}

// The entries live until Code_Constant_Free; a process that ends without it (a test program)
// still gives their blocks back.
struct ConstantTable {
  std::vector<ConstantEntry> entries;
  ~ConstantTable() { FreeEntries(&entries); }
};

// The table is made on first use, so constants can be added during static start-up regardless of
// the order in which source files are initialised. Callers get the vector itself, and an append
// may move its entries, so a pointer to an entry must not be kept across an add.
std::vector<ConstantEntry>& Table() {
  static ConstantTable table;
  return table.entries;
}

// Indexed by resource kind, and searched in that order by `Code_Constant_Find`. A null slot means
// the kind is skipped, except for scripts, which fall back to `Script_Find`.
TResourceFinder g_Finders[CONSTANT_RESOURCE_KIND_COUNT] = {};
// While this is null, `Code_Constant_Check` evaluates texts itself; once set, it replaces both of
// the local ways.
TConstantEvaluator g_Evaluator = nullptr;

// Plain ASCII ranges instead of `isalpha`, so the locale has no say in which names are valid.
// Bytes from 128 up fail, which refuses names with accented or other non-ASCII letters.
bool IsNameStart(unsigned char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; }
bool IsNameChar(unsigned char c) { return IsNameStart(c) || (c >= '0' && c <= '9'); }

// The casts to unsigned char are needed because `tolower` is undefined for negative values, which
// bytes above 127 would give where char is signed.
bool EqualNoCase(const char* a, const char* b) {
  for (; *a != 0 && *b != 0; ++a, ++b) {
    if (std::tolower(static_cast<unsigned char>(*a)) != std::tolower(static_cast<unsigned char>(*b)))
      return false;
  }
  // The loop stops at the end of the shorter text, so only two texts that end together are equal:
  // "ab" against "abc" compares 0 with 'c' here and gives false.
  return *a == *b;
}

// The quick path for the common case of a plain number (with optional sign, fraction,
// exponent, or a $ hexadecimal number), which needs no compiler.
bool ParsePlainNumber(const char* text, RValue* out) {
  // Every failing return leaves a real 0. The old content is overwritten, not freed, so `out` must
  // not own a text or array on entry.
  out->kind = VALUE_REAL;
  out->val = 0.0;
  if (text == nullptr) return false;
  while (*text != 0 && static_cast<unsigned char>(*text) < 33) ++text;
  if (*text == 0) return false;
  char* end = nullptr;
  double value;
  // "$FF" gives 255. The sign is not handled in this branch: "-$10" starts with '-', goes to
  // `strtod`, which finds no number, and is left for the compiler.
  if (text[0] == '$') {
    value = static_cast<double>(strtoull(text + 1, &end, 16));
    // A lone "$" has no digits, so the end pointer has not moved past the start; this keeps it
    // from counting as 0.
    if (end == text + 1) return false;
  } else {
    value = strtod(text, &end);
    if (end == text) return false;
  }
  while (*end != 0 && static_cast<unsigned char>(*end) < 33) ++end;
  // Anything left after the number makes the text an expression. For "2*3" `strtod` stops at '*'
  // with 2, and without this test the constant would become 2 instead of 6.
  if (*end != 0) return false;
  out->val = value;
  return true;
}

// The value of a constant's text as an expression: compiled and run with no instance. A text
// that does not compile, or fails to run, has no value. The run catches its errors as the
// debugger's evaluations do: an expression that needs an instance (or a failing built-in) must
// not end the game while it loads.
bool EvaluateByCompiling(const char* text, RValue* out) {
  CCode code(text, 1);
  // Leaving here is fine without any restoring, since the error flags are changed only further
  // down. `out` is untouched.
  if (!code.Compile("constant")) return false;
  RValue value{};
  value.kind = VALUE_REAL;
  // The four flags are shared with the rest of the engine and may already be set by an evaluation
  // around this one, so their old values are put back rather than reset to fixed ones. No return
  // may be added between here and the restoring lines.
  const bool savedCaught = g_VMErrorsCaught, savedErrorsCaught = g_ErrorsCaught;
  const bool savedForm = g_ShowErrorForm, savedOccurred = g_VMErrorOccurred;
  g_VMErrorsCaught = true;
  g_ErrorsCaught = true;
  g_ShowErrorForm = false;
  // Cleared so that an error left over from earlier code is not taken for a failure of this run.
  g_VMErrorOccurred = false;
  // Both tests count: a run that reports success but raised a caught error still gives no value.
  // The flag has to be read before the old one is restored below.
  bool ran = Code_Execute(nullptr, nullptr, &code, &value) && !g_VMErrorOccurred;
  g_VMErrorsCaught = savedCaught;
  g_ErrorsCaught = savedErrorsCaught;
  g_ShowErrorForm = savedForm;
  g_VMErrorOccurred = savedOccurred;
  // On success the struct is assigned as it is, so any text or array it holds passes to `out` and
  // must not be freed here. On failure nothing takes over what the run may have left in `value`,
  // so it is freed.
  if (ran) {
    RValue_Free(out);
    *out = value;
  } else {
    RValue_Free(&value);
  }
  return ran;
}

// Holds reals only; a constant with a text value has to come in through `Code_Constant_Add`.
struct BuiltinConstant {
  const char* name;
  double value;
};

// Every built-in constant, in registration order.
const BuiltinConstant kBuiltinConstants[] = {
    // scopes and logic
    {"self", -1}, {"other", -2}, {"all", -3}, {"noone", -4}, {"global", -5}, {"local", -7},
    {"true", 1}, {"false", 0}, {"pi", 3.1415927410125732},
    // primitive kinds
    {"pr_pointlist", 1}, {"pr_linelist", 2}, {"pr_linestrip", 3}, {"pr_trianglelist", 4},
    {"pr_trianglestrip", 5}, {"pr_trianglefan", 6},
    // colours: red in the low byte, blue in the high byte
    {"c_aqua", 16776960}, {"c_black", 0}, {"c_blue", 16711680}, {"c_dkgray", 4210752},
    {"c_fuchsia", 16711935}, {"c_gray", 8421504}, {"c_green", 32768}, {"c_lime", 65280},
    {"c_ltgray", 12632256}, {"c_maroon", 128}, {"c_navy", 8388608}, {"c_olive", 32896},
    {"c_purple", 8388736}, {"c_red", 255}, {"c_silver", 12632256}, {"c_teal", 8421376},
    {"c_white", 16777215}, {"c_yellow", 65535}, {"c_orange", 4235519},
    // blend modes and factors
    {"bm_normal", 0}, {"bm_add", 1}, {"bm_max", 2}, {"bm_subtract", 3}, {"bm_zero", 1},
    {"bm_one", 2}, {"bm_src_color", 3}, {"bm_src_colour", 3}, {"bm_inv_src_color", 4},
    {"bm_inv_src_colour", 4}, {"bm_src_alpha", 5}, {"bm_inv_src_alpha", 6},
    {"bm_dest_alpha", 7}, {"bm_inv_dest_alpha", 8}, {"bm_dest_color", 9},
    {"bm_dest_colour", 9}, {"bm_inv_dest_colour", 10}, {"bm_src_alpha_sat", 11},
    // sound effects (bit flags)
    {"se_none", 0}, {"se_chorus", 1}, {"se_echo", 2}, {"se_flanger", 4}, {"se_gargle", 8},
    {"se_reverb", 16}, {"se_compressor", 32}, {"se_equalizer", 64},
    // text alignment
    {"fa_left", 0}, {"fa_center", 1}, {"fa_right", 2}, {"fa_top", 0}, {"fa_middle", 1},
    {"fa_bottom", 2},
    // mouse buttons
    {"mb_any", -1}, {"mb_none", 0}, {"mb_left", 1}, {"mb_right", 2}, {"mb_middle", 3},
    // keys (virtual-key codes)
    {"vk_nokey", 0}, {"vk_anykey", 1}, {"vk_enter", 13}, {"vk_return", 13}, {"vk_shift", 16},
    {"vk_control", 17}, {"vk_alt", 18}, {"vk_escape", 27}, {"vk_space", 32},
    {"vk_backspace", 8}, {"vk_tab", 9}, {"vk_pause", 19}, {"vk_printscreen", 44},
    {"vk_left", 37}, {"vk_right", 39}, {"vk_up", 38}, {"vk_down", 40}, {"vk_home", 36},
    {"vk_end", 35}, {"vk_delete", 46}, {"vk_insert", 45}, {"vk_pageup", 33},
    {"vk_pagedown", 34}, {"vk_f1", 112}, {"vk_f2", 113}, {"vk_f3", 114}, {"vk_f4", 115},
    {"vk_f5", 116}, {"vk_f6", 117}, {"vk_f7", 118}, {"vk_f8", 119}, {"vk_f9", 120},
    {"vk_f10", 121}, {"vk_f11", 122}, {"vk_f12", 123}, {"vk_numpad0", 96}, {"vk_numpad1", 97},
    {"vk_numpad2", 98}, {"vk_numpad3", 99}, {"vk_numpad4", 100}, {"vk_numpad5", 101},
    {"vk_numpad6", 102}, {"vk_numpad7", 103}, {"vk_numpad8", 104}, {"vk_numpad9", 105},
    {"vk_divide", 111}, {"vk_multiply", 106}, {"vk_subtract", 109}, {"vk_add", 107},
    {"vk_decimal", 110}, {"vk_lshift", 160}, {"vk_lcontrol", 162}, {"vk_lalt", 164},
    {"vk_rshift", 161}, {"vk_rcontrol", 163}, {"vk_ralt", 165},
    // game pad controls
    {"gp_face1", 32769}, {"gp_face2", 32770}, {"gp_face3", 32771}, {"gp_face4", 32772},
    {"gp_shoulderl", 32773}, {"gp_shoulderr", 32774}, {"gp_shoulderlb", 32775},
    {"gp_shoulderrb", 32776}, {"gp_select", 32777}, {"gp_start", 32778}, {"gp_stickl", 32779},
    {"gp_stickr", 32780}, {"gp_padu", 32781}, {"gp_padd", 32782}, {"gp_padl", 32783},
    {"gp_padr", 32784}, {"gp_axislh", 32785}, {"gp_axislv", 32786}, {"gp_axisrh", 32787},
    {"gp_axisrv", 32788},
    // event types
    {"ev_create", 0}, {"ev_destroy", 1}, {"ev_step", 3}, {"ev_alarm", 2}, {"ev_keyboard", 5},
    {"ev_mouse", 6}, {"ev_collision", 4}, {"ev_other", 7}, {"ev_draw", 8}, {"ev_keypress", 9},
    {"ev_keyrelease", 10},
    // mouse event numbers
    {"ev_left_button", 0}, {"ev_right_button", 1}, {"ev_middle_button", 2},
    {"ev_no_button", 3}, {"ev_left_press", 4}, {"ev_right_press", 5}, {"ev_middle_press", 6},
    {"ev_left_release", 7}, {"ev_right_release", 8}, {"ev_middle_release", 9},
    {"ev_mouse_enter", 10}, {"ev_mouse_leave", 11}, {"ev_global_press", 12},
    {"ev_global_release", 13}, {"ev_joystick1_left", 16}, {"ev_joystick1_right", 17},
    {"ev_joystick1_up", 18}, {"ev_joystick1_down", 19}, {"ev_joystick1_button1", 21},
    {"ev_joystick1_button2", 22}, {"ev_joystick1_button3", 23}, {"ev_joystick1_button4", 24},
    {"ev_joystick1_button5", 25}, {"ev_joystick1_button6", 26}, {"ev_joystick1_button7", 27},
    {"ev_joystick1_button8", 28}, {"ev_joystick2_left", 31}, {"ev_joystick2_right", 32},
    {"ev_joystick2_up", 33}, {"ev_joystick2_down", 34}, {"ev_joystick2_button1", 36},
    {"ev_joystick2_button2", 37}, {"ev_joystick2_button3", 38}, {"ev_joystick2_button4", 39},
    {"ev_joystick2_button5", 40}, {"ev_joystick2_button6", 41}, {"ev_joystick2_button7", 42},
    {"ev_joystick2_button8", 43}, {"ev_global_left_button", 50},
    {"ev_global_right_button", 51}, {"ev_global_middle_button", 52},
    {"ev_global_left_press", 53}, {"ev_global_right_press", 54},
    {"ev_global_middle_press", 55}, {"ev_global_left_release", 56},
    {"ev_global_right_release", 57}, {"ev_global_middle_release", 58},
    {"ev_mouse_wheel_up", 60}, {"ev_mouse_wheel_down", 61},
    // other event numbers
    {"ev_outside", 0}, {"ev_boundary", 1}, {"ev_game_start", 2}, {"ev_game_end", 3},
    {"ev_room_start", 4}, {"ev_room_end", 5}, {"ev_no_more_lives", 6},
    {"ev_animation_end", 7}, {"ev_end_of_path", 8}, {"ev_no_more_health", 9},
    {"ev_user0", 10}, {"ev_user1", 11}, {"ev_user2", 12}, {"ev_user3", 13}, {"ev_user4", 14},
    {"ev_user5", 15}, {"ev_user6", 16}, {"ev_user7", 17}, {"ev_user8", 18}, {"ev_user9", 19},
    {"ev_user10", 20}, {"ev_user11", 21}, {"ev_user12", 22}, {"ev_user13", 23},
    {"ev_user14", 24}, {"ev_user15", 25}, {"ev_close_button", 30},
    // step and draw event numbers
    {"ev_step_normal", 0}, {"ev_step_begin", 1}, {"ev_step_end", 2}, {"ev_gui", 64},
    // value types
    {"ty_real", 0}, {"ty_string", 1},
    // calling conventions (left out in Steam mode, see Code_Constant_Init)
    {"dll_cdecl", 0}, {"dll_stdcall", 1},
    // file attributes
    {"fa_readonly", 1}, {"fa_hidden", 2}, {"fa_sysfile", 4}, {"fa_volumeid", 8},
    {"fa_directory", 16}, {"fa_archive", 32},
    // cursors (there is no -5)
    {"cr_default", 0}, {"cr_none", -1}, {"cr_arrow", -2}, {"cr_cross", -3}, {"cr_beam", -4},
    {"cr_size_nesw", -6}, {"cr_size_ns", -7}, {"cr_size_nwse", -8}, {"cr_size_we", -9},
    {"cr_uparrow", -10}, {"cr_hourglass", -11}, {"cr_drag", -12}, {"cr_nodrop", -13},
    {"cr_hsplit", -14}, {"cr_vsplit", -15}, {"cr_multidrag", -16}, {"cr_sqlwait", -17},
    {"cr_no", -18}, {"cr_appstart", -19}, {"cr_help", -20}, {"cr_handpoint", -21},
    {"cr_size_all", -22},
    // particle shapes
    {"pt_shape_pixel", 0}, {"pt_shape_disk", 1}, {"pt_shape_square", 2}, {"pt_shape_line", 3},
    {"pt_shape_star", 4}, {"pt_shape_circle", 5}, {"pt_shape_ring", 6},
    {"pt_shape_sphere", 7}, {"pt_shape_flare", 8}, {"pt_shape_spark", 9},
    {"pt_shape_explosion", 10}, {"pt_shape_cloud", 11}, {"pt_shape_smoke", 12},
    {"pt_shape_snow", 13},
    // particle systems
    {"ps_distr_linear", 0}, {"ps_distr_gaussian", 1}, {"ps_distr_invgaussian", 2},
    {"ps_shape_rectangle", 0}, {"ps_shape_ellipse", 1}, {"ps_shape_diamond", 2},
    {"ps_shape_line", 3}, {"ps_force_constant", 0}, {"ps_force_linear", 1},
    {"ps_force_quadratic", 2}, {"ps_deflect_vertical", 0}, {"ps_deflect_horizontal", 1},
    {"ps_change_all", 0}, {"ps_change_shape", 1}, {"ps_change_motion", 2},
    // effects
    {"ef_explosion", 0}, {"ef_ring", 1}, {"ef_ellipse", 2}, {"ef_firework", 3},
    {"ef_smoke", 4}, {"ef_smokeup", 5}, {"ef_star", 6}, {"ef_spark", 7}, {"ef_flare", 8},
    {"ef_cloud", 9}, {"ef_rain", 10}, {"ef_snow", 11},
    // display orientation
    {"display_landscape", 0}, {"display_portrait", 1}, {"display_landscape_flipped", 2},
    {"display_portrait_flipped", 3},
    // physics joint values
    {"phy_joint_anchor_1_x", 0}, {"phy_joint_anchor_1_y", 1}, {"phy_joint_anchor_2_x", 2},
    {"phy_joint_anchor_2_y", 3}, {"phy_joint_reaction_force_x", 4},
    {"phy_joint_reaction_force_y", 5}, {"phy_joint_reaction_torque", 6},
    {"phy_joint_angle", 8}, {"phy_joint_motor_speed", 7}, {"phy_joint_motor_torque", 9},
    {"phy_joint_max_motor_torque", 10}, {"phy_joint_translation", 11},
    {"phy_joint_speed", 12}, {"phy_joint_motor_force", 13},
    {"phy_joint_max_motor_force", 14}, {"phy_joint_length_1", 15},
    {"phy_joint_length_2", 16}, {"phy_joint_damping_ratio", 17},
    {"phy_joint_frequency", 18},
    // physics debug drawing (bit flags)
    {"phy_debug_render_shapes", 1}, {"phy_debug_render_joints", 2},
    {"phy_debug_render_coms", 4}, {"phy_debug_render_aabb", 8}, {"phy_debug_render_obb", 16},
    {"phy_debug_render_core_shapes", 32}, {"phy_debug_render_collision_pairs", 64},
    // audio distance models
    {"audio_falloff_none", 0}, {"audio_falloff_inverse_distance", 1},
    {"audio_falloff_inverse_distance_clamped", 2}, {"audio_falloff_linear_distance", 3},
    {"audio_falloff_linear_distance_clamped", 4}, {"audio_falloff_exponent_distance", 5},
    {"audio_falloff_exponent_distance_clamped", 6},
    // audio system
    {"audio_old_system", 0}, {"audio_new_system", 1},
    // overlays
    {"ov_friends", 0}, {"ov_community", 1}, {"ov_players", 2}, {"ov_settings", 3},
    {"ov_gamegroup", 4}, {"ov_achievements", 5},
    // leaderboards
    {"lb_sort_none", 0}, {"lb_sort_ascending", 1}, {"lb_sort_descending", 2},
    {"lb_disp_none", 0}, {"lb_disp_numeric", 1}, {"lb_disp_time_sec", 2},
    {"lb_disp_time_ms", 3},
};

}  // namespace

// Counts the rows of the source list, including the two calling conventions that Steam mode leaves
// out. In that mode it is therefore two more than the number of built-ins `Code_Constant_Init`
// adds.
int Code_Constant_BuiltinCount() {
  return static_cast<int>(sizeof(kBuiltinConstants) / sizeof(kBuiltinConstants[0]));
}

// Duplicates are not checked: the new entry goes to the end, where the backward searches meet it
// first. A null name is accepted and takes an index, but no search by name can find it.
void Code_Constant_Add(const char* name, const RValue* value) {
  ConstantEntry entry{};
  entry.name = Text_Copy(name);
  // Gives the entry a valid real 0 before the copy, which is also its final value when `value` is
  // null.
  entry.value.kind = VALUE_REAL;
  if (value != nullptr) RValue_Copy(&entry.value, value);
  Table().push_back(entry);
}

void Code_Constant_AddReal(const char* name, double value) {
  RValue v{};
  v.kind = VALUE_REAL;
  v.val = value;
  Code_Constant_Add(name, &v);
}

// Appends without emptying the table first, so a second call without `Code_Constant_Free` in
// between would hold every built-in twice. Constants added after this call hide built-ins of the
// same name.
void Code_Constant_Init() {
  for (const BuiltinConstant& c : kBuiltinConstants) {
    // The external-library calls do not exist in Steam mode, nor do their conventions.
    if (g_CommandLineFlags.steam != 0 && (strcmp(c.name, "dll_cdecl") == 0 || strcmp(c.name, "dll_stdcall") == 0))
      continue;
    Code_Constant_AddReal(c.name, c.value);
  }
  // Comes after the built-ins, so whatever the hook appends takes precedence over them.
  g_ScriptExtensionHooks.declareConstants();
}

// A kind out of range is ignored. Passing null removes a finder; for scripts that brings
// `Script_Find` back.
void Code_Constant_SetResourceFinder(int kind, TResourceFinder finder) {
  if (kind >= 0 && kind < CONSTANT_RESOURCE_KIND_COUNT) g_Finders[kind] = finder;
}

// Resources are asked before constants, so a script named "pi" hides the constant and yields its
// index. The comparison with constants is case-sensitive. `out` must be an initialised value,
// because its old content is freed first; for the same reason `name` must not point into the text
// it holds.
bool Code_Constant_Find(const char* name, RValue* out) {
  RValue_Free(out);
  out->kind = VALUE_REAL;
  out->val = 0.0;
  if (name == nullptr) return false;
  for (int kind = 0; kind < CONSTANT_RESOURCE_KIND_COUNT; ++kind) {
    TResourceFinder finder = g_Finders[kind];
    if (finder == nullptr && kind == CONSTANT_RESOURCE_SCRIPT) finder = Script_Find;
    if (finder == nullptr) continue;
    int index = finder(name);
    // Index 0 is a valid resource; only a negative result means the name is unknown to this kind,
    // and the next one is tried.
    if (index >= 0) {
      out->val = index;
      return true;
    }
  }
  std::vector<ConstantEntry>& table = Table();
  // The test decrements after comparing, so the unsigned index runs 2, 1, 0 for three entries and
  // an empty table is skipped without wrapping round.
  for (size_t i = table.size(); i-- > 0;) {
    if (table[i].name != nullptr && strcmp(table[i].name, name) == 0) {
      RValue_Copy(out, &table[i].value);
      return true;
    }
  }
  return false;
}

// Differs from `Code_Constant_Find` in two ways: case is ignored, so "PI" finds "pi", and
// resources are not searched. The result points into the table and is valid only until the next
// add or `Code_Constant_Free`.
const RValue* Code_Constant_FindValue(const char* name) {
  if (name == nullptr) return nullptr;
  std::vector<ConstantEntry>& table = Table();
  for (size_t i = table.size(); i-- > 0;)
    if (table[i].name != nullptr && EqualNoCase(table[i].name, name)) return &table[i].value;
  return nullptr;
}

// Accepts "a1" and "_x"; refuses "1a", "my var" and an empty text. Blanks are not skipped, so
// callers trim first.
bool Code_Constant_IsValidName(const char* text) {
  if (text == nullptr || text[0] == 0) return false;
  if (!IsNameStart(static_cast<unsigned char>(text[0]))) return false;
  for (const char* p = text + 1; *p != 0; ++p)
    if (!IsNameChar(static_cast<unsigned char>(*p))) return false;
  return true;
}

void Code_Constant_SetEvaluator(TConstantEvaluator evaluator) { g_Evaluator = evaluator; }

// "  lives " becomes "lives", while blanks inside stay and make the name invalid later. Null and
// all-blank names give an empty text. The unsigned casts keep bytes of non-ASCII characters from
// looking like control characters.
std::string Code_Constant_TrimName(const char* name) {
  // The name without leading and trailing blanks and control characters.
  std::string trimmed = name != nullptr ? name : "";
  size_t begin = 0, end = trimmed.size();
  while (begin < end && static_cast<unsigned char>(trimmed[begin]) < 33) ++begin;
  while (end > begin && static_cast<unsigned char>(trimmed[end - 1]) < 33) --end;
  return trimmed.substr(begin, end - begin);
}

// Only looks: unlike `Code_Constant_Check` it shows no message and adds nothing. It returns the
// first bad name in trimmed form.
std::string Code_Constant_InvalidName() {
  for (const std::string& name : g_GameOptions.constantNames) {
    std::string trimmed = Code_Constant_TrimName(name.c_str());
    if (!Code_Constant_IsValidName(trimmed.c_str())) return trimmed;
  }
  return std::string();
}

// False means only that the name is invalid, and then nothing is added. A missing text, or one
// that cannot be evaluated, still defines the constant, with the value 0.
bool Code_Constant_Check(const char* name, const char* valueText) {
  const std::string trimmed = Code_Constant_TrimName(name);
  if (!Code_Constant_IsValidName(trimmed.c_str())) {
    std::string message = "Constant name " + trimmed + "  is not valid.";
    ShowMessage(message.c_str());
    return false;
  }
  // The constant stands for the value of its text (an expression once the compiler provides
  // the evaluator), not for 0.
  RValue value{};
  value.kind = VALUE_REAL;
  bool evaluated = false;
  if (valueText != nullptr) {
    // An installed evaluator has the final word, with no fallback when it fails. Otherwise "12" is
    // settled by the number parser, while "2*3" is refused there, which leaves `value` a real 0
    // for the compiling path to replace.
    if (g_Evaluator != nullptr)
      evaluated = g_Evaluator(valueText, &value);
    else
      evaluated = ParsePlainNumber(valueText, &value) || EvaluateByCompiling(valueText, &value);
  }
  if (!evaluated) {
    // An evaluator that failed may have left something in `value`; it is released before the value
    // is reset to 0.
    RValue_Free(&value);
    value.kind = VALUE_REAL;
    value.val = 0.0;
  }
  Code_Constant_Add(trimmed.c_str(), &value);
  // The table received its own copy through `RValue_Copy`, so the local value is still ours to
  // release.
  RValue_Free(&value);
  return true;
}

// Stops at the first invalid name, and the constants added before it stay in the table. A name
// that occurs twice in the options takes its later value.
bool Code_Constant_Prepare() {
  const GameOptions& o = g_GameOptions;
  for (size_t i = 0; i < o.constantNames.size(); ++i) {
    // Names and values are paired by position. With three names and two values the third gets null
    // and so becomes 0, instead of reading past the end of the list.
    const char* value = i < o.constantValues.size() ? o.constantValues[i].c_str() : nullptr;
    if (!Code_Constant_Check(o.constantNames[i].c_str(), value)) return false;
  }
  return true;
}

// Does the whole work of `Code_Constant_Prepare`, adding included, so calling both appends the
// game's constants twice.
bool Code_Constant_CheckAll() { return Code_Constant_Prepare(); }

// Pointers handed out for names and values are dead after this. The table itself stays usable and
// can be filled again; the finders and the evaluator remain set.
void Code_Constant_Free() { FreeEntries(&Table()); }

// Counts entries, not distinct names: hidden duplicates and entries without a name are included.
int Code_Constant_Count() { return static_cast<int>(Table().size()); }

// The text belongs to the table. Null stands for an index out of range and also for an entry added
// without a name.
const char* Code_Constant_Name(int index) {
  if (index < 0 || index >= Code_Constant_Count()) return nullptr;
  return Table()[static_cast<size_t>(index)].name;
}

// Indices follow the order of adding, so this can reach an entry that a later one of the same name
// hides. The pointer refers to the entry inside the vector, so any add may make it stale.
const RValue* Code_Constant_Value(int index) {
  if (index < 0 || index >= Code_Constant_Count()) return nullptr;
  return &Table()[static_cast<size_t>(index)].value;
}
