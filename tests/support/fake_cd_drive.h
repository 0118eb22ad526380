// A fake CD drive in place of the cdrom ioctls: a disc of audio tracks of given lengths, a
// tray, and a play head that moves only when the test advances it, so that positions are
// exact. Install it with FakeCdDrive::Install; every "open cdaudio" then gets a drive view of
// the one shared fake (the media layer owns and deletes the view, never the fake).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "os/media/cd_drive.h"

class FakeCdDrive {
 public:
  // Track lengths in frames (75 to the second); the first track starts at frame 150.
  explicit FakeCdDrive(std::vector<int32_t> trackFrames);
  ~FakeCdDrive();
  FakeCdDrive(const FakeCdDrive&) = delete;
  FakeCdDrive& operator=(const FakeCdDrive&) = delete;

  // Makes "open cdaudio" find this drive (and remember the device path asked for).
  void Install();
  // Moves the play head while playing; at the play's end the drive reports completion.
  void Advance(int32_t frames);

  int32_t TrackStart(int track) const;  // 1-based; count + 1 is the lead-out
  bool trayOpen = false;
  bool discInside = true;
  CdAudioStatus audio = CdAudioStatus::NoStatus;
  int32_t head = 150;
  int32_t playEnd = 0;
  int playCalls = 0;
  int openCalls = 0;
  std::string lastPath;

  CdDriveStatus Status() const;

 private:
  friend class FakeCdDriveView;
  std::vector<int32_t> starts_;  // each track's start, then the lead-out
};
