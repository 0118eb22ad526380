// CD audio and the game's own media command strings (the back ends of the cd_* built-ins and
// MCI_command). Times are milliseconds; results without a drive are 0, false or empty.
#pragma once

#include <cstdint>
#include <string>

uint32_t CD_Init();  // the error code of the last command
bool CD_Present();
int32_t CD_Number();
bool CD_Playing();
bool CD_Paused();  // paused or stopped
int32_t CD_Track();
int32_t CD_Length();
int32_t CD_TrackLength(int32_t track);
int32_t CD_Position();
int32_t CD_TrackPosition();
uint32_t CD_Play(int32_t first, int32_t last);
void CD_Stop();
void CD_Pause();
void CD_Resume();
void CD_SetPosition(int32_t ms);
void CD_SetTrackPosition(int32_t ms);
void CD_OpenDoor();
void CD_CloseDoor();
// Sends the text as a media command; the reply (at most 254 characters), "" when there is none.
std::string MCI_Command(const char* text);
