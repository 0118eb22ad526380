// The two sides of the input state, shared by the files of the input layer (not by others).
#pragma once

#include <cstdint>
#include <cstdio>

#include "input/input_state.h"

constexpr int IO_KEYS = 256;
constexpr int IO_TEXT_UNITS = IO_INPUT_STRING_MAX + 1;  // with the terminator
constexpr int IO_BUTTONS = IO_MOUSE_DEVICES * 3;        // device * 3 + button - 1

// What every query reads, fixed for the step.
struct StepInput {
  uint8_t keyDown[IO_KEYS];
  uint8_t keyPressed[IO_KEYS];
  uint8_t keyReleased[IO_KEYS];
  int32_t currentKey;
  int32_t lastKey;
  uint16_t lastChar;
  // The high surrogate typed just before a low-surrogate lastChar (0 otherwise), so that the two
  // halves read as one character.
  uint16_t lastCharHigh;
  uint16_t inputString[IO_TEXT_UNITS];
  int32_t currentButton[IO_MOUSE_DEVICES];
  int32_t lastButton[IO_MOUSE_DEVICES];
  uint8_t buttonDown[IO_BUTTONS];
  uint8_t buttonPressed[IO_BUTTONS];
  uint8_t buttonReleased[IO_BUTTONS];
  uint8_t wheelUp[IO_MOUSE_DEVICES];
  uint8_t wheelDown[IO_MOUSE_DEVICES];
  int32_t cursorX, cursorY;  // the system cursor on the screen
  int32_t mouseX, mouseY;    // client pixels of device 0
  int32_t deviceX[IO_MOUSE_DEVICES], deviceY[IO_MOUSE_DEVICES];
};

// What the window's events write between steps (device 0 only).
struct MessageInput {
  uint8_t keyDown[IO_KEYS];
  uint8_t keyPressed[IO_KEYS];
  uint8_t keyReleased[IO_KEYS];
  int32_t currentKey;
  int32_t lastKey;
  uint16_t lastChar;
  uint16_t lastCharHigh;
  uint16_t inputString[IO_TEXT_UNITS];
  int32_t inputLength;
  int32_t mouseX, mouseY;
  int32_t currentButton;
  int32_t lastButton;
  uint8_t buttonDown[3];
  uint8_t buttonPressed[3];
  uint8_t buttonReleased[3];
  uint8_t wheelUp, wheelDown;
};

extern StepInput g_IOStep;
extern MessageInput g_IOMessage;

// --- the step record of -record and -playback (input_record.cpp) -----------------------------
constexpr int IO_RECORD_SIZE = 2939;
// The step side as one record: little-endian, no padding.
void IO_Record_Encode(const StepInput& step, uint8_t out[IO_RECORD_SIZE]);
// A record into the step side: key codes outside 0..255 and buttons outside 0..3 read 0, the
// text is terminated at unit 1024, and lastCharHigh is taken from the text.
void IO_Record_Decode(const uint8_t in[IO_RECORD_SIZE], StepInput* step);
// Opens the file of the command line (playback wins over recording); false, with the modes
// off, when there is none or it cannot be opened.
bool IO_Record_Open();
void IO_Record_Close();
bool IO_Record_Playing();
bool IO_Record_Recording();
// Playback: the next record into the step side; false once the file has ended (a short last
// record ends it too), after which playback gives nothing more.
bool IO_Record_ReadStep(StepInput* step);
void IO_Record_WriteStep(const StepInput& step);

// --- the virtual buttons' test after each merge (virtual_keys.cpp) ---------------------------
void IO_VirtualKeys_Test();
