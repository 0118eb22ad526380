// Whole-file reads and writes for buffer Save and Load, through the save-area resolvers: reads
// look in the save area first, then in the game directory; writes go to the save area only.
#include "base/files.h"
#include "base/memory_manager.h"
#include "script/buffer/buffer_private.h"

uint8_t* BufferFiles_Read(const char* name, int32_t* size) {
  *size = 0;
  if (name == nullptr || name[0] == 0) return nullptr;
  uint32_t length = 0;
  uint8_t* data = LoadSave_ReadSaveFile(name, &length);
  if (data == nullptr) data = LoadSave_ReadBundleFile(name, &length);
  if (data == nullptr) return nullptr;
  if (length > static_cast<uint32_t>(BUFFER_MAX_SIZE)) {
    QX_FREE(data);
    return nullptr;
  }
  *size = static_cast<int32_t>(length);
  return data;
}

bool BufferFiles_Write(const char* name, const uint8_t* data, int32_t size) {
  if (name == nullptr || name[0] == 0) return false;
  return LoadSave_WriteSaveFile(name, data, size);
}
