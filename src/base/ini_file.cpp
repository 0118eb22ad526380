/*
 * Turns ini text into linked lists of sections and entries, answers lookups from them, changes
 * them and renders them back to text. Open and SetText put the raw text in text_, and Parse cuts
 * it up and frees it, so lookups and edits work on the lists alone. Names, keys and values are
 * separate heap blocks owned by the lists. Edits set dirty_, and ToText writes the file when that
 * flag is set and a file name is held.
 */
#include "base/ini_file.h"

#include <cstdlib>
#include <cstring>

#include "base/console.h"
#include "base/files.h"
#include "base/memory_manager.h"

// Takes a length because the parser copies slices out of the middle of text_, which have no
// terminator of their own. The extra byte holds the one added here.
static char* CopyText(const char* s, size_t n) {
  char* p = static_cast<char*>(QX_ALLOC(static_cast<uint32_t>(n + 1), false));
  if (p == nullptr) return nullptr;
  std::memcpy(p, s, n);
  p[n] = 0;
  return p;
}
static char* CopyText(const char* s) { return CopyText(s, std::strlen(s)); }

IniFile::IniFile() = default;
IniFile::~IniFile() { Close(); }

// Leaves the object empty and ready for another Open. DeleteSection also calls this with sections_
// cut down to a single section, so a field reset here may have to be saved and restored there.
void IniFile::Close() {
  for (IniSection* s = sections_; s != nullptr;) {
    for (IniEntry* e = s->entries; e != nullptr;) {
      // The link is read before its node is freed; the section loop does the same.
      IniEntry* next = e->next;
      QX_FREE(e->key);
      QX_FREE(e->value);
      QX_FREE(e);
      e = next;
    }
    IniSection* next = s->next;
    QX_FREE(s->name);
    QX_FREE(s);
    s = next;
  }
  sections_ = nullptr;
  QX_FREE(text_);
  text_ = nullptr;
  QX_FREE(fileName_);
  fileName_ = nullptr;
  length_ = 0;
  position_ = 0;
  dirty_ = 0;
}

bool IniFile::Open(const char* fileName, bool log) {
  Close();
  if (fileName == nullptr) return false;
  // The name is kept even when no file is found, so entries written later can still be saved under
  // it.
  fileName_ = CopyText(fileName);
  uint32_t size = 0;
  uint8_t* data = LoadSave_ReadSaveFile(fileName, &size);
  if (data == nullptr) data = LoadSave_ReadBundleFile(fileName, &size);
  if (data != nullptr) {
    text_ = CopyText(reinterpret_cast<const char*>(data), size);
    length_ = static_cast<int32_t>(size);
    QX_FREE(data);
    if (log && text_ != nullptr) g_pDebugConsole->Output("%s file contents: %s\n", fileName, text_);
  }
  return Parse();
}

// A null text leaves text_ null, which makes Parse return false. fileName_ stays, so a later
// ToText still writes to the file opened before.
bool IniFile::SetText(const char* text) {
  QX_FREE(text_);
  text_ = nullptr;
  length_ = 0;
  if (text != nullptr) {
    length_ = static_cast<int32_t>(std::strlen(text));
    text_ = CopyText(text, static_cast<size_t>(length_));
  }
  return Parse();
}

// Blanks are space, tab, CR and LF, and comments from "#" or ";" to the end of the line.
void IniFile::SkipBlanks() {
  while (position_ < length_) {
    char c = text_[position_];
    if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
      if (c == '\n') ++line_;
      ++position_;
    } else if (c == '#' || c == ';') {
      while (position_ < length_ && text_[position_] != '\n') ++position_;
    } else {
      break;
    }
  }
}

// Reads "[name]" and puts the new section at the head of the list, where Parse takes it as the
// target of the entries that follow. For "[ab]" at position 0, start is 1, end is 3, two bytes are
// copied and position_ becomes 4. Blanks inside the brackets stay part of the name.
bool IniFile::ParseSection() {
  // position_ stands on "[".
  const char* close = static_cast<const char*>(
      std::memchr(text_ + position_ + 1, ']', static_cast<size_t>(length_ - position_ - 1)));
  // position_ has not moved here; Parse stops on this result and keeps the sections read so far.
  if (close == nullptr) return false;
  int32_t start = position_ + 1;
  int32_t end = static_cast<int32_t>(close - text_);
  // entries is not assigned here, so the empty list depends on the block arriving zeroed.
  auto* s = static_cast<IniSection*>(QX_ALLOC(sizeof(IniSection), true));
  s->name = CopyText(text_ + start, static_cast<size_t>(end - start));
  s->next = sections_;
  sections_ = s;
  position_ = end + 1;
  return true;
}

// Returns true when Parse should simply call again, even if the entry was dropped, and false at a
// "[", at the end of the text or when no "=" is left.
bool IniFile::ParseEntry(IniSection* section) {
  SkipBlanks();
  if (position_ >= length_ || text_[position_] == '[') return false;
  const char* eq = static_cast<const char*>(
      std::memchr(text_ + position_, '=', static_cast<size_t>(length_ - position_)));
  if (eq == nullptr) {
    // Without another "=" no entry can follow, so moving to the end stops the loop in Parse.
    position_ = length_;
    return false;
  }
  int32_t keyStart = position_;
  int32_t keyEnd = static_cast<int32_t>(eq - text_);
  // Blanks before the key are already skipped; this trims those before "=". In "key \t=1" keyEnd
  // goes from 5 back to 3.
  while (keyEnd > keyStart && (text_[keyEnd - 1] == ' ' || text_[keyEnd - 1] == '\t' ||
                               text_[keyEnd - 1] == '\r' || text_[keyEnd - 1] == '\n'))
    --keyEnd;
  position_ = static_cast<int32_t>(eq - text_) + 1;
  // Skip blanks after "="; crossing a line end or a comment drops the entry.
  bool crossed = false;
  while (position_ < length_) {
    char c = text_[position_];
    if (c == ' ' || c == '\t') {
      ++position_;
    } else if (c == '\r' || c == '\n' || c == '#' || c == ';') {
      // position_ stays on the line end or comment mark, which SkipBlanks consumes in the next
      // call. From "a=\nb=2" only b is stored.
      crossed = true;
      break;
    } else {
      break;
    }
  }
  if (crossed || position_ >= length_) {
    // The value is missing: the entry is dropped. Parsing goes on at the next line.
    return position_ < length_;
  }
  int32_t valueStart = position_, valueEnd;
  char quote = text_[position_];
  // Between quotes "#" and ";" are ordinary characters: "a;b" in quotes gives a;b, and what
  // follows the closing quote is ignored. A missing closing quote ends the value at the line end.
  // Leading blanks inside the quotes are kept, trailing ones are trimmed below.
  if (quote == '"' || quote == '\'') {
    valueStart = ++position_;
    while (position_ < length_ && text_[position_] != quote && text_[position_] != '\r' &&
           text_[position_] != '\n')
      ++position_;
    valueEnd = position_;
    while (position_ < length_ && text_[position_] != '\n') ++position_;  // rest of the line
  } else {
    // An unquoted value ends at a comment mark, so "12 ; note" gives "12" once the trailing blank
    // is trimmed.
    while (position_ < length_ && text_[position_] != '\r' && text_[position_] != '\n' &&
           text_[position_] != '#' && text_[position_] != ';')
      ++position_;
    valueEnd = position_;
  }
  while (valueEnd > valueStart && (text_[valueEnd - 1] == ' ' || text_[valueEnd - 1] == '\t')) --valueEnd;
  if (section != nullptr) {
    auto* e = static_cast<IniEntry*>(QX_ALLOC(sizeof(IniEntry), true));
    e->key = CopyText(text_ + keyStart, static_cast<size_t>(keyEnd - keyStart));
    e->value = CopyText(text_ + valueStart, static_cast<size_t>(valueEnd - valueStart));
    e->next = section->entries;
    section->entries = e;
  }
  return true;
}

// Returns false only when there is no text; a text without any section still counts as parsed.
bool IniFile::Parse() {
  if (text_ == nullptr) return false;
  position_ = 0;
  line_ = 0;
  if (length_ >= 3 && static_cast<uint8_t>(text_[0]) == 0xEF && static_cast<uint8_t>(text_[1]) == 0xBB &&
      static_cast<uint8_t>(text_[2]) == 0xBF)
    position_ = 3;
  // Everything before the first "[" is skipped.
  const char* first = static_cast<const char*>(
      std::memchr(text_ + position_, '[', static_cast<size_t>(length_ - position_)));
  if (first != nullptr) {
    position_ = static_cast<int32_t>(first - text_);
    if (ParseSection()) {
      while (position_ < length_) {
        int32_t before = position_;
        // sections_ is passed afresh each time because ParseSection changes the head.
        if (ParseEntry(sections_)) continue;
        if (position_ < length_ && text_[position_] == '[') {
          if (!ParseSection()) break;
        } else if (position_ == before) {
          ++position_;  // never stand still
        }
      }
    }
  }
  // The lists hold copies, so the text can go. Another Parse needs new text first.
  QX_FREE(text_);
  text_ = nullptr;
  length_ = 0;
  return true;
}

IniSection* IniFile::GetSection(const char* name) {
  if (name == nullptr) return nullptr;
  for (IniSection* s = sections_; s != nullptr; s = s->next)
    if (std::strcmp(s->name, name) == 0) return s;
  return nullptr;
}

// Only the first section of that name is searched, not an older one with the same name. Names and
// keys compare case-sensitively.
IniEntry* IniFile::GetEntry(const char* section, const char* key) {
  IniSection* s = GetSection(section);
  if (s == nullptr || key == nullptr) return nullptr;
  for (IniEntry* e = s->entries; e != nullptr; e = e->next)
    if (std::strcmp(e->key, key) == 0) return e;
  return nullptr;
}

// The result points into the entry and is valid until that entry is overwritten or removed, or the
// file is closed.
const char* IniFile::ReadString(const char* section, const char* key, const char* def) {
  IniEntry* e = GetEntry(section, key);
  return e != nullptr ? e->value : def;
}

// def stands in only for a missing entry. A value of "12.7" gives 12, and one that does not start
// with a number gives 0.
int IniFile::ReadReal(const char* section, const char* key, int def) {
  IniEntry* e = GetEntry(section, key);
  return e != nullptr ? std::atoi(e->value) : def;
}

double IniFile::ReadFloat(const char* section, const char* key, double def) {
  IniEntry* e = GetEntry(section, key);
  return e != nullptr ? std::strtod(e->value, nullptr) : def;
}

// Each check mirrors a place where the parser would cut the text. Section "a]b" would read back as
// "a", key "a=b" with value 1 as key "a" with value "b=1", and value "1;2" as "1". Null arguments
// skip their checks.
const char* IniFile::WriteRefusal(const char* section, const char* key, const char* value) {
  if (section != nullptr && std::strchr(section, ']') != nullptr) return "the section name holds \"]\"";
  if (key != nullptr) {
    const char* first = key + std::strspn(key, " \t\r\n");
    if (*first == '[' || *first == '#' || *first == ';') return "the key begins with \"[\", \"#\" or \";\"";
    if (std::strchr(key, '=') != nullptr) return "the key holds \"=\"";
    // A key is one line of the file: one ending in a line break would be read cut at it (the
    // value going to another key, one that exists among them), and one holding a line break
    // would leave a line of no entry in the file.
    if (std::strpbrk(key, "\r\n") != nullptr) return "the key holds a line break";
  }
  if (value != nullptr && std::strpbrk(value, "\r\n#;") != nullptr)
    return "the value holds a line break, \"#\" or \";\"";
  return nullptr;
}

bool IniFile::WriteString(const char* section, const char* key, const char* value) {
  // This section name is a command channel and is never stored. Setting dirty_ first makes ToText
  // write the file even without an edit; the text it returns is not needed here.
  if (section != nullptr && std::strcmp(section, "SYSTEM_COMMAND") == 0) {
    dirty_ = 1;
    if (key != nullptr && value != nullptr && std::strcmp(key, "INI_FILE_FLUSH") == 0 &&
        std::strcmp(value, "NOW") == 0)
      QX_FREE(ToText());
    return true;
  }
  if (WriteRefusal(section, key, value) != nullptr) return false;
  dirty_ = 1;
  if (section == nullptr || key == nullptr) return false;
  if (value == nullptr) value = "";
  // An existing entry keeps its place in the list; only its value block is replaced.
  if (IniEntry* e = GetEntry(section, key)) {
    QX_FREE(e->value);
    e->value = CopyText(value);
    return true;
  }
  IniSection* s = GetSection(section);
  if (s == nullptr) {
    s = static_cast<IniSection*>(QX_ALLOC(sizeof(IniSection), true));
    s->name = CopyText(section);
    s->next = sections_;
    sections_ = s;
  }
  auto* e = static_cast<IniEntry*>(QX_ALLOC(sizeof(IniEntry), true));
  e->key = CopyText(key);
  e->value = CopyText(value);
  e->next = s->entries;
  s->entries = e;
  return true;
}

bool IniFile::DeleteKey(const char* section, const char* key) {
  dirty_ = 1;
  IniSection* s = GetSection(section);
  if (s == nullptr || key == nullptr) return false;
  // link addresses the pointer that leads to the entry, so the head needs no special case. Only
  // the first match goes, and an older entry with the same key then becomes the one found.
  for (IniEntry** link = &s->entries; *link != nullptr; link = &(*link)->next) {
    if (std::strcmp((*link)->key, key) == 0) {
      IniEntry* e = *link;
      *link = e->next;
      QX_FREE(e->key);
      QX_FREE(e->value);
      QX_FREE(e);
      return true;
    }
  }
  return false;
}

bool IniFile::DeleteSection(const char* section) {
  dirty_ = 1;
  if (section == nullptr) return false;
  for (IniSection** link = &sections_; *link != nullptr; link = &(*link)->next) {
    if (std::strcmp((*link)->name, section) == 0) {
      IniSection* s = *link;
      *link = s->next;
      // Cuts the section off from its followers, which Close would otherwise free as well.
      s->next = nullptr;
      // Free the one section through a temporary list.
      IniSection* keep = sections_;
      sections_ = s;
      // Close frees the file name and clears dirty_, so both are set aside and put back
      // afterwards.
      char* name = fileName_;
      fileName_ = nullptr;
      uint8_t dirty = dirty_;
      Close();
      sections_ = keep;
      fileName_ = name;
      dirty_ = dirty;
      return true;
    }
  }
  return false;
}

char* IniFile::ToText() {
  // One byte for the terminator, then 4 per section for the brackets and CR LF, and 3 per entry
  // for "=" and CR LF. Section "a" with "k=1" needs 1 + 5 + 5 = 11. These sums must match what the
  // loop below puts, which checks no bounds.
  size_t size = 1;
  for (IniSection* s = sections_; s != nullptr; s = s->next) {
    size += std::strlen(s->name) + 4;
    for (IniEntry* e = s->entries; e != nullptr; e = e->next) size += std::strlen(e->key) + std::strlen(e->value) + 3;
  }
  char* text = static_cast<char*>(QX_ALLOC(static_cast<uint32_t>(size), false));
  if (text == nullptr) return nullptr;
  char* p = text;
  auto put = [&p](const char* s) {
    size_t n = std::strlen(s);
    std::memcpy(p, s, n);
    p += n;
  };
  for (IniSection* s = sections_; s != nullptr; s = s->next) {
    put("[");
    put(s->name);
    put("]\r\n");
    for (IniEntry* e = s->entries; e != nullptr; e = e->next) {
      put(e->key);
      put("=");
      put(e->value);
      put("\r\n");
    }
  }
  *p = 0;
  // Text that came only from SetText has no file name, so it is rendered but not written.
  if (dirty_ && fileName_ != nullptr) {
    char path[FILE_PATH_CAPACITY];
    LoadSave_SavePath(path, sizeof path, fileName_);
    if (path[0] != 0) {
      File_CreatePathDirectory(path);
      // The length leaves out the terminator.
      LoadSave_WriteFile(path, text, static_cast<uint32_t>(p - text));
    }
    dirty_ = 0;
  }
  return text;
}
