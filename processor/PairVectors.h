#pragma once

// The engine runs the two channels of a stereo pair in the lanes of one SSE2 vector where their
// work is the same; elsewhere it runs them one after the other.
#if defined(__SSE2__) || defined(_M_X64) || defined(_M_AMD64)
    #include <emmintrin.h>
    #define QUORVELL_PAIR_SSE2 1
#else
    #define QUORVELL_PAIR_SSE2 0
#endif
