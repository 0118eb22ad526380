// The walks over a room's active list and an object's own instances: they visit exactly what a
// walk along the links visits that reads each next link before the visit, whatever a visit
// does to the lists (instances added before or after, the visited, next or previous one
// unlinked, the visited one moved), and a later walk sees the lists as they are then.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "world/instance.h"
#include "world/instance_walk.h"
#include "world/object.h"
#include "world/room.h"

namespace {

// What a visit of the trigger instance does to the list.
enum class Edit { None, AddAtEnd, AddAtFront, AddRightAfter, UnlinkSelf, UnlinkNext, UnlinkPrevious, MoveSelfToEnd };

struct WalkCase {
  const char* name;
  int trigger;  // id of the instance whose visit edits the list
  Edit edit;
};

// A room's active list of six instances at depths 0..5 (ids 1..6) and the instances it owns.
class ActiveRoom {
 public:
  ActiveRoom() {
    for (int id = 1; id <= 6; ++id) Add(id, static_cast<float>(id - 1));
  }
  ~ActiveRoom() {
    // Instances never made or already unlinked are freed too; unlinking twice is harmless.
    list.Reset();
  }
  CInstance* Add(int id, float depth) {
    owned.push_back(std::make_unique<CInstance>(0.0f, 0.0f, id, -1, false));
    CInstance* inst = owned.back().get();
    inst->i_depth = depth;
    list.Insert(inst);
    return inst;
  }
  CInstance* Find(int id) {
    for (auto& i : owned)
      if (i->i_id == id) return i.get();
    return nullptr;
  }
  // The edit of the trigger's visit (once: the trigger may be met again after a move).
  void Visit(CInstance* inst, const WalkCase& c, std::vector<int>* seen) {
    seen->push_back(inst->i_id);
    if (inst->i_id != c.trigger || done) return;
    done = true;
    switch (c.edit) {
      case Edit::None: break;
      case Edit::AddAtEnd: Add(100, 10); break;
      case Edit::AddAtFront: Add(101, -10); break;
      case Edit::AddRightAfter: Add(102, inst->i_depth + 0.5f); break;
      case Edit::UnlinkSelf: list.Remove(inst); break;
      case Edit::UnlinkNext:
        if (CInstance* n = inst->i_next) list.Remove(n);
        break;
      case Edit::UnlinkPrevious:
        if (CInstance* p = inst->i_prev) list.Remove(p);
        break;
      case Edit::MoveSelfToEnd:
        list.Remove(inst);
        inst->i_depth = 20;
        list.Insert(inst);
        break;
    }
  }
  std::vector<int> Ids() {
    std::vector<int> ids;
    for (CInstance* i = list.first; i != nullptr; i = i->i_next) ids.push_back(i->i_id);
    return ids;
  }

  InstanceActiveList list;
  std::vector<std::unique_ptr<CInstance>> owned;
  bool done = false;
};

const WalkCase kCases[] = {
    {"nothing", 3, Edit::None},
    {"add at end, first", 1, Edit::AddAtEnd},
    {"add at end, last", 6, Edit::AddAtEnd},
    {"add at front", 3, Edit::AddAtFront},
    {"add right after", 3, Edit::AddRightAfter},
    {"add right after the last", 6, Edit::AddRightAfter},
    {"unlink self", 3, Edit::UnlinkSelf},
    {"unlink self, first", 1, Edit::UnlinkSelf},
    {"unlink next", 2, Edit::UnlinkNext},
    {"unlink next, before last", 5, Edit::UnlinkNext},
    {"unlink previous", 4, Edit::UnlinkPrevious},
    {"move self to end", 2, Edit::MoveSelfToEnd},
    {"move last to end", 6, Edit::MoveSelfToEnd},
};

TEST(InstanceWalkTest, ActiveListWalkVisitsWhatALinkWalkVisits) {
  for (const WalkCase& c : kCases) {
    SCOPED_TRACE(c.name);
    // The reference: follow the links, reading the next one before each visit.
    ActiveRoom linked;
    std::vector<int> expected;
    for (CInstance* i = linked.list.first; i != nullptr;) {
      CInstance* next = i->i_next;
      linked.Visit(i, c, &expected);
      i = next;
    }
    ActiveRoom walked;
    std::vector<int> seen;
    ActiveList_Order(walked.list);  // a snapshot made before the walk is used by it
    ActiveList_ForEach<2>(walked.list, [&](CInstance* i) { walked.Visit(i, c, &seen); });
    EXPECT_EQ(seen, expected);
    // A later walk sees the list as it is now, with the array remade.
    std::vector<int> again;
    ActiveList_ForEach<2>(walked.list, [&](CInstance* i) { again.push_back(i->i_id); });
    EXPECT_EQ(again, walked.Ids());
    EXPECT_EQ(again, linked.Ids());
  }
}

TEST(InstanceWalkTest, WalkOfAnEmptyOrResetListVisitsNothing) {
  ActiveRoom room;
  int visits = 0;
  ActiveList_ForEach<8>(room.list, [&](CInstance*) { ++visits; });
  EXPECT_EQ(visits, 6);
  room.list.Reset();
  visits = 0;
  ActiveList_ForEach<8>(room.list, [&](CInstance*) { ++visits; });
  EXPECT_EQ(visits, 0);
  InstanceActiveList empty;
  ActiveList_ForEach<8>(empty, [&](CInstance*) { ++visits; });
  EXPECT_EQ(visits, 0);
}

// An object's own list: instances added at its end and unlinked (their nodes freed) by a visit.
TEST(InstanceWalkTest, ObjectWalkVisitsWhatANodeWalkVisits) {
  enum class ObjectEdit { None, Add, RemoveSelf, RemovePrevious, RemoveFirstOfMany };
  struct Case {
    const char* name;
    int trigger;
    ObjectEdit edit;
  } cases[] = {
      {"nothing", 2, ObjectEdit::None},
      {"add", 2, ObjectEdit::Add},
      {"add at the last", 5, ObjectEdit::Add},
      {"remove self", 3, ObjectEdit::RemoveSelf},
      {"remove self, last", 5, ObjectEdit::RemoveSelf},
      {"remove previous", 4, ObjectEdit::RemovePrevious},
      {"remove the first", 3, ObjectEdit::RemoveFirstOfMany},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Runs the case with the given walk; returns the ids visited and the list afterwards.
    auto run = [&](auto walk, std::vector<int>* after) {
      CObjectQX object(0);
      std::vector<std::unique_ptr<CInstance>> owned;
      auto add = [&](int id) {
        owned.push_back(std::make_unique<CInstance>(0.0f, 0.0f, id, -1, false));
        object.AddInstance(owned.back().get());
        return owned.back().get();
      };
      for (int id = 1; id <= 5; ++id) add(id);
      std::vector<int> seen;
      CInstance* previous = nullptr;
      bool done = false;
      walk(&object, [&](CInstance* inst) {
        seen.push_back(inst->i_id);
        if (inst->i_id == c.trigger && !done) {
          done = true;
          if (c.edit == ObjectEdit::Add) add(100);
          if (c.edit == ObjectEdit::RemoveSelf) object.RemoveInstanceAll(inst);
          if (c.edit == ObjectEdit::RemovePrevious && previous != nullptr) object.RemoveInstanceAll(previous);
          if (c.edit == ObjectEdit::RemoveFirstOfMany) object.RemoveInstanceAll(object.m_Instances.First()->item);
        }
        previous = inst;
      });
      for (InstanceListNode* n = object.m_Instances.First(); n != nullptr; n = n->next) after->push_back(n->item->i_id);
      // Walk again: the snapshot is remade from the list as it is now.
      std::vector<int> again;
      ObjectInstances_ForEach<2>(&object, [&](CInstance* inst) { again.push_back(inst->i_id); });
      EXPECT_EQ(again, *after);
      for (auto& inst : owned) object.RemoveInstanceAll(inst.get());
      return seen;
    };
    std::vector<int> afterLinked, afterWalked;
    std::vector<int> expected = run(
        [](CObjectQX* o, auto visit) {
          for (InstanceListNode* n = o->m_Instances.First(); n != nullptr;) {
            InstanceListNode* next = n->next;
            visit(n->item);
            n = next;
          }
        },
        &afterLinked);
    std::vector<int> seen = run(
        [](CObjectQX* o, auto visit) {
          Object_InstanceOrder(o);
          ObjectInstances_ForEach<2>(o, visit);
        },
        &afterWalked);
    EXPECT_EQ(seen, expected);
    EXPECT_EQ(afterWalked, afterLinked);
  }
}

}  // namespace
