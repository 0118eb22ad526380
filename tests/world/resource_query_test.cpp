// The world reads sprites and backgrounds from the graphics tables, or from a query a test
// installs in their place; null puts the tables back.
#include <gtest/gtest.h>

#include "graphics/background.h"
#include "graphics/sprite.h"
#include "world/resource_query.h"
#include "world_fixture.h"

namespace {

class ResourceQueryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Sprite_DeleteAll();
    Background_FreeTextures();
  }
  void TearDown() override {
    World_SetSpriteQuery(nullptr);
    World_SetBackgroundQuery(nullptr);
    Sprite_DeleteAll();
    Background_FreeTextures();
  }
};

TEST_F(ResourceQueryTest, TheGraphicsTablesAnswerUnlessAQueryIsInstalled) {
  int sprite = Sprite_AddEmpty();
  CSprite* s = Sprite_Data(sprite);
  s->m_width = 24;
  s->m_height = 8;
  s->m_xorigin = 3;
  s->m_bboxRight = 23;
  s->m_frameCount = 2;
  SpriteGeometry g;
  ASSERT_TRUE(World_GetSprite(sprite, &g));
  EXPECT_EQ(g.width, 24);
  EXPECT_EQ(g.height, 8);
  EXPECT_EQ(g.xorigin, 3);
  EXPECT_EQ(g.bboxRight, 23);
  EXPECT_EQ(g.imageCount, 2);
  for (int missing : {-1, sprite + 1}) EXPECT_FALSE(World_GetSprite(missing, &g)) << missing;
  Sprite_Delete(sprite);
  EXPECT_FALSE(World_GetSprite(sprite, &g));  // a deleted sprite is gone for the world too
  EXPECT_EQ(g.width, 0);

  World_SetSpriteQuery(TestSprite16);
  ASSERT_TRUE(World_GetSprite(0, &g));
  EXPECT_EQ(g.width, 16);
  World_SetSpriteQuery(nullptr);
  EXPECT_FALSE(World_GetSprite(0, &g));

  int background = Background_AddEmpty();
  int32_t w = -1, h = -1;
  EXPECT_TRUE(World_GetBackgroundSize(background, &w, &h));
  EXPECT_FALSE(World_GetBackgroundSize(background + 1, &w, &h));
  EXPECT_EQ(w, 0);
  World_SetBackgroundQuery([](int, int32_t* width, int32_t* height) {
    *width = 7;
    *height = 9;
    return true;
  });
  EXPECT_TRUE(World_GetBackgroundSize(5, &w, &h));
  EXPECT_EQ(w, 7);
  EXPECT_EQ(h, 9);
}

}  // namespace
