// The CD drive behind the media layer's "cdaudio" device: the operations of Linux's CD-ROM
// interface (the cdrom ioctls), one call each, so that tests can put a fake drive where the
// device's ioctls would be. Addresses are absolute frames, 75 to the second, counted as the
// drive's table of contents counts its minute:second:frame addresses (the first track usually
// starts at frame 150, two seconds in).
#pragma once

#include <cstdint>

constexpr int32_t CD_FRAMES_PER_SECOND = 75;
constexpr int CD_LEADOUT = 0xAA;  // the track number of the lead-out in the table of contents

enum class CdDriveStatus { NoInfo, NoDisc, TrayOpen, NotReady, DiscOk };
enum class CdAudioStatus { Invalid, Playing, Paused, Completed, Error, NoStatus };

struct CdSubChannel {
  CdAudioStatus status = CdAudioStatus::NoStatus;
  int track = 0;
  int32_t absolute = 0;  // frame on the disc
  int32_t relative = 0;  // frames from the start of the track
};

struct CdTocEntry {
  int32_t start = 0;  // first frame
  bool data = false;  // a data track, not audio
};

class CdDrive {
 public:
  virtual ~CdDrive() = default;
  virtual CdDriveStatus Status() = 0;                         // CDROM_DRIVE_STATUS
  virtual bool ReadTocHeader(int* first, int* last) = 0;      // CDROMREADTOCHDR
  virtual bool ReadTocEntry(int track, CdTocEntry* out) = 0;  // CDROMREADTOCENTRY
  virtual bool PlayMsf(int32_t start, int32_t end) = 0;       // CDROMPLAYMSF: start to end (not included)
  virtual bool ReadSubChannel(CdSubChannel* out) = 0;         // CDROMSUBCHNL, current position
  virtual bool Pause() = 0;                                   // CDROMPAUSE
  virtual bool Resume() = 0;                                  // CDROMRESUME
  virtual bool Stop() = 0;                                    // CDROMSTOP
  virtual bool Eject() = 0;                                   // CDROMEJECT
  virtual bool CloseTray() = 0;                               // CDROMCLOSETRAY
};

// The drive's device: $QX_CD_DEVICE when set and not empty, else "/dev/cdrom".
const char* CdDrive_Path();
// The drive at a device path through the cdrom ioctls; null when the path cannot be opened or
// is not a CD drive.
CdDrive* CdDrive_OpenLinux(const char* path);

// What "open cdaudio" calls to get the drive (owned by the caller afterwards): the Linux one by
// default; tests install one that makes a fake drive. Null restores the default.
using CdDriveOpener = CdDrive* (*)(const char* path);
void Media_SetCdDriveOpener(CdDriveOpener opener);
