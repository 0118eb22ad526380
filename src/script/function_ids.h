// Function ids, as the function table gives them and as a call instruction carries them in
// compiled code: below 100000 a built-in (its registration index), from 100000 a script
// (100000 + its index), from 500000 an extension function (500000 + its id).
#pragma once

#include <cstdint>

inline constexpr int32_t FUNCTION_ID_SCRIPT_BASE = 100000;
inline constexpr int32_t FUNCTION_ID_EXTENSION_BASE = 500000;
