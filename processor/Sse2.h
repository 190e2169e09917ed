#pragma once

// SSE2, where the processor has it (every x86-64 does). The ladder's tanh does its bit
// operations in its vector registers, and the engine runs the two channels of a stereo pair in
// the lanes of one vector where their work is the same; without it both fall back to plain code.
#if defined(__SSE2__) || defined(_M_X64) || defined(_M_AMD64)
    #include <emmintrin.h>
    #define QUORVELL_SSE2 1
#else
    #define QUORVELL_SSE2 0
#endif
