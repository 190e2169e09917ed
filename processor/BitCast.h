#pragma once

#include <cstring>

// The bits of a value read as another type of the same size (std::bit_cast before C++20).
template <typename To, typename From>
inline To bitCast (From from) noexcept
{
    static_assert (sizeof (To) == sizeof (From));
    To to;
    std::memcpy (&to, &from, sizeof to);
    return to;
}
