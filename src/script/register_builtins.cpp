// The one list of built-in function groups. Each subsystem's registrar is called here in
// start-up order; a registrar only calls Function_Add.
#include "script/function_table.h"

void Buffer_Register();
void DS_Register();
void Debug_Builtins_Register();
void GameControl_Builtins_Register();
void Math_Register();
void Misc_Register();
void Events_Register();
void GameRoom_Register();
void GfxDraw_Register();
void File_RegisterBuiltins();

void Builtins_RegisterAll() {
  Buffer_Register();
  DS_Register();
  Debug_Builtins_Register();
  GameControl_Builtins_Register();
  Math_Register();
  Misc_Register();
  Events_Register();
  GameRoom_Register();
  GfxDraw_Register();
  File_RegisterBuiltins();
}
