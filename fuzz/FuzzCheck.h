#pragma once

#include <cstdlib>

// A broken invariant is a finding: stop here so that libFuzzer keeps the input.
inline void Check(bool condition)
{
    if (!condition)
        std::abort();
}
