// Event lookup along parent chains, the nesting limit, the current-event globals, the event and
// key names, and the per-event object lists.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "script/code.h"
#include "script/error.h"
#include "script/vm/vm_links.h"
#include "script/text_copy.h"
#include "world/event.h"
#include "world/event_lists.h"
#include "world/instance.h"
#include "world/object.h"
#include "world/room.h"
#include "world/run_state.h"
#include "world_fixture.h"

namespace {

using EventsTest = WorldTest;

// Tests build a small game from numbered objects, events and rooms, then either query the lookup,
// naming and list functions directly or start the game and perform events on the first active
// instance of the room. Event scripts answer through log, and the tests compare that output as
// Lines(). Events belong to the object that defines them; descendants reach them through parent
// links, so the links must be right before lookups or list building. The event lists and collision
// pairs are read only after Object_BuildEventLists has run on the finished objects.
std::string Name(int i) {
  char name[16];
  snprintf(name, sizeof name, "o%d", i);
  return name;
}

// Copies the list into a vector so that it can be compared as a whole; a count of 0 gives an empty
// vector.
std::vector<int> ListOf(int type, int sub) {
  const EventObjectList& l = Object_EventList(type, sub);
  return std::vector<int>(l.objects, l.objects + l.count);
}

TEST_F(EventsTest, LookupClimbsTheParentChain) {
  AddObject(0, "P");
  AddObject(1, "Q", 0);
  AddObject(2, "R", 1);
  AddEvent(0, 3, 0, "log(1);");
  // A value that is no object index, so the 0 checked below must have been written by the lookup.
  int defining = -5;
  CEvent* e = Event_FindInHierarchy(2, 3, 0, &defining);
  // The very same event object is returned: inheritance finds the ancestor's event and does not
  // copy it to the child.
  EXPECT_EQ(e, Object_Data(0)->GetEvent(3, 0));
  EXPECT_EQ(defining, 0);
  EXPECT_TRUE(Object_Data(2)->HasEventRecursive(3, 0));
  EXPECT_FALSE(Object_Data(2)->HasEventRecursive(3, 1));
  EXPECT_EQ(Object_Data(2)->GetEvent(3, 0), nullptr);  // no inheritance
  EXPECT_TRUE(Object_Data(2)->IsDecendentOf(0));
  EXPECT_FALSE(Object_Data(0)->IsDecendentOf(2));
}

// For type 4 the sub-event is the index of the other object. K has an event for M (1) only, so a
// collision with N (2) is found by going from N to its parent M.
TEST_F(EventsTest, CollisionLookupTriesTheOtherObjectsAncestors) {
  AddObject(0, "K");
  AddObject(1, "M");
  AddObject(2, "N", 1);
  AddObject(3, "L", 0);  // a child of K: inherits K's events
  AddEvent(0, 4, 1, "log(1);");
  int defining = -1;
  EXPECT_NE(Event_FindInHierarchy(0, 4, 2, &defining), nullptr);
  EXPECT_EQ(defining, 0);
  // Both chains are climbed at once here: L goes up to K for the event, and N goes up to M for the
  // sub-event.
  EXPECT_NE(Event_FindInHierarchy(3, 4, 2, &defining), nullptr);
  EXPECT_EQ(defining, 0);
  // The lookup is one-sided: K's event for M does not answer when M asks about K.
  EXPECT_EQ(Event_FindInHierarchy(1, 4, 0, &defining), nullptr);
}

TEST_F(EventsTest, NestingStopsAtThirtyTwoWithTheRecursionMessage) {
  AddObject(0, "A");
  // user(0) performs event 7, 10 again, so the event calls itself without end and only the nesting
  // limit stops it.
  AddEvent(0, 7, 10, "log(nesting()); user(0);");
  AddRoom(0, "r", false, {{0, 0, 0}});
  SetOrder({0});
  Start();
  CInstance* inst = g_RunState.room->m_Active.first;
  PerformEvent(inst, inst, 0, 7, 10);
  // Every level is left again, the refused one included; a depth that stayed above 0 would shorten
  // the limit for later events.
  EXPECT_EQ(Event_NestingDepth(), 0);
  ASSERT_EQ(Lines().size(), 32u);  // the 33rd is not run
  EXPECT_EQ(Lines().back(), "32");
  EXPECT_NE(std::string(Error_LastText()).find(
                "PerformEvent recursion depth failure - check for infinite loops, check objects for parenting"),
            std::string::npos);
  // The failure also asks the run loop to stop, through the room change value.
  EXPECT_EQ(g_RunState.roomChange, ROOM_CHANGE_ABORT);
}

// The instance is of object 1, but both events are defined in its parent 0, so event_object is 0
// in each line. After user(1) returns, the outer event sees its own 3 and 0 again.
TEST_F(EventsTest, CurrentEventGlobalsNameTheDefiningObjectAndAreRestored) {
  AddObject(0, "P");
  AddObject(1, "C", 0);
  AddEvent(0, 7, 11, "log(\"inner\", event_object, event_type, event_number);");
  AddEvent(0, 3, 0, "log(\"outer\", event_object, event_type, event_number); user(1); log(\"after\", event_type, event_number);");
  AddRoom(0, "r", false, {{1, 0, 0}});
  SetOrder({0});
  Start();
  // Three distinct values that neither event produces, so the checks at the end show a real
  // restore and not a leftover of the events.
  event_object = 77;
  event_type = 66;
  event_number = 55;
  CInstance* inst = g_RunState.room->m_Active.first;
  PerformInstanceEvent(inst, inst, 3, 0);
  EXPECT_EQ(Lines(), (std::vector<std::string>{"outer 0 3 0", "inner 0 7 11", "after 3 0"}));
  EXPECT_EQ(event_object, 77);
  EXPECT_EQ(event_type, 66);
  EXPECT_EQ(event_number, 55);
}

TEST_F(EventsTest, EventAndKeyNames) {
  AddObject(0, "wall");
  struct Case {
    int type, sub;
    const char* name;
    const char* shortName;
  };
  // The meaning of the sub-event depends on the type. For type 4 it is an object index, so 0 gives
  // "wall" and the absent 9 gives "<undefined>". For type 7, user events count from 10, so 12 is
  // User Defined 2; for types 5, 9 and 10 it is a key code.
  const Case cases[] = {
      {0, 0, "Create Event", "Create"},
      {1, 0, "Destroy Event", "Destroy"},
      {2, 3, "Alarm Event for alarm 3", "Alarm 3"},
      {3, 1, " Step Event1", "BeginStep"},
      {3, 2, " Step Event2", "EndStep"},
      {4, 0, " Step Eventwall", "wall"},
      {4, 9, " Step Event<undefined>", "<undefined>"},
      {5, 65, "Keyboard Event for A-key Key", "A-key"},
      {9, 112, "Key Press Event for F1 Key", "press F1"},
      {10, 96, "Key Release Event for Keypad-0 Key", "release Keypad-0"},
      {6, 53, "Mouse Event for Glob Left Pressed", "Glob Left Pressed"},
      {6, 12, "Mouse Event for <unknown>", "<unknown>"},
      {7, 12, "Other Event: User Defined 2", "User Defined 2"},
      {7, 44, "Other Event: Outside View 4", "Outside View 4"},
      {7, 62, "Async Event: HTTP", "HTTP"},
      {8, 0, "Draw Event", "Draw"},
      {11, 0, "<Unknown Event>", "<Unknown Event>"},
  };
  for (const Case& c : cases) {
    // The results are turned into strings so that the text is compared and not the pointers.
    EXPECT_EQ(std::string(EventName(c.type, c.sub)), c.name) << c.type << "," << c.sub;
    EXPECT_EQ(std::string(EventShortName(c.type, c.sub)), c.shortName) << c.type << "," << c.sub;
  }
  // Codes 0 and 1 stand for no key and any key. Digits and letters use their character codes (48
  // is 0, 90 is Z), and the keypad digits follow from 96, so 105 is Keypad-9.
  const std::pair<int, const char*> keys[] = {{0, "<no key>"}, {1, "<any key>"}, {13, "<Enter>"},
                                              {48, "0-key"}, {90, "Z-key"}, {105, "Keypad-9"},
                                              {123, "F12"}, {111, "Keypad /"}, {200, "<unknown>"}};
  for (const auto& k : keys) EXPECT_EQ(std::string(KeyName(k.first)), k.second) << k.first;
}

TEST_F(EventsTest, EventListsHoldObjectsWithOwnAndInheritedEvents) {
  AddObject(0, "zero");
  // The parent index 2 is given before object 2 exists. The child also comes before its parent in
  // the table, yet must still be listed through inheritance.
  AddObject(1, "child", 2);
  AddObject(2, "parent");
  AddObject(3, "gone");
  AddEvent(2, 3, 0, "log(1);");
  AddEvent(3, 3, 0, "log(1);");
  AddEvent(2, 9, 128, "log(1);");
  AddEvent(2, 5, 200, "log(1);");
  AddEvent(2, 10, 255, "log(1);");
  // Deleted before the lists are built, so object 3 must be missing from the list for 3, 0
  // although it had its own event.
  Object_Delete(3);
  Object_BuildEventLists();
  EXPECT_EQ(ListOf(3, 0), (std::vector<int>{1, 2}));
  EXPECT_EQ(ListOf(9, 128), (std::vector<int>{1, 2}));
  // Key codes above 128 are dispatched too, so their lists are built.
  EXPECT_EQ(ListOf(5, 200), (std::vector<int>{1, 2}));
  EXPECT_EQ(ListOf(10, 255), (std::vector<int>{1, 2}));
  EXPECT_TRUE(ListOf(4, 0).empty());
}

// The events of 1 and 3 name each other but give one pair, smaller index first. Object 2 collides
// with itself, and its child 4 inherits that, which adds 2 with 4 and 4 with 4.
TEST_F(EventsTest, CollisionPairsAreListedOnce) {
  for (int i = 0; i < 5; ++i) AddObject(i, Name(i).c_str());
  // The index is written directly and not through Object_SetParent, so Object_LinkParents has to
  // follow before the lists are built.
  Object_Data(4)->m_ParentIndex = 2;
  Object_LinkParents();
  AddEvent(3, 4, 1, "log(1);");
  AddEvent(1, 4, 3, "log(1);");
  AddEvent(2, 4, 2, "log(1);");  // with itself; its child 4 inherits it
  Object_BuildEventLists();
  std::vector<std::pair<int, int>> pairs;
  for (int i = 0; i < Object_CollisionPairCount(); ++i)
    pairs.emplace_back(Object_CollisionPairs()[i].first, Object_CollisionPairs()[i].second);
  EXPECT_EQ(pairs, (std::vector<std::pair<int, int>>{{1, 3}, {2, 2}, {2, 4}, {4, 4}}));
}

// The chain is 2 to 1 to 0, so putting 0 under 2 would close a loop that every climb would follow
// forever. A refused change must leave the old parent index, here -1.
TEST_F(EventsTest, ParentCyclesFromScriptsAreRefused) {
  AddObject(0, "a");
  AddObject(1, "b", 0);
  AddObject(2, "c", 1);
  EXPECT_FALSE(Object_SetParent(0, 2));
  EXPECT_FALSE(Object_SetParent(0, 0));
  EXPECT_EQ(Object_Data(0)->m_ParentIndex, -1);
  // Moving 2 from 1 to 0 only shortens the chain, so it is allowed, and both the parent index and
  // the pointer must follow.
  EXPECT_TRUE(Object_SetParent(2, 0));
  EXPECT_EQ(Object_Data(2)->m_pParent, Object_Data(0));
  // A parent that does not exist is refused as well.
  EXPECT_FALSE(Object_SetParent(0, 9));
}

// An ancestor's recursive list also holds the instances of its descendants. Changing the parent
// while the room is live must therefore take the instance out of the old ancestor's list and enter
// it in the new one's.
TEST_F(EventsTest, ParentChangeMovesInstancesBetweenAncestorLists) {
  AddObject(0, "old");
  AddObject(1, "new");
  AddObject(2, "kid", 0);
  AddRoom(0, "r", false, {{2, 0, 0}});
  SetOrder({0});
  Start();
  CInstance* inst = g_RunState.room->m_Active.first;
  EXPECT_TRUE(Object_Data(0)->m_InstancesRecursive.Contains(inst));
  // The checks below make sense only if the change was accepted, so a refusal ends the test here.
  ASSERT_TRUE(Object_SetParent(2, 1));
  EXPECT_FALSE(Object_Data(0)->m_InstancesRecursive.Contains(inst));
  EXPECT_TRUE(Object_Data(1)->m_InstancesRecursive.Contains(inst));
}

TEST_F(EventsTest, ObjectTableNamesAndAdditions) {
  for (int i = 0; i < 10; ++i) AddObject(i, Name(i).c_str());
  // New objects take the next index after the ten made above, and that index becomes part of the
  // default name.
  EXPECT_EQ(Object_Add(), 10);
  EXPECT_STREQ(Object_Name(10), "__newobject10");
  EXPECT_EQ(Object_Add(), 11);
  Object_Data(11)->SetNameOwned(Text_Copy("taken"));  // the object frees it (sanitizer build)
  EXPECT_EQ(Object_Find("taken"), 11);
  EXPECT_EQ(Object_Find("o3"), 3);
  // Names are matched with regard to case.
  EXPECT_EQ(Object_Find("O3"), -1);
  EXPECT_TRUE(Object_Delete(3));
  // Deleting leaves a gap: the count stays 12 for indices 0 to 11, so it is no count of living
  // objects, and a loop over it has to ask Object_Exists.
  EXPECT_EQ(Object_Count(), 12);
  EXPECT_FALSE(Object_Exists(3));
  EXPECT_STREQ(Object_Name(3), "<undefined>");
}

TEST_F(EventsTest, FindSearchesTheTableBucketByBucket) {
  // Index 512 sits in bucket 0 (before 1's bucket) and 513 in bucket 1 (before 2's): a name
  // shared by 1 and 512 is found at 512, one shared by 2 and 513 at 513.
  for (int i = 0; i < 514; ++i) AddObject(i, Name(i).c_str());
  Object_Data(1)->SetName("twin");
  Object_Data(512)->SetName("twin");
  Object_Data(2)->SetName("pair");
  Object_Data(513)->SetName("pair");
  // A search in plain index order would answer 1 here and 2 for the next name.
  EXPECT_EQ(Object_Find("twin"), 512);
  EXPECT_EQ(Object_Find("pair"), 513);
  EXPECT_EQ(Object_Find("o300"), 300);
}

TEST_F(EventsTest, ChangeObjectResetsImageIndexOnlyPastTheNewSpritesImages) {
  AddObject(0, "a");
  AddObject(1, "b");
  // A bare local instance, in no room, so the test itself must undo what ChangeObject leaves
  // behind.
  CInstance inst(0, 0, 1, 0, false);
  inst.i_imageindex = 2.9f;
  inst.ChangeObject(1);  // no sprite: no images, index reset
  EXPECT_EQ(inst.i_imageindex, 0);
  EXPECT_EQ(inst.i_objindex, 1);
  EXPECT_EQ(inst.i_previousobject, Object_Data(0));
  // The queues hold pointers, and inst ends with this function; an entry left in them would point
  // to a dead instance.
  PointerArray_Clear(&g_ObjectChanged);
  PointerArray_Clear(&g_DepthChanged);
  inst.i_previousobject = nullptr;
}

}  // namespace

namespace {

// Deleting an object does not delete its instances. They stay in the room with a null i_object and
// leave the lists of the ancestors, so code that walks a room's instances can meet one without an
// object.
TEST_F(EventsTest, DeletingAnObjectLeavesItsInstancesWithoutOne) {
  AddObject(0, "base");
  AddObject(1, "doomed", 0);
  AddRoom(0, "r", false, {{1, 0, 0}});
  SetOrder({0});
  Start();
  CInstance* inst = g_RunState.room->m_Active.first;
  ASSERT_TRUE(Object_Delete(1));
  EXPECT_EQ(inst->i_object, nullptr);
  EXPECT_FALSE(Object_Data(0)->m_InstancesRecursive.Contains(inst));
  g_RunState.room->DeleteInstance(inst);  // clean-up touches no freed object (sanitizer build)
}

}  // namespace

namespace {

// A built-in variable's setter that refuses a value reports at the line of the store, wherever
// the store stands: behind nested blocks, stepped in place, through an object's name. The
// failed store's own report follows at the same line.
TEST_F(EventsTest, ASettersReportNamesTheLineOfTheStore) {
  // Lines count from 1 and the source line is quoted with its indentation. In the second case the
  // subtraction brings the speed below 0, so the same check refuses it as refuses a plain 0.
  struct Case {
    const char* code;
    const char* where;
  } cases[] = {
      {"a = 1;\nif (a == 1) {\n  if (a == 1) {\n    room_speed = 0;\n  }\n}\n",
       " at Object.A.User_Defined_0.0 (line 4) -     room_speed = 0;\n"},
      {"a = 1;\nif (a == 1)\n  room_speed -= 2000000;\n",
       " at Object.A.User_Defined_1.0 (line 3) -   room_speed -= 2000000;\n"},
      {"a = 1;\nA.room_speed = 0;\n", " at Object.A.User_Defined_2.0 (line 2) - A.room_speed = 0;\n"},
  };
  // The store's fatal report is shown, but does not end the process here.
  static std::string setterReport, storeReport;
  // The links are global and are put back at the end. The loop uses only EXPECT checks, because an
  // ASSERT would return before that restore.
  const VMLinks saved = g_VMLinks;
  g_VMLinks.fatalError = [](const char* message) {
    // Error_Show_Runtime replaces the last error text, so the setter's report has to be saved
    // before the call and the store's own after it.
    setterReport = Error_LastText();
    Error_Show_Runtime(message, true);
    storeReport = Error_LastText();
  };
  AddObject(0, "A");
  for (int i = 0; i < 3; ++i) AddEvent(0, 7, 10 + i, cases[i].code);
  AddRoom(0, "r", false, {{0, 0, 0}});
  SetOrder({0});
  Start();
  CInstance* inst = g_RunState.room->m_Active.first;
  for (int i = 0; i < 3; ++i) {
    // Emptied for each case, so that a report which never came cannot be covered by the one
    // before.
    setterReport.clear();
    storeReport.clear();
    PerformEvent(inst, inst, 0, 7, 10 + i);
    EXPECT_NE(setterReport.find("\nERROR in\n"), std::string::npos) << setterReport;
    EXPECT_NE(setterReport.find("\n\n\nTrying to set the room speed to a value <= 0.\n" + std::string(cases[i].where)),
              std::string::npos)
        << setterReport;
    EXPECT_NE(storeReport.find("Pop :: Execution Error - Variable set failed room_speed - read only variable?\n" +
                               std::string(cases[i].where)),
              std::string::npos)
        << storeReport;
    // The fatal report ended the game; the next case runs as if it went on.
    g_ErrorAborting = false;
    g_RunState.roomChange = ROOM_CHANGE_NONE;
  }
  g_VMLinks = saved;
}

// On the tree interpreter (-oldexec) no line is known while a setter reports; the failed
// assignment then reports as a code error, at its line, and the game goes on.
TEST_F(EventsTest, OnTheTreeInterpreterTheFailedAssignmentNamesItsLine) {
  // The destructor switches the VM back on however the test ends. The object is made before any
  // event is added, so the whole set-up and run use the tree interpreter.
  struct TreeInterpreter {
    TreeInterpreter() { g_fUseVM = false; }
    ~TreeInterpreter() { g_fUseVM = true; }
  } oldexec;
  AddObject(0, "A");
  AddEvent(0, 7, 10, "a = 1;\nif (a == 1) {\n  if (a == 1) {\n    room_speed = 0;\n  }\n}\n");
  AddRoom(0, "r", false, {{0, 0, 0}});
  SetOrder({0});
  Start();
  CInstance* inst = g_RunState.room->m_Active.first;
  PerformEvent(inst, inst, 0, 7, 10);
  const std::string last = Error_LastText();
  EXPECT_NE(last.find("\nERROR in\n"), std::string::npos) << last;
  // Position 5 is where room_speed begins, after the four blanks of indentation.
  EXPECT_NE(last.find("\n\n\nError in code at line 4:\n       room_speed = 0;\n\nat position 5: Cannot assign to the "
                      "variable\n"),
            std::string::npos)
      << last;
  // Unlike the fatal report on the VM, this error leaves no room change pending.
  EXPECT_EQ(g_RunState.roomChange, ROOM_CHANGE_NONE);
}

}  // namespace
