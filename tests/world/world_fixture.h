// A small world for tests: objects with events written as script source, rooms placed in the
// room table, and a few test built-ins: log(...) appends a line to the log, make(obj, x, y)
// creates an instance in the current room with its create event, change(obj) changes the
// calling instance's object, destroy() marks it with its destroy event, goto_room(r),
// end_game(), restart_game() and user(n) (performs user event n on self).
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

class CInstance;
class CObjectQX;
class CRoom;
struct SpriteGeometry;

// A sprite query that knows one sprite, index 0: one 16 x 16 image with its origin at the top
// left (install with World_SetSpriteQuery, remove with null).
bool TestSprite16(int index, SpriteGeometry* out);

struct PlacedInstance {
  int object;
  int x, y;
  const char* creationCode = nullptr;
};

class WorldTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Object `index` named `name` (parent -1 for none; flags bit 0 solid, bit 2 persistent).
  CObjectQX* AddObject(int index, const char* name, int parent = -1, unsigned flags = 2, int depth = 0,
                       int sprite = -1);
  // An event of an object from source text, compiled now (fails the test on a compile error).
  void AddEvent(int object, int type, int sub, const std::string& code);
  // Room definition `index`; instances get ids from the instance counter.
  CRoom* AddRoom(int index, const char* name, bool persistent, const std::vector<PlacedInstance>& instances,
                 const char* creationCode = nullptr);
  void SetOrder(const std::vector<int>& order);
  // Builds the event lists and starts the game in the first room of the order.
  void Start();
  // Runs whole frames (with their room changes) until the game stops or n frames ran.
  void Frames(int n);

  static std::string& Log();
  std::vector<std::string> Lines() const;
};
