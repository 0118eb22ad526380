// The virtual buttons: their records, options.ini sections, the test of each step, the drawing of
// the shown ones and the saved-game form. See virtual_keys.h.
#include "input/virtual_keys.h"

#include <cstring>
#include <string>

#include "base/ini_file.h"
#include "graphics/d3d_device.h"
#include "graphics/graphics_core.h"
#include "graphics/primitives_2d.h"
#include "input/input_private.h"
#include "script/buffer/save_io.h"
#include "script/variables/constants.h"

namespace {

constexpr uint16_t kUsed = 1;
constexpr uint16_t kShown = 4;
constexpr int kWords = 10;  // the 32-bit fields of a record
// Bytes of the saved form: version and count, then each record's two 16-bit and ten 32-bit fields.
constexpr int kSavedSize = 8 + IO_VIRTUAL_KEYS * (4 + 4 * kWords);

struct Contact {
  uint32_t flags;  // bit 31: a new contact
  int32_t x, y;
  int32_t extra[2];
};
constexpr uint32_t kNewContact = 0x80000000u;

VirtualKey MadeRecord(int index) {
  VirtualKey k{};
  k.id = static_cast<uint16_t>(index);
  return k;
}

struct Table {
  VirtualKey keys[IO_VIRTUAL_KEYS];
  Table() {
    for (int i = 0; i < IO_VIRTUAL_KEYS; ++i) keys[i] = MadeRecord(i);
  }
};

Table g_Table;
uint8_t g_HeldBefore[IO_VIRTUAL_KEYS / 8] = {};
Contact g_Contacts[IO_VIRTUAL_KEYS] = {};
std::string g_Texture;

bool Bit(const uint8_t* mask, int i) { return (mask[i >> 3] >> (i & 7)) & 1; }
void SetBit(uint8_t* mask, int i) { mask[i >> 3] = static_cast<uint8_t>(mask[i >> 3] | (1 << (i & 7))); }

// The value of a built-in constant named by `name` (found whatever the letter case); 0 when
// there is none.
int32_t ConstantValue(const char* name) {
  const RValue* v = Code_Constant_FindValue(name);
  return v != nullptr && RValue_GetKind(v) == VALUE_REAL ? static_cast<int32_t>(v->val) : 0;
}

bool StartsWith(const char* text, const char* prefix) { return strncmp(text, prefix, strlen(prefix)) == 0; }

// "KEY": a key constant (its low 8 bits), or a character; mouse-button names and texts beginning
// with white space give no key.
int32_t KeyOf(const char* text) {
  if (text == nullptr || text[0] == 0) return 0;
  if (StartsWith(text, "VK_")) return ConstantValue(text) & 0xFF;
  if (StartsWith(text, "MB_") || text[0] == ' ' || (text[0] >= '\t' && text[0] <= '\r')) return 0;
  return static_cast<unsigned char>(text[0]);
}

int32_t ButtonOf(const char* text) {
  return text != nullptr && StartsWith(text, "MB_") ? ConstantValue(text) : 0;
}

// For a key button: pressed on the step it is touched, held while touched, released on the step
// it is let go; a mouse button does the same on device 0's buttons.
void Drive(const VirtualKey& k, bool now, bool changed) {
  StepInput& s = g_IOStep;
  uint8_t *down, *pressed, *released;
  int i;
  if (k.key > 0 && k.key < IO_KEYS) {
    down = s.keyDown, pressed = s.keyPressed, released = s.keyReleased, i = k.key;
  } else if (k.key == 0 && k.button >= 1 && k.button <= 3) {
    down = s.buttonDown, pressed = s.buttonPressed, released = s.buttonReleased, i = k.button - 1;
  } else {
    return;
  }
  if (now && changed) pressed[i] = 1;
  if (now && !changed) down[i] = 1;
  if (!now && changed) released[i] = 1;
}

}  // namespace

VirtualKey* IO_VirtualKey_Get(int index) {
  return index >= 0 && index < IO_VIRTUAL_KEYS ? &g_Table.keys[index] : nullptr;
}

int IO_VirtualKey_FindFree() {
  for (int i = 0; i < IO_VIRTUAL_KEYS; ++i)
    if ((g_Table.keys[i].used & kUsed) == 0) return i;
  return -1;
}

void IO_VirtualKey_Delete(int index) {
  if (VirtualKey* k = IO_VirtualKey_Get(index)) k->used = 0;
}

void IO_VirtualKey_ClearAll() {
  for (VirtualKey& k : g_Table.keys) k.used = 0;
}

void IO_VirtualKeys_Reset() {
  g_Table = Table{};
  memset(g_HeldBefore, 0, sizeof g_HeldBefore);
  g_Texture.clear();
  IO_Touch_Clear();
}

void IO_ReadIniOptions(IniFile* ini) {
  if (ini == nullptr) return;
  int count = ini->ReadReal("IO_VIRTUAL_BUTTONS", "NUM_BUTTONS", 0);
  const char* texture = ini->ReadString("IO_VIRTUAL_BUTTONS", "TEXTURE", nullptr);
  g_Texture = texture != nullptr ? texture : "";
  // A count below 0 adds nothing; one beyond the free records adds what fits.
  for (int i = 0; i < count; ++i) {
    int slot = IO_VirtualKey_FindFree();
    if (slot < 0) break;
    char section[32];
    snprintf(section, sizeof section, "IO_BUTTON_%d", i);
    VirtualKey& k = g_Table.keys[slot];
    int32_t x = ini->ReadReal(section, "X", 0), y = ini->ReadReal(section, "Y", 0);
    k.w = ini->ReadReal(section, "W", 0);
    k.h = ini->ReadReal(section, "H", 0);
    k.u = ini->ReadReal(section, "U", 0);
    k.v = ini->ReadReal(section, "V", 0);
    k.x1 = x;
    k.y1 = y;
    k.x2 = static_cast<int32_t>(static_cast<int64_t>(x) + k.w);
    k.y2 = static_cast<int32_t>(static_cast<int64_t>(y) + k.h);
    k.key = KeyOf(ini->ReadString(section, "KEY", nullptr));
    k.button = ButtonOf(ini->ReadString(section, "BUTTON", nullptr));
    k.used = kUsed;
  }
}

const char* IO_VirtualKeys_Texture() { return g_Texture.c_str(); }

void IO_Touch_SetContact(int index, int32_t x, int32_t y) {
  if (index < 0 || index >= IO_VIRTUAL_KEYS) return;
  g_Contacts[index] = Contact{kNewContact, x, y, {0, 0}};
}

void IO_Touch_Clear() { memset(g_Contacts, 0, sizeof g_Contacts); }

void IO_VirtualKeys_Test() {
  uint8_t held[IO_VIRTUAL_KEYS / 8] = {};
  float offsetX = 0, offsetY = 0;
  GR_D3D_Get_Letterbox_Offsets(&offsetX, &offsetY);
  float displayW = static_cast<float>(g_WindowWidth) - 2 * offsetX;
  float displayH = static_cast<float>(g_WindowHeight) - 2 * offsetY;
  for (Contact& c : g_Contacts) {
    if ((c.flags & kNewContact) == 0) continue;
    c.flags = 0;
    if (displayW <= 0 || displayH <= 0) continue;
    float gx = (static_cast<float>(c.x) - offsetX) * static_cast<float>(g_GameWidth) / displayW;
    float gy = (static_cast<float>(c.y) - offsetY) * static_cast<float>(g_GameHeight) / displayH;
    for (int i = 0; i < IO_VIRTUAL_KEYS; ++i) {
      const VirtualKey& k = g_Table.keys[i];
      if ((k.used & kUsed) != 0 && gx >= static_cast<float>(k.x1) && gx < static_cast<float>(k.x2) &&
          gy >= static_cast<float>(k.y1) && gy < static_cast<float>(k.y2))
        SetBit(held, i);
    }
  }
  for (int i = 0; i < IO_VIRTUAL_KEYS; ++i) {
    if ((g_Table.keys[i].used & kUsed) == 0) continue;
    bool now = Bit(held, i);
    Drive(g_Table.keys[i], now, now != Bit(g_HeldBefore, i));
  }
  memcpy(g_HeldBefore, held, sizeof held);
}

void IO_VirtualKeys_Draw() {
  bool any = false;
  for (const VirtualKey& k : g_Table.keys) any = any || (k.used & kShown) != 0;
  if (!any || g_D3D.pDevice == nullptr || g_GameWidth <= 0 || g_GameHeight <= 0) return;
  // Over the whole game image, whatever view was drawn last: the picture the window shows,
  // which is stretched over the game size.
  int32_t vx, vy, vw, vh, pictureW, pictureH;
  GR_Get_Viewport(&vx, &vy, &vw, &vh);
  GR_D3D_Get_Picture_Size(&pictureW, &pictureH);
  GR_Set_Viewport(0, 0, pictureW, pictureH);
  GR_Set_View_Projection(0, 0, static_cast<float>(g_GameWidth), static_cast<float>(g_GameHeight), 0);
  float alpha = GR_Draw_GetAlpha();
  GR_Draw_SetAlpha(0.5f);
  for (int i = 0; i < IO_VIRTUAL_KEYS; ++i) {
    const VirtualKey& k = g_Table.keys[i];
    if ((k.used & kShown) == 0) continue;
    uint32_t c = Bit(g_HeldBefore, i) ? 0xFFFFFFu : 0x808080u;
    GR_Draw_Rectangle_Colour(static_cast<float>(k.x1), static_cast<float>(k.y1), static_cast<float>(k.x2 - 1),
                             static_cast<float>(k.y2 - 1), c, c, c, c, false);
  }
  GR_Draw_SetAlpha(alpha);
  GR_Set_Viewport(vx, vy, vw, vh);
}

void IO_VirtualKeys_Save(IBuffer* buffer) {
  if (buffer == nullptr) return;
  SaveWriter w(buffer);
  w.S32(IO_VIRTUAL_KEYS_VERSION);
  w.S32(IO_VIRTUAL_KEYS);
  for (const VirtualKey& k : g_Table.keys) {
    w.S16(static_cast<int16_t>(k.used));
    w.S16(static_cast<int16_t>(k.id));
    for (int32_t v : {k.x1, k.y1, k.x2, k.y2, k.w, k.h, k.u, k.v, k.key, k.button}) w.S32(v);
  }
}

bool IO_VirtualKeys_Load(IBuffer* buffer) {
  if (buffer == nullptr) return false;
  // Everything is read and checked before a record changes.
  if (static_cast<int64_t>(buffer->m_Size) - buffer->m_Cursor < kSavedSize) return false;
  SaveReader r(buffer);
  if (r.S32() != IO_VIRTUAL_KEYS_VERSION || r.S32() != IO_VIRTUAL_KEYS) return false;
  Table read;
  for (VirtualKey& k : read.keys) {
    k.used = static_cast<uint16_t>(r.S16());
    k.id = static_cast<uint16_t>(r.S16());
    for (int32_t* f : {&k.x1, &k.y1, &k.x2, &k.y2, &k.w, &k.h, &k.u, &k.v, &k.key, &k.button}) *f = r.S32();
  }
  if (!r.ok()) return false;
  g_Table = read;
  return true;
}
