/*
 * Stands in for a CD drive so that the media layer can be tested without hardware. Install makes
 * one fake the current one and registers an opener, and each open creates a view that forwards to
 * that fake. The state lives in the fake, so views opened separately see the same disc, tray and
 * playing position. Time moves only when a test calls Advance. The fake must outlive its views,
 * since they keep a plain pointer to it.
 */
#include "support/fake_cd_drive.h"

namespace {
// Global because the opener captures nothing and has no other way to reach the fake.
FakeCdDrive* g_Fake = nullptr;
}  // namespace

// What the media layer holds: each ioctl answered from the shared fake.
class FakeCdDriveView : public CdDrive {
 public:
  explicit FakeCdDriveView(FakeCdDrive* f) : f_(f) {}
  CdDriveStatus Status() override { return f_->Status(); }
  bool ReadTocHeader(int* first, int* last) override {
    if (f_->Status() != CdDriveStatus::DiscOk) return false;
    *first = 1;
    *last = static_cast<int>(f_->starts_.size()) - 1;
    return true;
  }
  bool ReadTocEntry(int track, CdTocEntry* out) override {
    if (f_->Status() != CdDriveStatus::DiscOk) return false;
    int count = static_cast<int>(f_->starts_.size()) - 1;
    // The lead-out is stored just after the last track, so it is looked up as track count + 1.
    if (track == CD_LEADOUT) track = count + 1;
    if (track < 1 || track > count + 1) return false;
    out->start = f_->TrackStart(track);
    out->data = false;
    return true;
  }
  bool PlayMsf(int32_t start, int32_t end) override {
    // `end` may equal the lead-out, which lets a range include the last track; an empty or
    // reversed range is refused.
    if (f_->Status() != CdDriveStatus::DiscOk || start < f_->starts_.front() || end > f_->starts_.back() || end <= start)
      return false;
    ++f_->playCalls;
    f_->head = start;
    f_->playEnd = end;
    f_->audio = CdAudioStatus::Playing;
    return true;
  }
  bool ReadSubChannel(CdSubChannel* out) override {
    if (f_->Status() != CdDriveStatus::DiscOk) return false;
    out->status = f_->audio;
    out->absolute = f_->head;
    int track = 1;
    // Starts ascend, so the last one not past the head is the current track.
    for (int t = 1; t < static_cast<int>(f_->starts_.size()); ++t)
      if (f_->head >= f_->TrackStart(t)) track = t;
    out->track = track;
    out->relative = f_->head - f_->TrackStart(track);
    return true;
  }
  bool Pause() override { return Change(CdAudioStatus::Playing, CdAudioStatus::Paused); }
  bool Resume() override { return Change(CdAudioStatus::Paused, CdAudioStatus::Playing); }
  bool Stop() override {
    f_->audio = CdAudioStatus::NoStatus;
    return true;
  }
  bool Eject() override {
    f_->audio = CdAudioStatus::NoStatus;
    f_->trayOpen = true;
    return true;
  }
  bool CloseTray() override {
    f_->trayOpen = false;
    return true;
  }

 private:
  // Succeeds only from the expected state, so pausing twice or resuming while playing returns
  // false.
  bool Change(CdAudioStatus from, CdAudioStatus to) {
    if (f_->audio != from) return false;
    f_->audio = to;
    return true;
  }
  FakeCdDrive* f_;
};

FakeCdDrive::FakeCdDrive(std::vector<int32_t> trackFrames) {
  // Tracks of 100 and 200 frames give the starts 150, 250 and 450, the last being the lead-out.
  int32_t at = 150;
  for (int32_t frames : trackFrames) {
    starts_.push_back(at);
    at += frames;
  }
  starts_.push_back(at);
}

FakeCdDrive::~FakeCdDrive() {
  // A fake installed later stays in place when an older one is destroyed.
  if (g_Fake == this) {
    g_Fake = nullptr;
    Media_SetCdDriveOpener(nullptr);
  }
}

void FakeCdDrive::Install() {
  g_Fake = this;
  Media_SetCdDriveOpener([](const char* path) -> CdDrive* {
    if (g_Fake == nullptr) return nullptr;
    ++g_Fake->openCalls;
    g_Fake->lastPath = path;
    return new FakeCdDriveView(g_Fake);
  });
}

void FakeCdDrive::Advance(int32_t frames) {
  if (audio != CdAudioStatus::Playing) return;
  head += frames;
  // The head stops exactly at the end of the range, however far the step went.
  if (head >= playEnd) {
    head = playEnd;
    audio = CdAudioStatus::Completed;
  }
}

int32_t FakeCdDrive::TrackStart(int track) const { return starts_[static_cast<size_t>(track - 1)]; }

CdDriveStatus FakeCdDrive::Status() const {
  // An open tray hides the disc, even when one is inside.
  if (trayOpen) return CdDriveStatus::TrayOpen;
  return discInside ? CdDriveStatus::DiscOk : CdDriveStatus::NoDisc;
}
