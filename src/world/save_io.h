// The typed saved-game writes and bounded reads live with the buffers they use.
#pragma once

#include "script/buffer/save_io.h"
