// What the script engine knows of a game instance: its id, its variables, and whether it is
// marked for destruction or deactivated. The game world's instance extends it; the VM, the
// variable access paths and the built-in function table see instances only through it, so the
// script layer needs no type of the world above it.
#pragma once

#include <cstdint>

class CVariableList;

class ScriptInstance {
 public:
  int32_t GetID() const { return i_id; }
  bool IsMarked() const { return i_marked != 0; }
  bool IsDeactivated() const { return i_deactivated != 0; }
  // Live: neither marked for destruction nor deactivated. Only live instances are visited by
  // with-environments, dot access to all or an object, and the world's event walks.
  bool IsLive() const { return (i_marked | i_deactivated) == 0; }
  CVariableList* GetVariables() const { return i_variables; }

  int32_t i_id = 0;
  uint8_t i_marked = 0;
  uint8_t i_deactivated = 0;
  CVariableList* i_variables = nullptr;

 protected:
  ScriptInstance() = default;
  ~ScriptInstance() = default;
};
