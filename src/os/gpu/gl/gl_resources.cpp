// Textures, surfaces, vertex buffers and vertex declarations of the OpenGL back end.
//
// Textures keep a CPU copy of each level that locks hand out; an unlock sends the locked rows to
// GL. Render-target textures have no copy and cannot be locked; lockable render-target surfaces
// read their pixels back from GL when locked. Rows are stored top row first everywhere, because
// the device draws with y flipped (see gl_device.cpp), so GL row 0 is the top row.
#include <algorithm>
#include <cstring>

#include "os/gpu/gl/gl_internal.h"

namespace gpu::gl {
namespace {

// Reads a level of a colour texture through a framebuffer made for this read alone. A name kept
// from one read to the next would outlive its context: in a context made later (the window made
// again) it names nothing, the bind fails, the texture is attached to whatever framebuffer is
// bound (the device's drawing target among them), and the error left behind fails the next
// surface the device makes.
void ReadTexturePixels(GLuint texture, uint32_t level, uint32_t w, uint32_t h, void* dst) {
  // Only the read binding changes and is put back, so drawing goes on to the framebuffer it had.
  // The read buffer chosen below belongs to the temporary framebuffer and goes with it.
  GLint oldRead = 0;
  glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &oldRead);
  GLuint fbo = 0;
  glGenFramebuffers(1, &fbo);
  glBindFramebuffer(GL_READ_FRAMEBUFFER, fbo);
  glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture,
                         static_cast<GLint>(level));
  glReadBuffer(GL_COLOR_ATTACHMENT0);
  // Rows arrive without padding, so dst must hold w * h * 4 bytes, in B, G, R, A order.
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, static_cast<GLsizei>(w), static_cast<GLsizei>(h), GL_BGRA, GL_UNSIGNED_BYTE, dst);
  glBindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(oldRead));
  glDeleteFramebuffers(1, &fbo);
}

// Works on whatever texture is bound to GL_TEXTURE_2D, so it has to run before the caller puts the
// old binding back. A swizzle changes only what shaders sample; the stored texels, and what a read
// through a framebuffer returns, stay as they are.
void ApplySwizzle(const FormatInfo& f) {
  if (f.alphaOne) glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_A, GL_ONE);
  if (f.redOnly) {
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_G, GL_ONE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_B, GL_ONE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_A, GL_ONE);
  }
}

}  // namespace

// Writes *out only on success. A nonzero blockBytes marks a compressed format and is what the rest
// of the code tests; such formats have no bytesPerPixel, and uncompressed ones have no blockBytes.
bool Format_Lookup(uint32_t format, FormatInfo* out) {
  FormatInfo f;
  switch (format) {
    case FMT_A8R8G8B8: f = {GL_RGBA8, GL_BGRA, GL_UNSIGNED_BYTE, 4, 0, false, false}; break;
    case FMT_X8R8G8B8: f = {GL_RGBA8, GL_BGRA, GL_UNSIGNED_BYTE, 4, 0, true, false}; break;
    case FMT_A4R4G4B4:
      // The reversed type puts the first component, blue, in the lowest four bits and alpha in the
      // highest, so 0xF00F is opaque blue.
      f = {GL_RGBA4, GL_BGRA, GL_UNSIGNED_SHORT_4_4_4_4_REV, 2, 0, false, false};
      break;
    case FMT_R16F: f = {GL_R16F, GL_RED, GL_HALF_FLOAT, 2, 0, false, true}; break;
    case FMT_R32F: f = {GL_R32F, GL_RED, GL_FLOAT, 4, 0, false, true}; break;
    case FMT_DXT1: f = {GL_COMPRESSED_RGBA_S3TC_DXT1_EXT, 0, 0, 0, 8, false, false}; break;
    // Both names share one block layout. They differ in whether colour is premultiplied by alpha,
    // which GL does not record.
    case FMT_DXT2:
    case FMT_DXT3: f = {GL_COMPRESSED_RGBA_S3TC_DXT3_EXT, 0, 0, 0, 16, false, false}; break;
    case FMT_DXT4:
    case FMT_DXT5: f = {GL_COMPRESSED_RGBA_S3TC_DXT5_EXT, 0, 0, 0, 16, false, false}; break;
    default: return false;
  }
  *out = f;
  return true;
}

// Bytes from one row to the next, with no padding. Compressed widths round up to whole 4-pixel
// blocks: 10 pixels of DXT1 make 3 blocks, 24 bytes, and a 1-pixel level still takes a full block.
uint32_t Format_Pitch(const FormatInfo& f, uint32_t w) {
  if (f.blockBytes) return ((w + 3) / 4) * f.blockBytes;
  return w * f.bytesPerPixel;
}

// Rows of blocks for compressed formats, so pitch times rows is the size of a level: 256x256 DXT5
// is 1024 * 64 = 65536 bytes.
uint32_t Format_Rows(const FormatInfo& f, uint32_t h) { return f.blockBytes ? (h + 3) / 4 : h; }

// ---------------------------------------------------------------------------------------------

GLTexture::GLTexture(uint32_t w, uint32_t h, uint32_t levels, uint32_t usage, uint32_t format,
                     uint32_t pool)
    : width_(w), height_(h), levels_(levels), usage_(usage), format_(format), pool_(pool) {
  // Each early return leaves texture_ at 0, which the other methods take as "no texture". The 8192
  // limit also keeps level sizes within 32 bits: 8192 * 8192 * 4 is 2^28.
  if (w == 0 || h == 0 || w > 8192 || h > 8192 || !Format_Lookup(format, &info_)) return;
  // Zero levels asks for the full chain down to 1x1. For 256x64 the longer side halves 8 times,
  // giving 9 levels.
  if (levels_ == 0) {
    levels_ = 1;
    for (uint32_t s = w > h ? w : h; s > 1; s >>= 1) ++levels_;
  }
  // Compressed formats cannot be drawn to.
  if ((usage & USAGE_RENDERTARGET) && info_.blockBytes) return;
  shadow_.resize(levels_);
  GLint old = 0;
  glGetIntegerv(GL_TEXTURE_BINDING_2D, &old);
  glGenTextures(1, &texture_);
  glBindTexture(GL_TEXTURE_2D, texture_);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  for (uint32_t l = 0; l < levels_; ++l) {
    // A side that shifts down to 0 counts as 1: level 3 of an 8x2 texture is 1x1.
    uint32_t lw = w >> l ? w >> l : 1, lh = h >> l ? h >> l : 1;
    if (info_.blockBytes) {
      // Compressed levels start as zero bytes, the same contents Shadow gives a copy on first use,
      // so GL and the copy agree before the first lock.
      std::vector<uint8_t> zero(Format_Pitch(info_, lw) * Format_Rows(info_, lh));
      glCompressedTexImage2D(GL_TEXTURE_2D, static_cast<GLint>(l), info_.internal, lw, lh, 0,
                             static_cast<GLsizei>(zero.size()), zero.data());
    } else {
      glTexImage2D(GL_TEXTURE_2D, static_cast<GLint>(l), static_cast<GLint>(info_.internal), lw, lh, 0,
                   info_.format, info_.type, nullptr);
    }
  }
  // GL's default maximum level is 1000. Without this limit a texture with a short chain would be
  // incomplete under mipmap filters and would not sample properly.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_BASE_LEVEL, 0);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, static_cast<GLint>(levels_ - 1));
  ApplySwizzle(info_);
  glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(old));
  // Reports an error from any earlier GL call too, so the error state has to be clear before a
  // texture is made.
  if (glGetError() != GL_NO_ERROR) {
    glDeleteTextures(1, &texture_);
    texture_ = 0;
  }
}

GLTexture::~GLTexture() {
  if (texture_) glDeleteTextures(1, &texture_);
}

// Makes the CPU copy of a level on first use, filled with zeros; textures that are never locked
// cost no such memory. A level has at least one pixel or block, so an empty vector can only mean
// "not made yet". The caller has checked the level.
std::vector<uint8_t>& GLTexture::Shadow(uint32_t level) {
  std::vector<uint8_t>& s = shadow_[level];
  if (s.empty()) {
    uint32_t lw = width_ >> level ? width_ >> level : 1, lh = height_ >> level ? height_ >> level : 1;
    s.assign(static_cast<size_t>(Format_Pitch(info_, lw)) * Format_Rows(info_, lh), 0);
  }
  return s;
}

// Each call makes a new surface object, which holds a reference to this texture. Surfaces of one
// texture share its single lock.
Result GLTexture::GetSurfaceLevel(uint32_t level, Surface** out) {
  *out = nullptr;
  if (!texture_ || level >= levels_) return kErrInvalidCall;
  *out = new GLSurface(this, level);
  return kOk;
}

// Only one level of a texture can be locked at a time; lockedLevel_ is negative when none is. A
// refused lock leaves *out untouched.
Result GLTexture::LockRect(uint32_t level, LockedRect* out, const Rect* rect, uint32_t flags) {
  if (!texture_ || level >= levels_ || lockedLevel_ >= 0 || (usage_ & USAGE_RENDERTARGET))
    return kErrInvalidCall;
  uint32_t lw = width_ >> level ? width_ >> level : 1, lh = height_ >> level ? height_ >> level : 1;
  Rect r = rect ? *rect : Rect{0, 0, static_cast<int32_t>(lw), static_cast<int32_t>(lh)};
  // Empty rectangles and ones that reach outside the level are refused, not clipped.
  if (r.left < 0 || r.top < 0 || r.right > static_cast<int32_t>(lw) ||
      r.bottom > static_cast<int32_t>(lh) || r.left >= r.right || r.top >= r.bottom)
    return kErrInvalidCall;
  std::vector<uint8_t>& s = Shadow(level);
  uint32_t pitch = Format_Pitch(info_, lw);
  size_t offset;
  // Compressed offsets count blocks: in a 64-wide DXT1 level (pitch 128), top 8 and left 4 give 2
  // * 128 + 1 * 8 = 264. For 4-byte pixels at the same width, top 2 and left 3 give 2 * 256 + 12 =
  // 524.
  if (info_.blockBytes)
    offset = static_cast<size_t>(r.top / 4) * pitch + static_cast<size_t>(r.left / 4) * info_.blockBytes;
  else
    offset = static_cast<size_t>(r.top) * pitch + static_cast<size_t>(r.left) * info_.bytesPerPixel;
  // The pitch is that of the whole level even when a small rectangle is locked, because bits
  // points into the full copy.
  out->pitch = static_cast<int32_t>(pitch);
  out->bits = s.data() + offset;
  lockedLevel_ = static_cast<int32_t>(level);
  lockedRect_ = r;
  // Read-only is the one flag that matters here; it lets UnlockRect skip the upload.
  lockedReadOnly_ = (flags & LOCK_READONLY) != 0;
  return kOk;
}

void GLTexture::UploadLevel(uint32_t level, const Rect& rect) {
  uint32_t lw = width_ >> level ? width_ >> level : 1, lh = height_ >> level ? height_ >> level : 1;
  std::vector<uint8_t>& s = Shadow(level);
  GLint old = 0;
  glGetIntegerv(GL_TEXTURE_BINDING_2D, &old);
  glBindTexture(GL_TEXTURE_2D, texture_);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
  // Compressed levels are sent whole and the rectangle is ignored, so it need not lie on block
  // edges.
  if (info_.blockBytes) {
    glCompressedTexImage2D(GL_TEXTURE_2D, static_cast<GLint>(level), info_.internal, lw, lh, 0,
                           static_cast<GLsizei>(s.size()), s.data());
  } else {
    // Only the rectangle: rows of the shadow copy are lw pixels long.
    uint32_t left = static_cast<uint32_t>(rect.left < 0 ? 0 : rect.left), top = static_cast<uint32_t>(rect.top < 0 ? 0 : rect.top);
    uint32_t right = std::min(static_cast<uint32_t>(rect.right < 0 ? 0 : rect.right), lw);
    uint32_t bottom = std::min(static_cast<uint32_t>(rect.bottom < 0 ? 0 : rect.bottom), lh);
    if (left < right && top < bottom) {
      // Tells GL to step a full level row between lines: a 10-pixel-wide rectangle in a 64-pixel
      // level advances 64 pixels each time. The setting is context state, so it goes back to 0 for
      // uploads that expect packed rows.
      glPixelStorei(GL_UNPACK_ROW_LENGTH, static_cast<GLint>(lw));
      glTexSubImage2D(GL_TEXTURE_2D, static_cast<GLint>(level), static_cast<GLint>(left), static_cast<GLint>(top),
                      right - left, bottom - top, info_.format, info_.type,
                      s.data() + static_cast<size_t>(top) * Format_Pitch(info_, lw) + static_cast<size_t>(left) * info_.bytesPerPixel);
      glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    }
  }
  glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(old));
}

// The level must be the one that was locked. Only the rectangle remembered by LockRect is
// uploaded, so writes outside it do not reach GL through this unlock.
Result GLTexture::UnlockRect(uint32_t level) {
  if (lockedLevel_ < 0 || static_cast<uint32_t>(lockedLevel_) != level) return kErrInvalidCall;
  lockedLevel_ = -1;
  if (!lockedReadOnly_) UploadLevel(level, lockedRect_);
  return kOk;
}

// ---------------------------------------------------------------------------------------------

GLSurface::GLSurface(GLTexture* owner, uint32_t level) : owner_(owner), level_(level) {
  // Keeps the texture alive while the surface exists; the destructor gives the reference back.
  owner_->AddRef();
  width_ = owner->Width() >> level ? owner->Width() >> level : 1;
  height_ = owner->Height() >> level ? owner->Height() >> level : 1;
  format_ = owner->GetFormat();
  // Borrowed from the owner, which alone deletes it.
  texture_ = owner->Name();
}

// Makes a renderbuffer for depth and for multisampled colour, and a single-level texture for other
// colour surfaces. If both names are still 0 afterwards, creation failed.
GLSurface::GLSurface(uint32_t w, uint32_t h, uint32_t format, bool depth, bool lockable, uint32_t samples)
    : width_(w), height_(h), format_(format), isDepth_(depth), lockable_(lockable) {
  if (w == 0 || h == 0 || w > 8192 || h > 8192) return;
  // A lockable surface is kept single-sampled because locking reads it through a texture. One
  // sample counts as no multisampling.
  if (samples >= 2 && !lockable) samples_ = samples;
  auto makeRenderbuffer = [&](GLenum internal) {
    glGenRenderbuffers(1, &renderbuffer_);
    glBindRenderbuffer(GL_RENDERBUFFER, renderbuffer_);
    if (samples_) glRenderbufferStorageMultisample(GL_RENDERBUFFER, static_cast<GLsizei>(samples_), internal, w, h);
    else glRenderbufferStorage(GL_RENDERBUFFER, internal, w, h);
    glBindRenderbuffer(GL_RENDERBUFFER, 0);
    if (glGetError() != GL_NO_ERROR) {
      glDeleteRenderbuffers(1, &renderbuffer_);
      renderbuffer_ = 0;
    }
  };
  if (depth) {
    // Any depth format other than these two gets 24 bits of depth with 8 of stencil.
    makeRenderbuffer(format == FMT_D16 ? GL_DEPTH_COMPONENT16
                     : format == FMT_D32 ? GL_DEPTH_COMPONENT32F
                                         : GL_DEPTH24_STENCIL8);
    return;
  }
  FormatInfo info;
  if (!Format_Lookup(format, &info) || info.blockBytes) return;
  if (samples_) {
    makeRenderbuffer(info.internal);
    return;
  }
  GLint old = 0;
  glGetIntegerv(GL_TEXTURE_BINDING_2D, &old);
  glGenTextures(1, &texture_);
  glBindTexture(GL_TEXTURE_2D, texture_);
  glTexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(info.internal), w, h, 0, info.format, info.type,
               nullptr);
  // One level only: the default minifying filter wants mipmaps and would find the texture
  // incomplete.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
  ApplySwizzle(info);
  glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(old));
  // Storage the driver could not give: no surface.
  if (glGetError() != GL_NO_ERROR) {
    glDeleteTextures(1, &texture_);
    texture_ = 0;
  }
}

// A texture's level owns nothing but its reference, so it must return before the deletes below.
GLSurface::~GLSurface() {
  if (owner_) {
    owner_->Release();
    return;
  }
  if (texture_) glDeleteTextures(1, &texture_);
  if (renderbuffer_) glDeleteRenderbuffers(1, &renderbuffer_);
}

// For a texture's level the lock lives in the texture, which also checks it.
Result GLSurface::LockRect(LockedRect* out, const Rect* rect, uint32_t flags) {
  if (owner_) return owner_->LockRect(level_, out, rect, flags);
  // Limited to one format because the read-back and the upload both assume four bytes per pixel in
  // BGRA order.
  if (isDepth_ || !lockable_ || !texture_ || samples_ || locked_ || format_ != FMT_A8R8G8B8) return kErrInvalidCall;
  Rect r = rect ? *rect : Rect{0, 0, static_cast<int32_t>(width_), static_cast<int32_t>(height_)};
  if (r.left < 0 || r.top < 0 || r.right > static_cast<int32_t>(width_) ||
      r.bottom > static_cast<int32_t>(height_) || r.left >= r.right || r.top >= r.bottom)
    return kErrInvalidCall;
  // The whole surface is read even for a small rectangle, since unlocking writes all of it back.
  readback_.assign(static_cast<size_t>(width_) * height_ * 4, 0);
  ReadTexturePixels(texture_, 0, width_, height_, readback_.data());
  out->pitch = static_cast<int32_t>(width_ * 4);
  // In a 100-wide surface, top 2 and left 5 give (200 + 5) * 4 = 820 bytes.
  out->bits = readback_.data() + (static_cast<size_t>(r.top) * width_ + r.left) * 4;
  locked_ = true;
  lockReadOnly_ = (flags & LOCK_READONLY) != 0;
  return kOk;
}

Result GLSurface::UnlockRect() {
  if (owner_) return owner_->UnlockRect(level_);
  if (!locked_) return kErrInvalidCall;
  locked_ = false;
  // Every pixel goes back as it stood in the copy, so anything drawn to the surface while it was
  // locked is replaced.
  if (!lockReadOnly_) {
    GLint old = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &old);
    glBindTexture(GL_TEXTURE_2D, texture_);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, width_, height_, GL_BGRA, GL_UNSIGNED_BYTE, readback_.data());
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(old));
  }
  // The pointer given out by LockRect is dead from here; clear alone would keep the memory.
  readback_.clear();
  readback_.shrink_to_fit();
  return kOk;
}

// ---------------------------------------------------------------------------------------------

GLVertexBuffer::GLVertexBuffer(uint32_t length, uint32_t usage) : length_(length) {
  if (length == 0) return;
  glGenBuffers(1, &buffer_);
  glBindBuffer(GL_ARRAY_BUFFER, buffer_);
  glBufferData(GL_ARRAY_BUFFER, length, nullptr, (usage & USAGE_DYNAMIC) ? GL_STREAM_DRAW : GL_STATIC_DRAW);
  if (glGetError() != GL_NO_ERROR) {
    glDeleteBuffers(1, &buffer_);
    buffer_ = 0;
  }
}

GLVertexBuffer::~GLVertexBuffer() {
  if (buffer_) glDeleteBuffers(1, &buffer_);
}

Result GLVertexBuffer::Lock(uint32_t offset, uint32_t size, void** out, uint32_t flags) {
  *out = nullptr;
  if (!buffer_ || locked_) return kErrInvalidCall;
  // Size 0 means up to the end: length 100 with offset 40 gives 60. An offset past the end gives 0
  // and is refused below.
  if (size == 0) size = length_ - (offset < length_ ? offset : length_);
  // Testing the offset first keeps the subtraction from wrapping, and comparing with the remainder
  // avoids overflow in offset + size.
  if (offset >= length_ || size > length_ - offset) return kErrInvalidCall;
  GLbitfield access = (flags & LOCK_READONLY) ? GL_MAP_READ_BIT : GL_MAP_WRITE_BIT;
  // Discard lets the driver supply new storage instead of waiting for draws that use the old one,
  // and wins if both flags are set. No-overwrite also skips the wait, so the caller must leave
  // alone whatever pending draws read.
  if (flags & LOCK_DISCARD) access |= GL_MAP_INVALIDATE_BUFFER_BIT;
  else if (flags & LOCK_NOOVERWRITE) access |= GL_MAP_UNSYNCHRONIZED_BIT;
  glBindBuffer(GL_ARRAY_BUFFER, buffer_);
  void* p = glMapBufferRange(GL_ARRAY_BUFFER, offset, size, access);
  if (!p) return kErrInvalidCall;
  locked_ = true;
  *out = p;
  return kOk;
}

Result GLVertexBuffer::Unlock() {
  if (!locked_) return kErrInvalidCall;
  // Unmapping acts on the bound buffer, and another may have been bound since Lock.
  glBindBuffer(GL_ARRAY_BUFFER, buffer_);
  glUnmapBuffer(GL_ARRAY_BUFFER);
  locked_ = false;
  return kOk;
}

GLVertexDeclaration::GLVertexDeclaration(const VertexElement* e) {
  // Copies elements up to the 0xFF stream marker, which is not stored, or 64 at most. The count is
  // tested first, so e[64] is never read.
  for (int i = 0; i < 64 && e[i].stream != 0xFF; ++i) elements.push_back(e[i]);
}

}  // namespace gpu::gl
