// The fixture of the dialog forms drawn in the game window over the real OpenGL device: a
// headless window of 256 x 256 and its screen (the game's picture).
#pragma once

#include <gtest/gtest.h>

#include "gfx_fixture.h"

class DialogWindowGL : public GLScreenFixture<256> {};
