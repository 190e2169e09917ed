// After the first block following a preparation, processBlock allocates nothing: not when the
// rate ramps and the sampler lowpasses are designed again, not when "S950" runs its
// reconstruction filters for the first time, not when bits, drive, mix or output move.
//
// Every allocation of this test program goes through the replacements below; they count only on
// the thread that opened a counting window, so the rest of the program is unaffected. JUCE's
// heap blocks call malloc directly, so the C allocator is counted as well as operator new.

#include <gtest/gtest.h>

#include <cstdlib>
#include <new>

#include "processor/QuorvellProcessor.h"
#include "support/ProcessorTestHelpers.h"

using namespace quorvell::test;

#if defined(__SANITIZE_ADDRESS__)
 #define QUORVELL_COUNTS_ALLOCATIONS 0
#elif defined(__has_feature)
 #if __has_feature(address_sanitizer)
  #define QUORVELL_COUNTS_ALLOCATIONS 0
 #endif
#endif
#ifndef QUORVELL_COUNTS_ALLOCATIONS
 #define QUORVELL_COUNTS_ALLOCATIONS 1
#endif

namespace
{
thread_local bool countingWindowOpen = false;
thread_local long allocationsInWindow = 0;

void noteAllocation() noexcept
{
    if (countingWindowOpen)
        ++allocationsInWindow;
}

struct CountingWindow
{
    CountingWindow()
    {
        allocationsInWindow = 0;
        countingWindowOpen = true;
    }
    ~CountingWindow() { countingWindowOpen = false; }
    long count() const { return allocationsInWindow; }
};
} // namespace

#if QUORVELL_COUNTS_ALLOCATIONS
extern "C" void* __libc_malloc (std::size_t);
extern "C" void* __libc_calloc (std::size_t, std::size_t);
extern "C" void* __libc_realloc (void*, std::size_t);
extern "C" void* __libc_memalign (std::size_t, std::size_t);

extern "C" void* malloc (std::size_t size)
{
    noteAllocation();
    return __libc_malloc (size);
}

extern "C" void* calloc (std::size_t count, std::size_t size)
{
    noteAllocation();
    return __libc_calloc (count, size);
}

extern "C" void* realloc (void* p, std::size_t size)
{
    noteAllocation();
    return __libc_realloc (p, size);
}

namespace
{
void* allocateOrThrow (std::size_t size)
{
    noteAllocation();
    if (auto* p = __libc_malloc (size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}

void* allocateAligned (std::size_t size, std::align_val_t alignment)
{
    noteAllocation();
    if (auto* p = __libc_memalign ((std::size_t) alignment, size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}
} // namespace

void* operator new (std::size_t size) { return allocateOrThrow (size); }
void* operator new[] (std::size_t size) { return allocateOrThrow (size); }
void* operator new (std::size_t size, std::align_val_t a) { return allocateAligned (size, a); }
void* operator new[] (std::size_t size, std::align_val_t a) { return allocateAligned (size, a); }
void* operator new (std::size_t size, const std::nothrow_t&) noexcept
{
    noteAllocation();
    return __libc_malloc (size == 0 ? 1 : size);
}
void* operator new[] (std::size_t size, const std::nothrow_t&) noexcept
{
    noteAllocation();
    return __libc_malloc (size == 0 ? 1 : size);
}
void operator delete (void* p) noexcept { std::free (p); }
void operator delete[] (void* p) noexcept { std::free (p); }
void operator delete (void* p, std::size_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::size_t) noexcept { std::free (p); }
void operator delete (void* p, std::align_val_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::align_val_t) noexcept { std::free (p); }
void operator delete (void* p, std::size_t, std::align_val_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::size_t, std::align_val_t) noexcept { std::free (p); }
#endif

TEST (EngineRealtime, NoAllocationAfterTheFirstBlock)
{
#if ! QUORVELL_COUNTS_ALLOCATIONS
    GTEST_SKIP() << "the sanitizer owns the allocator in this build";
#endif

    {
        // The window itself must see what it is meant to see.
        CountingWindow window;
        juce::HeapBlock<float> block (16);
        auto* p = new int (3);
        delete p;
        EXPECT_EQ (window.count(), 2);
    }

    struct Row
    {
        int numChannels;
        double sampleRate;
        int blockSize;
    };

    const Row rows[] = { { 2, 44100.0, 512 }, { 1, 48000.0, 64 }, { 2, 96000.0, 1 } };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.numChannels);
        QuorvellProcessor p;
        ASSERT_TRUE (p.setBusesLayout (layoutFor (row.numChannels)));
        p.prepareToPlay (row.sampleRate, row.blockSize);

        juce::AudioBuffer<float> buffer (row.numChannels, row.blockSize);
        juce::MidiBuffer midi;
        juce::Random random (7);
        const auto fill = [&]
        {
            for (auto ch = 0; ch < row.numChannels; ++ch)
                for (auto i = 0; i < row.blockSize; ++i)
                    buffer.setSample (ch, i, random.nextFloat() * 2.0f - 1.0f);
        };

        fill();
        p.processBlock (buffer, midi);

        // Moves between blocks, as a host or the editor makes them from its own thread.
        const auto move = [&p] (int blockIndex)
        {
            const auto set = [&p] (const char* id, float v) { setRaw (p, id, v); };

            switch (blockIndex % 7)
            {
                case 0: set ("rate", blockIndex % 2 == 0 ? 4000.0f : 40000.0f); break;
                case 1: set ("mode", (float) ((blockIndex / 7) % 2)); break;
                case 2: set ("bits", (float) (4 + blockIndex % 13)); break;
                case 3: set ("drive", (float) (blockIndex % 11)); break;
                case 4: set ("mix", (float) (blockIndex % 3) * 0.5f); break;
                case 5: set ("cutoff", 200.0f + (float) (blockIndex % 5) * 4000.0f); break;
                default: set ("output", (float) (blockIndex % 49 - 24)); break;
            }
        };

        const auto blocks = std::max (200, (int) (row.sampleRate * 0.5) / row.blockSize);
        long allocations = 0;

        for (auto b = 0; b < blocks; ++b)
        {
            if (b % 9 == 0)
                move (b / 9);

            fill();
            CountingWindow window;
            p.processBlock (buffer, midi);
            allocations += window.count();
        }

        EXPECT_EQ (allocations, 0);
    }
}
