// Registrars of the input layer's built-in families; app's list of built-in families calls them
// in start-up order.
#pragma once

void Input_RegisterBuiltins();    // keyboard_*, mouse_*, io_*, joystick_*
void Gamepad_RegisterBuiltins();  // gamepad_*; then starts the game pads (Gamepad_Init)
