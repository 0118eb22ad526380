// System fonts through fontconfig and FreeType. See system_font.h.
#include "graphics/system_font.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <cstring>

#include "graphics/font.h"
#include "base/memory_manager.h"

// Asks fontconfig for the closest installed face, copies what it answered into a new handle and
// then tries to open the file with FreeType. A file that FreeType cannot open still gives a
// handle, with a null face, so callers must test both.
SystemFontHandle* SystemFont_Create(int32_t height, int32_t weight, bool italic, bool underline, bool strikeout,
                                    const char* face) {
  if (!FcInit()) return nullptr;
  FcPattern* pattern = FcPatternCreate();
  if (pattern == nullptr) return nullptr;
  if (face != nullptr && *face != 0) FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(face));
  // The request knows two weights only: 699 asks for regular, 700 for bold. The handle keeps the
  // number as given.
  FcPatternAddInteger(pattern, FC_WEIGHT, weight >= 700 ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
  FcPatternAddInteger(pattern, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
  // The height is in pixels; a negative one asks for the character height, as the sign does for
  // the platform's fonts; 0 lets the system choose.
  if (height != 0) FcPatternAddDouble(pattern, FC_PIXEL_SIZE, height < 0 ? -static_cast<double>(height) : height);
  // Fontconfig needs both substitutions, in this order, before matching: first the configuration's
  // rules, then defaults for whatever is still unset.
  FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result = FcResultNoMatch;
  FcPattern* match = FcFontMatch(nullptr, pattern, &result);
  FcPatternDestroy(pattern);
  if (match == nullptr) return nullptr;
  FcChar8* file = nullptr;
  // The string belongs to the match pattern, so the pattern may be destroyed only after the path
  // has been copied into the handle.
  if (FcPatternGetString(match, FC_FILE, 0, &file) != FcResultMatch || file == nullptr) {
    FcPatternDestroy(match);
    return nullptr;
  }
  static uint32_t made = 0;
  auto* h = new SystemFontHandle();
  h->serial = ++made;
  h->height = height;
  h->weight = weight;
  h->italic = italic;
  h->underline = underline;
  h->strikeout = strikeout;
  // A std::string must not be built from a null pointer, hence the empty text.
  h->requested = face != nullptr ? face : "";
  h->file = reinterpret_cast<const char*>(file);
  int index = 0, w = 0, slant = 0;
  FcChar8* family = nullptr;
  // A property that the match lacks leaves the handle's default from the header in place.
  if (FcPatternGetInteger(match, FC_INDEX, 0, &index) == FcResultMatch) h->faceIndex = index;
  if (FcPatternGetInteger(match, FC_WEIGHT, 0, &w) == FcResultMatch) h->matchedWeight = w;
  if (FcPatternGetInteger(match, FC_SLANT, 0, &slant) == FcResultMatch) h->matchedSlant = slant;
  if (FcPatternGetString(match, FC_FAMILY, 0, &family) == FcResultMatch && family != nullptr)
    h->family = reinterpret_cast<const char*>(family);
  FcPatternDestroy(match);
  FT_Face ftFace = nullptr;
  if (FreeType_Start() && FT_New_Face(FreeType_Library(), h->file.c_str(), h->faceIndex, &ftFace) == 0) {
    h->face = ftFace;
    // A width of 0 makes FreeType use the height for both. With height 0 no size is set.
    if (height != 0) FT_Set_Pixel_Sizes(ftFace, 0, static_cast<FT_UInt>(height < 0 ? -height : height));
  }
  return h;
}

void SystemFont_Delete(SystemFontHandle* handle) {
  if (handle == nullptr) return;
  FreeType_DoneFace(handle->face);
  delete handle;
}

TFont::~TFont() {
  SystemFont_Delete(handle_);
  MemoryManager::Free(name_);
}

void TFont::Remake() {
  // The old handle goes first, so a pointer from GetHandle is dead after any setter or Assign.
  // When nothing matches, handle_ becomes null.
  SystemFont_Delete(handle_);
  handle_ = SystemFont_Create(size_, (style_ & kFontStyleBold) ? 700 : 400, (style_ & kFontStyleItalic) != 0,
                              (style_ & kFontStyleUnderline) != 0, (style_ & kFontStyleStrikeout) != 0, name_);
}

void TFont::SetValue(int32_t value) {
  value_ = value;
  Remake();
}

char* TFont::GetName() const {
  if (name_ == nullptr) return nullptr;
  // Counts the terminating zero, so the copy takes it along.
  size_t n = std::strlen(name_) + 1;
  auto* copy = static_cast<char*>(QX_ALLOC(static_cast<uint32_t>(n), false));
  std::memcpy(copy, name_, n);
  return copy;
}

void TFont::CopyName(const char* text) {
  if (text == nullptr) {
    MemoryManager::Free(name_);
    name_ = nullptr;
    return;
  }
  size_t n = std::strlen(text) + 1;
  // A text that lies inside the present buffer, such as NameBuffer's, fits it by definition; it is
  // therefore not freed before being read, and memmove copes with the overlap.
  if (name_ == nullptr || MemoryManager::GetSize(name_) < n) {
    MemoryManager::Free(name_);
    name_ = static_cast<char*>(QX_ALLOC(static_cast<uint32_t>(n), false));
  }
  std::memmove(name_, text, n);
}

void TFont::SetName(const char* name) {
  CopyName(name);
  Remake();
}

void TFont::SetSize(int32_t size) {
  size_ = size;
  Remake();
}

void TFont::SetStyle(int32_t style) {
  style_ = style;
  Remake();
}

// Copies the fields directly and remakes once, where the setters would match a face each time. The
// name arrives as a separate copy, freed here, so assigning a font to itself works.
void TFont::Assign(const IXJFont& other) {
  value_ = other.GetValue();
  char* name = other.GetName();
  CopyName(name);
  MemoryManager::Free(name);
  size_ = other.GetSize();
  style_ = other.GetStyle();
  Remake();
}
