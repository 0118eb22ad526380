// System fonts: TFont keeps a face chosen from the fonts installed on the system together with
// the face name, size and style it was chosen from, and chooses it again whenever one of them
// changes. The face is matched by fontconfig (family, weight 700 for bold or 400, slant) and
// opened with FreeType; each TFont owns its own handle, so two fonts never share one.
#pragma once

#include <cstdint>
#include <string>

struct FT_FaceRec_;

// Style bits: 1 bold, 2 italic, 4 underline, 8 strikeout; other bits are kept without effect.
constexpr int32_t kFontStyleBold = 1, kFontStyleItalic = 2, kFontStyleUnderline = 4, kFontStyleStrikeout = 8;

// A matched system face: what was asked for and what the system gave.
struct SystemFontHandle {
  int32_t height = 0;
  int32_t weight = 400;  // 700 bold, 400 normal
  bool italic = false, underline = false, strikeout = false;
  std::string requested;  // the face name asked for; empty: the system's default face
  std::string file;       // the font file chosen
  int32_t faceIndex = 0;
  std::string family;     // its family name
  int32_t matchedWeight = 0;  // fontconfig's weight of the face (80 regular, 200 bold)
  int32_t matchedSlant = 0;   // fontconfig's slant (0 roman, 100 italic, 110 oblique)
  FT_FaceRec_* face = nullptr;  // owned; null when FreeType could not open the file
  uint32_t serial = 0;          // counts the handles made, so that a new one can be told apart
};

// Null when nothing matches (no fontconfig configuration, no fonts installed).
SystemFontHandle* SystemFont_Create(int32_t height, int32_t weight, bool italic, bool underline, bool strikeout,
                                    const char* face);
void SystemFont_Delete(SystemFontHandle* handle);

class IXJFont {
 public:
  virtual ~IXJFont() = default;
  virtual int32_t GetValue() const = 0;
  virtual void SetValue(int32_t value) = 0;
  // A new copy of the name (MemoryManager block the caller frees), or null without a name.
  virtual char* GetName() const = 0;
  virtual void SetName(const char* name) = 0;
  virtual int32_t GetSize() const = 0;
  virtual void SetSize(int32_t size) = 0;
  virtual void SetStyle(int32_t style) = 0;
  virtual int32_t GetStyle() const = 0;
  virtual void Assign(const IXJFont& other) = 0;
  virtual const SystemFontHandle* GetHandle() const = 0;
};

class TFont : public IXJFont {
 public:
  TFont() = default;
  ~TFont() override;
  TFont(const TFont&) = delete;
  TFont& operator=(const TFont&) = delete;

  int32_t GetValue() const override { return value_; }
  void SetValue(int32_t value) override;
  char* GetName() const override;
  void SetName(const char* name) override;
  int32_t GetSize() const override { return size_; }
  void SetSize(int32_t size) override;
  void SetStyle(int32_t style) override;
  int32_t GetStyle() const override { return style_; }
  void Assign(const IXJFont& other) override;
  const SystemFontHandle* GetHandle() const override { return handle_; }
  // The name's own buffer (MemoryManager block), or null.
  const char* NameBuffer() const { return name_; }

 private:
  // The name buffer is reused when it is large enough for the new text.
  void CopyName(const char* text);
  void Remake();

  int32_t value_ = 0;
  char* name_ = nullptr;  // MemoryManager block
  int32_t size_ = 0;
  int32_t style_ = 0;
  SystemFontHandle* handle_ = nullptr;
};
