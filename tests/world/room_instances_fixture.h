// A test fixture with a room of bare instances: objects 0 .. n-1 without events, the room made
// current, the script links installed and the built-in variable table filled. The instances,
// objects and run state are freed after each test.
#pragma once

#include <gtest/gtest.h>

#include "world/room.h"

class CInstance;

class RoomInstancesTest : public ::testing::Test {
 protected:
  void SetUpRoom(int objects);
  void TearDown() override;
  // An instance of an object, entered in the instance table and the room's active list.
  CInstance* Make(int id, int object);

  CRoom room;
};
