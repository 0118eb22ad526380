// Room slots, caption and the depth-ordered active instance list.
#include "world/room.h"

#include <cstring>

#include "platform/memory_manager.h"
#include "world/instance.h"

CRoom::CRoom() {
  for (RoomBackground*& b : m_Backgrounds) b = new RoomBackground();
  for (RoomView*& v : m_Views) v = new RoomView();
}

CRoom::~CRoom() {
  for (RoomBackground*& b : m_Backgrounds) {
    delete b;
    b = nullptr;
  }
  for (RoomView*& v : m_Views) {
    delete v;
    v = nullptr;
  }
  SetCaption(nullptr);
}

void CRoom::SetCaption(const char* text) {
  if (m_pCaption != nullptr) QX_FREE(m_pCaption);
  m_pCaption = nullptr;
  if (text == nullptr) return;
  size_t length = strlen(text);
  m_pCaption = static_cast<char*>(QX_ALLOC(static_cast<uint32_t>(length + 1), false));
  memcpy(m_pCaption, text, length + 1);
}

void InstanceActiveList::Insert(CInstance* inst) {
  ++count;
  inst->i_fileddepth = inst->i_depth;
  if (first == nullptr) {
    first = last = inst;
    inst->i_next = inst->i_prev = nullptr;
    return;
  }
  // Behind every instance of equal depth: ties keep insertion order.
  for (CInstance* n = first; n != nullptr; n = n->i_next) {
    if (n->i_fileddepth > inst->i_depth) {
      inst->i_next = n;
      inst->i_prev = n->i_prev;
      if (n->i_prev != nullptr) n->i_prev->i_next = inst; else first = inst;
      n->i_prev = inst;
      return;
    }
  }
  inst->i_prev = last;
  inst->i_next = nullptr;
  last->i_next = inst;
  last = inst;
}

void InstanceActiveList::Remove(CInstance* inst) {
  if (inst->i_prev != nullptr) inst->i_prev->i_next = inst->i_next; else if (first == inst) first = inst->i_next;
  if (inst->i_next != nullptr) inst->i_next->i_prev = inst->i_prev; else if (last == inst) last = inst->i_prev;
  inst->i_next = inst->i_prev = nullptr;
  --count;
}
