#include "editor/PhosphorGlow.h"

#include "editor/DevicePixels.h"

#include <cmath>
#include <cstring>

namespace
{
void clearToTransparent (juce::Image& image)
{
    const juce::Image::BitmapData data (image, juce::Image::BitmapData::writeOnly);
    for (int y = 0; y < data.height; ++y)
        std::memset (data.getLinePointer (y), 0, (size_t) (data.width * data.pixelStride));
}

// The four channels of one pixel as one value, so that each tap is one vector multiply-add.
#if defined(__GNUC__) || defined(__clang__)
using Float4 = float __attribute__ ((vector_size (16)));
#else
struct Float4
{
    float v[4];
    Float4 operator* (float w) const { return { { v[0] * w, v[1] * w, v[2] * w, v[3] * w } }; }
    Float4& operator+= (const Float4& o) { for (int c = 0; c < 4; ++c) v[c] += o.v[c]; return *this; }
};
inline Float4 operator* (float w, const Float4& x) { return x * w; }
#endif

inline Float4 load4 (const float* p)
{
    Float4 x;
    std::memcpy (&x, p, sizeof (x));
    return x;
}

inline void store4 (float* p, const Float4& x) { std::memcpy (p, &x, sizeof (x)); }

bool isTransparentBlack (const juce::uint8* pixel)
{
    juce::uint32 value;
    std::memcpy (&value, pixel, sizeof (value));
    return value == 0;
}
} // namespace

std::array<float, PhosphorGlow::taps> PhosphorGlow::makeWeights()
{
    // The square kernel's weights are exp (-(dx^2 + dy^2) / (2 r^2)) scaled to sum to 1, which is
    // the product of these 1-D weights, each set scaled to sum to 1.
    std::array<double, taps> raw {};
    double sum = 0.0;
    for (int i = 0; i < taps; ++i)
    {
        const auto d = (double) (i - radius);
        raw[(size_t) i] = std::exp (-d * d / (2.0 * radius * radius));
        sum += raw[(size_t) i];
    }

    std::array<float, taps> result {};
    for (int i = 0; i < taps; ++i)
        result[(size_t) i] = (float) (raw[(size_t) i] / sum);
    return result;
}

//==============================================================================
void PhosphorGlow::render (int width, int height, const std::function<void (juce::Graphics&)>& drawLit)
{
    if (lit.getWidth() != width || lit.getHeight() != height)
    {
        lit = juce::Image (juce::Image::ARGB, width, height, true, juce::SoftwareImageType());
        blurred = juce::Image (juce::Image::ARGB, width, height, true, juce::SoftwareImageType());
    }
    else
    {
        clearToTransparent (lit);
    }

    {
        juce::Graphics litGraphics (lit);
        drawLit (litGraphics);
    }

    blur (lit, blurred);

    const auto blockCount = (width + blockWidth - 1) / blockWidth;
    regionOf (blurredBlocks, blockCount, width, height, blurredRegion);
}

void PhosphorGlow::renderChanged (int width, int height, const juce::RectangleList<int>& changed,
                                  const std::function<void (juce::Graphics&)>& drawLit)
{
    if (lit.getWidth() != width || lit.getHeight() != height || blurredBlocks.empty())
    {
        render (width, height, drawLit);
        return;
    }

    juce::RectangleList<int> redrawn (changed);
    redrawn.clipTo (lit.getBounds());
    if (redrawn.isEmpty())
        return;

    // Drawing under a clip gives the same pixels inside it as drawing everything. One rectangle
    // at a time: JUCE clips each shape to a single rectangle quickly, to a list slowly.
    for (const auto& area : redrawn)
    {
        lit.clear (area);
        juce::Graphics litGraphics (lit);
        litGraphics.reduceClipRegion (area);
        drawLit (litGraphics);
    }

    // A blurred pixel depends on the lit pixels up to `radius` away, so each changed area's blur
    // reaches `radius` further; computing that from a window another `radius` wider is exact
    // inside it (outside the image counts as transparent either way).
    const auto blockCount = (width + blockWidth - 1) / blockWidth;
    for (const auto& area : redrawn)
    {
        const auto reach = area.expanded (radius).getIntersection (lit.getBounds());
        const auto source = reach.expanded (radius).getIntersection (lit.getBounds());

        if (window.getWidth() != source.getWidth() || window.getHeight() != source.getHeight())
            window = juce::Image (juce::Image::ARGB, source.getWidth(), source.getHeight(), false, juce::SoftwareImageType());
        blurredBlocks.swap (imageBlocks); // blur writes the window's blocks
        blur (lit.getClippedImage (source), window);
        blurredBlocks.swap (imageBlocks);

        const auto inWindow = reach - source.getPosition();
        const juce::Image::BitmapData from (window, inWindow.getX(), inWindow.getY(), inWindow.getWidth(), inWindow.getHeight());
        const juce::Image::BitmapData to (blurred, reach.getX(), reach.getY(), reach.getWidth(), reach.getHeight(),
                                          juce::Image::BitmapData::writeOnly);
        for (int y = 0; y < reach.getHeight(); ++y)
            std::memcpy (to.getLinePointer (y), from.getLinePointer (y), (size_t) (reach.getWidth() * channels));

        markBlocks (reach);
    }

    regionOf (blurredBlocks, blockCount, width, height, blurredRegion);
}

void PhosphorGlow::markBlocks (juce::Rectangle<int> area)
{
    // Whole blocks are looked at again, since a block may reach past the area.
    const auto width = blurred.getWidth();
    const auto blockCount = (width + blockWidth - 1) / blockWidth;
    const juce::Image::BitmapData data (blurred, juce::Image::BitmapData::readOnly);
    for (int y = area.getY(); y < area.getBottom(); ++y)
    {
        const auto* row = data.getLinePointer (y);
        for (int b = area.getX() / blockWidth; b <= (area.getRight() - 1) / blockWidth; ++b)
        {
            juce::uint32 anyBits = 0;
            for (int x = b * blockWidth; x < juce::jmin (width, (b + 1) * blockWidth); ++x)
            {
                juce::uint32 bits;
                std::memcpy (&bits, row + x * channels, sizeof (bits));
                anyBits |= bits;
            }
            blurredBlocks[(size_t) (y * blockCount + b)] = anyBits != 0 ? 1 : 0;
        }
    }
}

void PhosphorGlow::drawGlow (juce::Graphics& g)
{
    g.setOpacity (0.75f);

    // Outside its region the blurred layer is transparent and leaves the display as it is. When
    // the layer is scaled, its interpolation reaches one pixel past the region. Under a clip, the
    // renderer starts rows where the clip does, which gives every pixel its exact source position
    // only at a power-of-two scale, and pulls the layer's right side onto the clip's, which lies
    // where the layer is transparent; at other scales the layer goes whole.
    const auto device = DevicePixels::of (g);
    if (device && device->scale == 1.0f)
    {
        drawParts (g, blurred, blurredRegion);
    }
    else if (device && device->scalesImagesExactly())
    {
        const juce::Graphics::ScopedSaveState saved (g);
        reachedRegion.clear();
        for (const auto& part : blurredRegion)
            reachedRegion.add (part.expanded (1));
        if (g.reduceClipRegion (reachedRegion))
            g.drawImageAt (blurred, 0, 0);
    }
    else
    {
        g.drawImageAt (blurred, 0, 0);
    }

    g.setOpacity (1.0f);
}

void PhosphorGlow::drawParts (juce::Graphics& g, const juce::Image& image, const juce::RectangleList<int>& region)
{
    // Piece by piece rather than through a clip region, which JUCE's renderer handles slowly.
    for (const auto& part : region)
        g.drawImageAt (image.getClippedImage (part), part.getX(), part.getY());
}

//==============================================================================
void PhosphorGlow::blur (const juce::Image& source, juce::Image& dest)
{
    jassert (source.getFormat() == juce::Image::ARGB && dest.getFormat() == juce::Image::ARGB);
    jassert (source.getBounds() == dest.getBounds());

    // Each lit pixel is spread along its row, then each non-zero result down its column, so the
    // work follows the few lit pixels rather than the whole image; blocks of columns with nothing
    // in them are skipped whole. Working rows carry a margin of `radius` pixels on either side
    // (and the vertical pass `radius` rows above and below) for results that fall outside the
    // image; those are dropped, as the direct convolution drops source pixels outside the image.
    const auto width = source.getWidth();
    const auto height = source.getHeight();
    const auto blockCount = (width + blockWidth - 1) / blockWidth;
    const auto paddedHeight = height + 2 * radius;
    const auto paddedBlocks = (width + 2 * radius + blockWidth - 1) / blockWidth;
    const auto rowValues = (size_t) (paddedBlocks * blockWidth * channels);

    blurredBlocks.assign ((size_t) (blockCount * height), 0);
    acrossBlocks.assign ((size_t) (paddedBlocks * height), 0);
    downBlocks.assign ((size_t) (paddedBlocks * paddedHeight), 0);
    // Every pass leaves the working rows at 0, so rows kept from a larger image serve as they are.
    if (horizontal.size() < rowValues * (size_t) height)
        horizontal.assign (rowValues * (size_t) height, 0.0f);
    if (vertical.size() < rowValues * (size_t) paddedHeight)
        vertical.assign (rowValues * (size_t) paddedHeight, 0.0f);

    // Local copies, so that the compiler knows the stores below cannot change them.
    float w[taps];
    std::copy (weights.begin(), weights.end(), w);

    const juce::Image::BitmapData src (source, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData dst (dest, juce::Image::BitmapData::writeOnly);

    // Across. Source column x lands on padded columns x to x + 2 radius.
    for (int y = 0; y < height; ++y)
    {
        const auto* row = src.getLinePointer (y);
        auto* across = horizontal.data() + rowValues * (size_t) y;

        for (int b = 0; b < blockCount; ++b)
        {
            const auto first = b * blockWidth, end = juce::jmin (width, first + blockWidth);
            juce::uint32 anyBits = 0;
            for (int x = first; x < end; ++x)
            {
                juce::uint32 bits;
                std::memcpy (&bits, row + x * channels, sizeof (bits));
                anyBits |= bits;
            }
            if (anyBits == 0)
                continue;

            for (int pb = first / blockWidth; pb <= (end - 1 + 2 * radius) / blockWidth; ++pb)
                acrossBlocks[(size_t) (y * paddedBlocks + pb)] = 1;

            for (int x = first; x < end; ++x)
            {
                const auto* pixel = row + x * channels;
                if (isTransparentBlack (pixel))
                    continue;

                const Float4 value { (float) pixel[0], (float) pixel[1], (float) pixel[2], (float) pixel[3] };
                for (int k = 0; k < taps; ++k)
                {
                    auto* out = across + (x + k) * channels;
                    auto sum = load4 (out);
                    sum += w[k] * value;
                    store4 (out, sum);
                }
            }
        }
    }

    // Down. Row y lands on padded rows y to y + 2 radius; the horizontal rows are cleared behind.
    for (int y = 0; y < height; ++y)
    {
        auto* across = horizontal.data() + rowValues * (size_t) y;
        for (int pb = 0; pb < paddedBlocks; ++pb)
        {
            if (acrossBlocks[(size_t) (y * paddedBlocks + pb)] == 0)
                continue;

            for (int k = 0; k < taps; ++k)
                downBlocks[(size_t) ((y + k) * paddedBlocks + pb)] = 1;

            for (int x = pb * blockWidth; x < (pb + 1) * blockWidth; ++x)
            {
                auto* stored = across + x * channels;
                if (stored[0] == 0.0f && stored[1] == 0.0f && stored[2] == 0.0f && stored[3] == 0.0f)
                    continue;

                const auto value = load4 (stored);
                store4 (stored, Float4 {});
                for (int k = 0; k < taps; ++k)
                {
                    auto* out = vertical.data() + rowValues * (size_t) (y + k) + (size_t) (x * channels);
                    auto sum = load4 (out);
                    sum += w[k] * value;
                    store4 (out, sum);
                }
            }
        }
    }

    // Out: padded row y + radius is image row y, padded column x + radius image column x. The
    // sums are rounded as the direct convolution rounds them, and the working rows cleared.
    for (int padded = 0; padded < paddedHeight; ++padded)
    {
        const auto y = padded - radius;
        const auto inImage = y >= 0 && y < height;
        auto* out = inImage ? dst.getLinePointer (y) : nullptr;
        if (inImage)
            std::memset (out, 0, (size_t) (width * channels));

        auto* sums = vertical.data() + rowValues * (size_t) padded;
        for (int pb = 0; pb < paddedBlocks; ++pb)
        {
            if (downBlocks[(size_t) (padded * paddedBlocks + pb)] == 0)
                continue;

            for (int px = pb * blockWidth; inImage && px < (pb + 1) * blockWidth; ++px)
            {
                const auto x = px - radius;
                const auto* sum = sums + px * channels;
                if (x < 0 || x >= width || (sum[0] == 0.0f && sum[1] == 0.0f && sum[2] == 0.0f && sum[3] == 0.0f))
                    continue;

                bool any = false;
                for (int c = 0; c < channels; ++c)
                {
                    const auto v = (juce::uint8) juce::jmin (0xff, juce::roundToInt (sum[c]));
                    out[x * channels + c] = v;
                    any = any || v != 0;
                }
                if (any)
                    blurredBlocks[(size_t) (y * blockCount + x / blockWidth)] = 1;
            }

            std::fill (sums + pb * blockWidth * channels, sums + (pb + 1) * blockWidth * channels, 0.0f);
        }
    }
}

void PhosphorGlow::regionOf (const std::vector<juce::uint8>& blocks, int blockCount, int width, int height,
                             juce::RectangleList<int>& region)
{
    // Runs of set blocks; a run with the same columns as one in the row above extends it.
    region.clear();
    openRuns.clear();
    for (int y = 0; y <= height; ++y)
    {
        nextRuns.clear();
        for (int b = 0; y < height && b < blockCount;)
        {
            if (blocks[(size_t) (y * blockCount + b)] == 0)
            {
                ++b;
                continue;
            }
            auto end = b;
            while (end < blockCount && blocks[(size_t) (y * blockCount + end)] != 0)
                ++end;

            juce::Rectangle<int> run (b * blockWidth, y, juce::jmin (width, end * blockWidth) - b * blockWidth, 1);
            for (auto& above : openRuns)
                if (! above.isEmpty() && above.getX() == run.getX() && above.getWidth() == run.getWidth())
                {
                    run = above.withBottom (y + 1);
                    above = {}; // continued, not finished
                    break;
                }
            nextRuns.push_back (run);
            b = end;
        }

        for (const auto& finished : openRuns)
            if (! finished.isEmpty())
                region.addWithoutMerging (finished);
        openRuns.swap (nextRuns);
    }
}
