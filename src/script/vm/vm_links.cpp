// The virtual machine's own hooks into the rest of the script engine: the built-in function
// names, the script table, the source lines and the error form. The world's entries (instances,
// built-in calls) are added by World_InstallScriptLinks.
#include "script/vm/vm_links.h"

#include <cstdlib>

#include "os/dialog/dialog.h"
#include "base/console.h"
#include "base/game_config.h"
#include "os/window/message_pump.h"
#include "script/code.h"
#include "script/compiler/line_table.h"
#include "script/error.h"
#include "script/function_table.h"
#include "script/script.h"
#include "script/variables/variable_names.h"

namespace {

bool FindScript(int32_t index, VMCodeRef* code) {
  CScript* script = Script_Data(index);
  if (script == nullptr) return false;
  CCode* c = script->GetCode();
  if (c == nullptr || !c->MakeVMCodeRef(code)) *code = VMCodeRef{};
  return true;
}

const char* SourceLineText(const void* source, int32_t position) {
  const auto* code = static_cast<const CCode*>(source);
  if (code == nullptr) return "";
  const char* text = code->GetDebugText() != nullptr ? code->GetDebugText() : code->GetText();
  VMLineEntry entry{0, position};
  return VM_SourceLineText(&entry, text != nullptr ? text : "");
}

const char* BuiltinName(int32_t id) {
  BuiltinFunction* record = Function_Record(id);
  return record != nullptr ? record->name : nullptr;
}

// The value stack outgrew its limit: the run is abandoned with a message titled by the code.
// The message is also written where error reports go (standard error without -output), so a
// run without a window still says why the event stopped.
void StackOverflow(const char* codeName) {
  {
    ConsoleErrorScope toErrors;
    g_pOutputConsole->Output("Stack overflow... (%s)\n", codeName != nullptr ? codeName : "");
  }
  Dialog_MessageBox("Stack overflow...", codeName);
}

// The pump of running code. Code in an endless loop never returns to the frame loop, so a stop
// signal ends the process in the pump; the game is shut down first, as at a normal end, so its
// temporary directory, highscores and open files are not left behind. The main thread takes
// the stop here, before the shutdown, so that the stop signal's watchdog leaves the shutdown to
// run to its end however slowly it goes.
void PumpInCode() {
  if (Window_StopRequested()) {
    Window_AcknowledgeStop();
    if (g_ErrorHooks.shutdownBeforeExit != nullptr) g_ErrorHooks.shutdownBeforeExit();
  }
  ProcessMessages_InCode();
}

// After a fatal error's report the process ends: the game is shut down first so nothing it
// holds is left behind. Its end events do not run.
void EndAfterFatalError() {
  if (g_ErrorHooks.shutdownBeforeExit != nullptr) g_ErrorHooks.shutdownBeforeExit();
  std::exit(-1);
}

void FatalError(const char* message) { Error_Show_Runtime(message, true, EndAfterFatalError); }

}  // namespace

VMLinks VM_DefaultLinks() {
  VMLinks links;
  links.findScript = FindScript;
  links.builtinName = BuiltinName;
  links.fatalError = FatalError;
  links.stackOverflow = StackOverflow;
  links.processMessages = PumpInCode;
  links.sourceLine = VM_CodeSourceLine;
  links.sourceLineText = SourceLineText;
  links.variableName = Code_Variable_GetName;
  return links;
}

VMLinks g_VMLinks = VM_DefaultLinks();
