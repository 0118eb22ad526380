// The virtual machine's hooks into the rest of the player: the built-in function table, the
// script table, the world's instance lists and the error form.
#include "script/vm/vm_links.h"

#include <cstdlib>

#include "os/dialog/dialog.h"
#include "base/game_config.h"
#include "os/window/message_pump.h"
#include "script/code.h"
#include "script/compiler/line_table.h"
#include "script/error.h"
#include "script/function_table.h"
#include "script/script.h"
#include "script/variables/variable_names.h"
#include "world/instance.h"
#include "world/instance_table.h"
#include "world/object.h"
#include "world/room.h"
#include "world/run_state.h"

namespace {

bool IsCandidate(const CInstance* inst) {
  return inst != nullptr && !inst->IsMarked() && !inst->IsDeactivated();
}

CInstance* FindInstance(int32_t id) {
  CInstance* inst = Instance_Find(id);
  return IsCandidate(inst) ? inst : nullptr;
}

int32_t InstanceId(CInstance* inst) { return inst != nullptr ? inst->GetID() : 0; }

// All: the room's active instances in list order. An object: its own and its descendants'
// instances, then those waiting to be re-filed after a change of object or of activation.
bool CollectCandidates(int32_t target, std::vector<CInstance*>* out) {
  if (target == -3) {
    CRoom* room = g_RunState.room;
    if (room == nullptr) return true;
    int guard = room->m_Active.count + 1;
    for (CInstance* i = room->m_Active.first; i != nullptr && guard-- > 0; i = i->GetNext())
      if (IsCandidate(i)) out->push_back(i);
    return true;
  }
  CObjectQX* object = Object_Data(target);
  if (object == nullptr) return false;
  int guard = object->m_InstancesRecursive.count + 1;
  for (InstanceListNode* n = object->m_InstancesRecursive.first; n != nullptr && guard-- > 0;
       n = n->next)
    if (IsCandidate(n->inst)) out->push_back(n->inst);
  for (const PointerArray* pending : {&g_ObjectChanged, &g_ActivationChanged}) {
    for (int32_t k = 0; k < pending->count; ++k) {
      CInstance* i = pending->items[k];
      if (IsCandidate(i) && i->GetObjectIndex() == target) out->push_back(i);
    }
  }
  return true;
}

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

bool CallBuiltin(int32_t id, RValue* result, CInstance* self, CInstance* other, int argc,
                 RValue* args) {
  BuiltinFunction* record = Function_Record(id);
  if (record == nullptr || record->function == nullptr) return false;
  record->function(*result, self, other, argc, args);
  return true;
}

const char* BuiltinName(int32_t id) {
  BuiltinFunction* record = Function_Record(id);
  return record != nullptr ? record->name : nullptr;
}

// The value stack outgrew its limit: the run is abandoned with a message titled by the code.
void StackOverflow(const char* codeName) { Dialog_MessageBox("Stack overflow...", codeName); }

void FatalError(const char* message) {
  Error_Show_Runtime(message, true);
  std::exit(-1);
}

}  // namespace

VMLinks VM_DefaultLinks() {
  VMLinks links;
  links.findInstance = FindInstance;
  links.instanceId = InstanceId;
  links.collectCandidates = CollectCandidates;
  links.findScript = FindScript;
  links.callBuiltin = CallBuiltin;
  links.builtinName = BuiltinName;
  links.fatalError = FatalError;
  links.stackOverflow = StackOverflow;
  links.processMessages = ProcessMessages;
  links.sourceLine = VM_CodeSourceLine;
  links.sourceLineText = SourceLineText;
  links.variableName = Code_Variable_GetName;
  return links;
}

VMLinks g_VMLinks = VM_DefaultLinks();
