// Every unit of the module includes this: a build whose compiler may
// reassociate, contract or flush would give other bits than the formulas, so
// it must not compile at all.
#pragma once

#include <limits>

#if defined(__FAST_MATH__)
#error \
    "ravodude must not be built with -ffast-math (or any flag that defines __FAST_MATH__): results would no longer be the IEEE doubles of the formulas"
#endif

static_assert(std::numeric_limits<double>::is_iec559, "ravodude needs IEEE 754 binary64 doubles");
