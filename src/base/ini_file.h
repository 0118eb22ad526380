// An ini text held in memory as sections of key=value entries. Lists are singly linked with new
// items at the front, so a lookup finds the last occurrence of the file first. Writing happens
// only when the text is rendered (ToText) or flushed while changed.
#pragma once

#include <cstdint>

struct IniEntry {
  IniEntry* next;
  char* key;
  char* value;
};

struct IniSection {
  IniSection* next;
  IniEntry* entries;
  char* name;
};

class IniFile {
 public:
  IniFile();
  ~IniFile();
  IniFile(const IniFile&) = delete;
  IniFile& operator=(const IniFile&) = delete;

  // Reads the named file (save area first, else the game directory) and parses it; with log, the
  // text is logged ("%s file contents: %s\n"). False when no text could be read.
  bool Open(const char* fileName, bool log);
  // Parses a copy of the text (replacing what was held).
  bool SetText(const char* text);
  bool Parse();

  IniSection* GetSection(const char* name);
  IniEntry* GetEntry(const char* section, const char* key);
  const char* ReadString(const char* section, const char* key, const char* def);
  int ReadReal(const char* section, const char* key, int def);  // the text's integer value
  double ReadFloat(const char* section, const char* key, double def);

  // False, changing nothing, for a null section or key and for a write that would not read back
  // from the file as written (WriteRefusal).
  bool WriteString(const char* section, const char* key, const char* value);
  // Why the entry would not read back as written once the file is read again, or null when it
  // would: a section name holding "]", a key that begins (after blanks) with "[", "#" or ";" or
  // holds "=" or a line break, a value holding a line break, "#" or ";". Written as it stands,
  // such an entry would be cut, dropped or read as other entries and sections.
  static const char* WriteRefusal(const char* section, const char* key, const char* value);
  bool DeleteKey(const char* section, const char* key);
  bool DeleteSection(const char* section);
  // The text of the file (a new block, free with QX_FREE); writes the file first when changed.
  char* ToText();
  void Close();

  bool IsDirty() const { return dirty_ != 0; }
  IniSection* FirstSection() { return sections_; }

 private:
  bool ParseSection();
  bool ParseEntry(IniSection* section);
  void SkipBlanks();

  char* fileName_ = nullptr;
  int32_t length_ = 0;
  IniSection* sections_ = nullptr;
  int32_t position_ = 0;
  char* text_ = nullptr;
  int32_t line_ = 0;
  uint8_t dirty_ = 0;
};
