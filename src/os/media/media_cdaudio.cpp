// The "cdaudio" device of the media commands: status, set, play, pause, resume, stop and seek
// on the CD drive of cd_drive.h. Times are given and answered in the device's time format:
// milliseconds from the start of the first track, "mm:ss:ff" on the disc (msf, the default), or
// "tt:mm:ss:ff", a track and the time within it (tmsf).
#include <cstdio>
#include <memory>
#include <vector>

#include "os/media/cd_drive.h"
#include "os/media/media.h"
#include "os/media/media_words.h"

namespace {

// Runs the CD commands on the single open drive held in g_Cd. CdAudio_Command strips the filler
// words and picks the verb; verbs that deal in disc positions read the table of contents afresh,
// then convert between command text and absolute frames with ParsePoint and PointText. Since a
// drive's own report is not enough after a stop or seek, g_Cd also remembers where the disc was
// left, and Position combines the two. CdAudio_Open must succeed before any command, because the
// helpers use g_Cd without testing it.
enum class TimeFormat { Milliseconds, Msf, Tmsf };

struct CdAudioDevice {
  std::unique_ptr<CdDrive> drive;
  std::string alias;
  uint32_t id = 0;
  TimeFormat format = TimeFormat::Msf;
  // Cleared by a successful play; set by stop, seek and opening the door. While set, Position and
  // ModeText disregard a drive that reports playing or paused.
  bool stopped = true;   // stopped (or never played) by a command, whatever the drive says
  int32_t rest = -1;     // where a stopped disc goes on playing; -1: the first track's start
  // An absolute frame, not itself played. Position answers it once the drive reports that the play
  // completed.
  int32_t playEnd = -1;  // the end of the last play
};

// Null while the device is closed; there is at most one.
std::unique_ptr<CdAudioDevice> g_Cd;
CdDriveOpener g_Opener = nullptr;

// The table of contents: the start of each track from first to last, then the lead-out.
struct Toc {
  int first = 0, last = 0;
  std::vector<CdTocEntry> tracks;  // index track - first; one more: the lead-out
  // Valid from first to last + 1, where last + 1 gives the lead-out. The index is not checked, so
  // callers must test the track number first.
  int32_t Start(int track) const { return tracks[static_cast<size_t>(track - first)].start; }
  int32_t End() const { return tracks.back().start; }
  // The last track ends at the lead-out: with starts 150 and 15150 and the lead-out at 30150,
  // track 2 is 15000 frames long.
  int32_t Length(int track) const { return Start(track + 1 > last ? last + 1 : track + 1) - Start(track); }
};

// On false the Toc may be partly filled and must not be used.
bool ReadToc(Toc* toc) {
  CdDrive* d = g_Cd->drive.get();
  if (d->Status() != CdDriveStatus::DiscOk) return false;
  // These bounds guarantee at least one track, which Start(first) and End() depend on; 99 is the
  // highest track number a CD can have.
  if (!d->ReadTocHeader(&toc->first, &toc->last) || toc->first < 1 || toc->last < toc->first || toc->last > 99)
    return false;
  toc->tracks.clear();
  for (int t = toc->first; t <= toc->last + 1; ++t) {
    CdTocEntry e;
    // The extra step past the last track asks for the lead-out by its own number.
    if (!d->ReadTocEntry(t > toc->last ? CD_LEADOUT : t, &e)) return false;
    // Starts may not go backwards, so track lengths cannot be negative and TrackAt can rely on the
    // order. Equal starts are accepted.
    if (!toc->tracks.empty() && e.start < toc->tracks.back().start) return false;
    toc->tracks.push_back(e);
  }
  return true;
}

// Picks the last track that starts at or before the frame. A frame before the first track counts
// as the first track, and the lead-out counts as the last.
int TrackAt(const Toc& toc, int32_t frame) {
  int track = toc.first;
  for (int t = toc.first; t <= toc.last; ++t)
    if (frame >= toc.Start(t)) track = t;
  return track;
}

// Where the disc is: the drive's position while it plays or pauses, else where a stop or a
// seek left it.
int32_t Position(const Toc& toc, CdSubChannel* sc) {
  CdSubChannel s;
  bool read = g_Cd->drive->ReadSubChannel(&s);
  if (sc != nullptr) *sc = s;
  // The drive's own position counts only if no stop, seek or door opening has come since the last
  // play.
  if (read && !g_Cd->stopped && (s.status == CdAudioStatus::Playing || s.status == CdAudioStatus::Paused))
    return s.absolute;
  // After a completed play the answer is the requested end, not the position the drive reports.
  if (read && !g_Cd->stopped && s.status == CdAudioStatus::Completed && g_Cd->playEnd >= 0) return g_Cd->playEnd;
  return g_Cd->rest >= 0 ? g_Cd->rest : toc.Start(toc.first);
}

std::string Msf(int32_t frames) {
  char text[32];
  int32_t seconds = frames / CD_FRAMES_PER_SECOND;
  // 15225 frames are 203 seconds exactly, written "03:23:00".
  snprintf(text, sizeof text, "%02d:%02d:%02d", seconds / 60, seconds % 60, frames % CD_FRAMES_PER_SECOND);
  return text;
}

std::string Milliseconds(int32_t frames) {
  // Widened before multiplying, as the product could overflow 32 bits. Fractions are dropped: 100
  // frames give 1333.
  return std::to_string(static_cast<int64_t>(frames) * 1000 / CD_FRAMES_PER_SECOND);
}

// A point on the disc in the current format.
std::string PointText(const Toc& toc, int32_t frame) {
  switch (g_Cd->format) {
    // Milliseconds count from the first track, so a disc starting at frame 150 answers "0" there,
    // while msf answers "00:02:00".
    case TimeFormat::Milliseconds: return Milliseconds(frame - toc.Start(toc.first));
    case TimeFormat::Msf: return Msf(frame);
    // With track 2 starting at 15150, frame 15225 is written "02:00:01:00". The lead-out is
    // written as a time within the last track.
    case TimeFormat::Tmsf: {
      int track = TrackAt(toc, frame);
      char text[8];
      snprintf(text, sizeof text, "%02d:", track);
      return text + Msf(frame - toc.Start(track));
    }
  }
  return "";
}

// A length in the current format (milliseconds, else "mm:ss:ff").
std::string LengthText(int32_t frames) {
  return g_Cd->format == TimeFormat::Milliseconds ? Milliseconds(frames) : Msf(frames);
}

// Up to `count` numbers separated by colons.
bool Fields(const std::string& text, int count, std::vector<int64_t>* out) {
  // Fewer numbers than `count` are fine: "02:10" with a count of 3 gives 2 and 10.
  size_t at = 0;
  while (true) {
    size_t colon = text.find(':', at);
    int64_t v = 0;
    if (!Media_ParseInteger(text.substr(at, colon == std::string::npos ? std::string::npos : colon - at), &v))
      return false;
    out->push_back(v);
    // Tested after the push, so on failure the vector can hold one number too many; the caller
    // drops it.
    if (static_cast<int>(out->size()) > count) return false;
    if (colon == std::string::npos) return true;
    at = colon + 1;
  }
}

// A point given in the current format; `end` allows the lead-out (the track after the last).
uint32_t ParsePoint(const Toc& toc, const std::string& text, bool end, int32_t* frame) {
  std::vector<int64_t> f;
  if (!Fields(text, g_Cd->format == TimeFormat::Tmsf ? 4 : g_Cd->format == TimeFormat::Msf ? 3 : 1, &f))
    return MEDIA_ERR_BAD_INTEGER;
  int64_t at = 0;
  if (g_Cd->format == TimeFormat::Milliseconds) {
    // Refusing large values before the multiplication below also keeps it from overflowing.
    if (f[0] > 100 * 60 * 1000) return MEDIA_ERR_OUTOFRANGE;  // longer than any disc
    // With the first track at 150, 2000 ms is 150 frames further, at frame 300. Multiplying first
    // keeps the precision.
    at = toc.Start(toc.first) + f[0] * CD_FRAMES_PER_SECOND / 1000;
  } else {
    // In tmsf the first number is the track, so minutes start at index 1.
    size_t k = g_Cd->format == TimeFormat::Tmsf ? 1 : 0;
    // Missing fields count as zero: "2" means minute 2 in msf, but the start of track 2 in tmsf.
    int64_t m = k < f.size() ? f[k] : 0, s = k + 1 < f.size() ? f[k + 1] : 0, fr = k + 2 < f.size() ? f[k + 2] : 0;
    if (s > 59 || fr >= CD_FRAMES_PER_SECOND || m > 99) return MEDIA_ERR_OUTOFRANGE;
    at = (m * 60 + s) * CD_FRAMES_PER_SECOND + fr;
    if (g_Cd->format == TimeFormat::Tmsf) {
      int64_t track = f[0];
      // With `end`, last + 1 is a valid track number, so "play ... to" can name the end of the
      // disc.
      if (track < toc.first || track > toc.last + (end ? 1 : 0)) return MEDIA_ERR_OUTOFRANGE;
      // The time is added to the track's start and may run on into later tracks; the check below
      // limits it to the disc.
      at += track > toc.last ? toc.End() : toc.Start(static_cast<int>(track));
    }
  }
  // In msf this refuses addresses before the first track, such as "00:00:00" on a disc that starts
  // at frame 150. It also makes the narrowing to 32 bits exact.
  if (at < toc.Start(toc.first) || at > toc.End()) return MEDIA_ERR_OUTOFRANGE;
  *frame = static_cast<int32_t>(at);
  return MEDIA_OK;
}

// The words of a command after the alias, without "wait" and "notify".
std::vector<std::string> Words(const std::vector<std::string>& t) {
  std::vector<std::string> out;
  // Indexes 0 and 1 are the verb and the alias.
  for (size_t i = 2; i < t.size(); ++i)
    if (!Media_IsWaitOrNotify(t[i])) out.push_back(t[i]);
  return out;
}

// Lets items of several words, such as "media present", be compared as one string.
std::string Join(const std::vector<std::string>& w) {
  std::string s;
  for (const std::string& x : w) s += (s.empty() ? "" : " ") + x;
  return s;
}

// The drive's state comes before the audio state, so an open tray is "open" whatever was playing.
// A completed play counts as "stopped".
const char* ModeText(CdDriveStatus drive, const CdSubChannel& sc, bool read) {
  if (drive == CdDriveStatus::TrayOpen) return "open";
  if (drive != CdDriveStatus::DiscOk) return "not ready";
  if (!g_Cd->stopped && read && sc.status == CdAudioStatus::Playing) return "playing";
  if (!g_Cd->stopped && read && sc.status == CdAudioStatus::Paused) return "paused";
  return "stopped";
}

uint32_t Status(const std::vector<std::string>& w, std::string* reply) {
  if (w.empty()) return MEDIA_ERR_MISSING_PARAMETER;
  std::string item = Join(w);
  CdDrive* d = g_Cd->drive.get();
  // The items down to "time format" are answered before the table of contents is required, so they
  // also work without a disc.
  if (Media_Is(item, "mode")) {
    CdSubChannel sc;
    bool read = d->ReadSubChannel(&sc);
    *reply = ModeText(d->Status(), sc, read);
    return MEDIA_OK;
  }
  if (Media_Is(item, "media present")) {
    Toc toc;
    *reply = ReadToc(&toc) ? "true" : "false";
    return MEDIA_OK;
  }
  if (Media_Is(item, "ready")) {
    *reply = d->Status() == CdDriveStatus::DiscOk ? "true" : "false";
    return MEDIA_OK;
  }
  if (Media_Is(item, "time format")) {
    *reply = g_Cd->format == TimeFormat::Milliseconds ? "milliseconds" : g_Cd->format == TimeFormat::Msf ? "msf" : "tmsf";
    return MEDIA_OK;
  }
  Toc toc;
  if (!ReadToc(&toc)) return MEDIA_ERR_HARDWARE;
  // "<item> track <n>" items name a track of the disc.
  int track = -1;
  // "length track 3" is split into the item "length" and track 3. "current track" has two words
  // and so stays a whole item.
  if (w.size() >= 3 && Media_Is(w[w.size() - 2], "track")) {
    int64_t n = 0;
    if (!Media_ParseInteger(w.back(), &n)) return MEDIA_ERR_BAD_INTEGER;
    if (n < toc.first || n > toc.last) return MEDIA_ERR_OUTOFRANGE;
    track = static_cast<int>(n);
    item = Join(std::vector<std::string>(w.begin(), w.end() - 2));
  }
  if (Media_Is(item, "number of tracks") && track < 0) {
    *reply = std::to_string(toc.last - toc.first + 1);
  } else if (Media_Is(item, "length")) {
    *reply = LengthText(track < 0 ? toc.End() - toc.Start(toc.first) : toc.Length(track));
  } else if (Media_Is(item, "position")) {
    *reply = PointText(toc, track < 0 ? Position(toc, nullptr) : toc.Start(track));
  } else if (Media_Is(item, "start position") && track < 0) {
    *reply = PointText(toc, toc.Start(toc.first));
  } else if (Media_Is(item, "current track") && track < 0) {
    *reply = std::to_string(TrackAt(toc, Position(toc, nullptr)));
  } else if (Media_Is(item, "type") && track >= 0) {
    *reply = toc.tracks[static_cast<size_t>(track - toc.first)].data ? "other" : "audio";
  } else {
    return MEDIA_ERR_UNRECOGNIZED_KEYWORD;
  }
  return MEDIA_OK;
}

uint32_t Set(const std::vector<std::string>& w) {
  if (w.size() >= 3 && Media_Is(w[0], "time") && Media_Is(w[1], "format")) {
    if (Media_Is(w[2], "milliseconds") || Media_Is(w[2], "ms")) g_Cd->format = TimeFormat::Milliseconds;
    else if (Media_Is(w[2], "msf")) g_Cd->format = TimeFormat::Msf;
    else if (Media_Is(w[2], "tmsf")) g_Cd->format = TimeFormat::Tmsf;
    else return MEDIA_ERR_BAD_TIME_FORMAT;
    return MEDIA_OK;
  }
  if (w.size() == 2 && Media_Is(w[0], "door")) {
    if (Media_Is(w[1], "open")) {
      // The disc may be changed while the tray is open, so the remembered place is dropped, even
      // if the eject then fails.
      g_Cd->stopped = true;
      g_Cd->rest = -1;
      return g_Cd->drive->Eject() ? MEDIA_OK : MEDIA_ERR_HARDWARE;
    }
    if (Media_Is(w[1], "closed")) return g_Cd->drive->CloseTray() ? MEDIA_OK : MEDIA_ERR_HARDWARE;
  }
  if (w.size() == 3 && Media_Is(w[0], "audio") && (Media_Is(w[2], "on") || Media_Is(w[2], "off"))) return MEDIA_OK;
  return w.empty() ? MEDIA_ERR_MISSING_PARAMETER : MEDIA_ERR_UNRECOGNIZED_KEYWORD;
}

uint32_t Play(const std::vector<std::string>& w) {
  Toc toc;
  if (!ReadToc(&toc)) return MEDIA_ERR_HARDWARE;
  // -1 means that no "from" was given; without "to", play runs to the lead-out.
  int32_t from = -1, to = toc.End();
  // Keyword and value pairs.
  for (size_t i = 0; i < w.size(); i += 2) {
    if (!(Media_Is(w[i], "from") || Media_Is(w[i], "to"))) return MEDIA_ERR_UNRECOGNIZED_KEYWORD;
    if (i + 1 >= w.size()) return MEDIA_ERR_MISSING_PARAMETER;
    // All pairs are parsed before the drive is told anything, so a bad one leaves the current play
    // alone. If a keyword is repeated, the last value counts.
    uint32_t error = ParsePoint(toc, w[i + 1], Media_Is(w[i], "to"), Media_Is(w[i], "from") ? &from : &to);
    if (error != MEDIA_OK) return error;
  }
  CdSubChannel sc;
  int32_t here = Position(toc, &sc);
  // "play" alone goes on from a pause where the pause left it.
  if (from < 0 && w.empty() && !g_Cd->stopped && sc.status == CdAudioStatus::Paused) {
    // playEnd keeps the end of the interrupted play. "play to x" does not come here: it starts a
    // new play from the paused position.
    return g_Cd->drive->Resume() ? MEDIA_OK : MEDIA_ERR_HARDWARE;
  }
  // A disc that has reached the lead-out starts over from the first track.
  if (from < 0) from = here >= toc.End() ? toc.Start(toc.first) : here;
  if (to <= from) return MEDIA_ERR_OUTOFRANGE;
  if (!g_Cd->drive->PlayMsf(from, to)) return MEDIA_ERR_HARDWARE;
  // Changed only once the drive has accepted the play, so a refused one keeps the old stop point.
  g_Cd->stopped = false;
  g_Cd->playEnd = to;
  return MEDIA_OK;
}

uint32_t Seek(const std::vector<std::string>& w) {
  if (w.size() != 2 || !Media_Is(w[0], "to")) return w.size() < 2 ? MEDIA_ERR_MISSING_PARAMETER : MEDIA_ERR_UNRECOGNIZED_KEYWORD;
  Toc toc;
  if (!ReadToc(&toc)) return MEDIA_ERR_HARDWARE;
  int32_t at = 0;
  if (Media_Is(w[1], "start")) at = toc.Start(toc.first);
  else if (Media_Is(w[1], "end")) at = toc.End();
  else if (uint32_t error = ParsePoint(toc, w[1], true, &at); error != MEDIA_OK) return error;
  // Seeking stops the disc and records the target in `rest`; the next play without "from" starts
  // there.
  g_Cd->drive->Stop();
  g_Cd->stopped = true;
  g_Cd->rest = at;
  return MEDIA_OK;
}

uint32_t Stop() {
  Toc toc;
  // Must come before `stopped` is set and the drive is stopped, or the live position would be
  // lost. A second stop finds `rest` again and keeps the place.
  if (ReadToc(&toc)) g_Cd->rest = Position(toc, nullptr);
  g_Cd->stopped = true;
  return g_Cd->drive->Stop() ? MEDIA_OK : MEDIA_ERR_HARDWARE;
}

}  // namespace

uint32_t CdAudio_Open(const std::string& alias, uint32_t deviceId) {
  CdDrive* drive = (g_Opener != nullptr ? g_Opener : CdDrive_OpenLinux)(CdDrive_Path());
  // Returning before g_Cd is touched leaves the state as it was.
  if (drive == nullptr) return MEDIA_ERR_DEVICE_NOT_INSTALLED;
  // A fresh device starts in msf, stopped, at the first track. It would replace an open one, so
  // Open checks CdAudio_IsOpen first.
  g_Cd = std::make_unique<CdAudioDevice>();
  g_Cd->drive.reset(drive);
  g_Cd->alias = alias;
  g_Cd->id = deviceId;
  return MEDIA_OK;
}

bool CdAudio_IsOpen() { return g_Cd != nullptr; }

bool CdAudio_IsAlias(const std::string& name) {
  // The name "cdaudio" reaches the device even when it was opened under another alias.
  return g_Cd != nullptr && (Media_Is(name, g_Cd->alias.c_str()) || Media_Is(name, "cdaudio"));
}

void CdAudio_Close() { g_Cd.reset(); }

// Expects at least the verb and the alias in `t`. Verbs after seek take no further words, so
// leftovers are refused before the drive is touched.
uint32_t CdAudio_Command(const std::vector<std::string>& t, std::string* reply) {
  std::vector<std::string> w = Words(t);
  const std::string& verb = t[0];
  if (Media_Is(verb, "status")) return Status(w, reply);
  if (Media_Is(verb, "set")) return Set(w);
  if (Media_Is(verb, "play")) return Play(w);
  if (Media_Is(verb, "seek")) return Seek(w);
  if (!w.empty()) return MEDIA_ERR_UNRECOGNIZED_KEYWORD;
  if (Media_Is(verb, "stop")) return Stop();
  if (Media_Is(verb, "pause")) return g_Cd->drive->Pause() ? MEDIA_OK : MEDIA_ERR_HARDWARE;
  if (Media_Is(verb, "resume")) return g_Cd->drive->Resume() ? MEDIA_OK : MEDIA_ERR_HARDWARE;
  return MEDIA_ERR_UNSUPPORTED_FUNCTION;
}

// Takes effect at the next open; a drive that is already open stays in use.
void Media_SetCdDriveOpener(CdDriveOpener opener) { g_Opener = opener; }
