#pragma once

#include <cstdint>
#include <cstring>

// Distances between floats in units in the last place, for the checks of the engine's own
// elementary functions against the C library.

// Position of a float on the ordered line of all floats, so that neighbours differ by 1.
inline std::int64_t orderedIndex (float f)
{
    std::int32_t bits;
    std::memcpy (&bits, &f, sizeof bits);
    return bits < 0 ? -(std::int64_t) (bits & 0x7fffffff) : (std::int64_t) bits;
}

inline float floatFromBits (std::uint32_t bits)
{
    float f;
    std::memcpy (&f, &bits, sizeof f);
    return f;
}

// A stretch of positive floats swept by bit pattern; a stride of 1 visits every float.
struct FloatSweep
{
    const char* name;
    float from, to;
    std::uint32_t stride;
};

// Calls visit (x) for every float of the sweep, from `from` to `to` inclusive.
template <typename Visit>
void forEachSweptFloat (const FloatSweep& sweep, Visit&& visit)
{
    std::uint32_t first, last;
    std::memcpy (&first, &sweep.from, sizeof first);
    std::memcpy (&last, &sweep.to, sizeof last);

    for (std::uint64_t bits = first; bits <= last; bits += sweep.stride)
        visit (floatFromBits ((std::uint32_t) bits));
}
