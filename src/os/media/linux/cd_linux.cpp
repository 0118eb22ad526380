// The CD drive through Linux's CD-ROM interface: each operation one ioctl on the device, opened
// without blocking so that a drive without a disc (or with its tray open) still answers.
#include <fcntl.h>
#include <linux/cdrom.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>

#include "os/media/cd_drive.h"

namespace {

// Turns each drive operation into one ioctl on a descriptor that the drive object holds from
// CdDrive_OpenLinux until its destructor closes it. Frame counts go out through ToMsf and disc
// addresses come back through FromMsf, so callers deal in absolute frames alone. The read methods
// write their outputs after the ioctl has succeeded; on failure they return false and leave them
// untouched. Nothing is cached between calls.
int32_t FromMsf(const cdrom_msf0& msf) {
  return (static_cast<int32_t>(msf.minute) * 60 + msf.second) * CD_FRAMES_PER_SECOND + msf.frame;
}

// Splits a frame count by division and remainder: 10000 gives minute 2, second 13, frame 25. A
// negative frame becomes 0:0:0.
void ToMsf(int32_t frame, uint8_t* minute, uint8_t* second, uint8_t* f) {
  if (frame < 0) frame = 0;
  int32_t m = frame / (60 * CD_FRAMES_PER_SECOND);
  // The minute field is one byte, so without the cap minute 256 would wrap to 0.
  if (m > 255) m = 255;
  *minute = static_cast<uint8_t>(m);
  *second = static_cast<uint8_t>((frame / CD_FRAMES_PER_SECOND) % 60);
  *f = static_cast<uint8_t>(frame % CD_FRAMES_PER_SECOND);
}

class LinuxCdDrive : public CdDrive {
 public:
  explicit LinuxCdDrive(int fd) : fd_(fd) {}
  ~LinuxCdDrive() override { close(fd_); }
  // A copy would close the same descriptor a second time.
  LinuxCdDrive(const LinuxCdDrive&) = delete;
  LinuxCdDrive& operator=(const LinuxCdDrive&) = delete;

  CdDriveStatus Status() override {
    switch (ioctl(fd_, CDROM_DRIVE_STATUS, CDSL_CURRENT)) {
      case CDS_NO_DISC: return CdDriveStatus::NoDisc;
      case CDS_TRAY_OPEN: return CdDriveStatus::TrayOpen;
      case CDS_DRIVE_NOT_READY: return CdDriveStatus::NotReady;
      case CDS_DISC_OK: return CdDriveStatus::DiscOk;
      // Also reached when the ioctl fails with -1.
      default: return CdDriveStatus::NoInfo;
    }
  }
  bool ReadTocHeader(int* first, int* last) override {
    cdrom_tochdr h{};
    if (ioctl(fd_, CDROMREADTOCHDR, &h) != 0) return false;
    *first = h.cdth_trk0;
    *last = h.cdth_trk1;
    return true;
  }
  bool ReadTocEntry(int track, CdTocEntry* out) override {
    cdrom_tocentry e{};
    // The lead-out number 0xAA (170) still fits this one-byte field.
    e.cdte_track = static_cast<uint8_t>(track);
    // The address is a union; asking for this format makes msf the member that is filled.
    e.cdte_format = CDROM_MSF;
    if (ioctl(fd_, CDROMREADTOCENTRY, &e) != 0) return false;
    out->start = FromMsf(e.cdte_addr.msf);
    out->data = (e.cdte_ctrl & CDROM_DATA_TRACK) != 0;
    return true;
  }
  // PlayMsf(150, 300) sends 0:2:0 to 0:3:74, since the drive's end is inclusive and ours is not.
  bool PlayMsf(int32_t start, int32_t end) override {
    cdrom_msf m{};
    ToMsf(start, &m.cdmsf_min0, &m.cdmsf_sec0, &m.cdmsf_frame0);
    // The end address is the last frame played.
    ToMsf(end - 1, &m.cdmsf_min1, &m.cdmsf_sec1, &m.cdmsf_frame1);
    return ioctl(fd_, CDROMPLAYMSF, &m) == 0;
  }
  bool ReadSubChannel(CdSubChannel* out) override {
    cdrom_subchnl s{};
    s.cdsc_format = CDROM_MSF;
    if (ioctl(fd_, CDROMSUBCHNL, &s) != 0) return false;
    switch (s.cdsc_audiostatus) {
      case CDROM_AUDIO_PLAY: out->status = CdAudioStatus::Playing; break;
      case CDROM_AUDIO_PAUSED: out->status = CdAudioStatus::Paused; break;
      case CDROM_AUDIO_COMPLETED: out->status = CdAudioStatus::Completed; break;
      case CDROM_AUDIO_ERROR: out->status = CdAudioStatus::Error; break;
      case CDROM_AUDIO_NO_STATUS: out->status = CdAudioStatus::NoStatus; break;
      default: out->status = CdAudioStatus::Invalid; break;
    }
    out->track = s.cdsc_trk;
    out->absolute = FromMsf(s.cdsc_absaddr.msf);
    out->relative = FromMsf(s.cdsc_reladdr.msf);
    return true;
  }
  bool Pause() override { return ioctl(fd_, CDROMPAUSE) == 0; }
  bool Resume() override { return ioctl(fd_, CDROMRESUME) == 0; }
  bool Stop() override { return ioctl(fd_, CDROMSTOP) == 0; }
  bool Eject() override { return ioctl(fd_, CDROMEJECT) == 0; }
  bool CloseTray() override { return ioctl(fd_, CDROMCLOSETRAY) == 0; }

 private:
  int fd_;
};

}  // namespace

const char* CdDrive_Path() {
  const char* path = std::getenv("QX_CD_DEVICE");
  // The result may point into the environment, so callers must not free it or keep it across a
  // change of the variable.
  return path != nullptr && path[0] != 0 ? path : "/dev/cdrom";
}

CdDrive* CdDrive_OpenLinux(const char* path) {
  if (path == nullptr) return nullptr;
  // O_CLOEXEC keeps the descriptor out of programs started later.
  int fd = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return nullptr;
  // Only a CD drive answers the drive-status request.
  if (ioctl(fd, CDROM_DRIVE_STATUS, CDSL_CURRENT) < 0) {
    close(fd);
    return nullptr;
  }
  // From here the object owns the descriptor, and the caller owns the object.
  return new LinuxCdDrive(fd);
}
