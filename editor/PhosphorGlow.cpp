#include "editor/PhosphorGlow.h"

#include <cmath>
#include <cstring>

namespace
{
constexpr int channels = 4; // premultiplied ARGB, each channel blurred on its own

void clearToTransparent (juce::Image& image)
{
    const juce::Image::BitmapData data (image, juce::Image::BitmapData::writeOnly);
    for (int y = 0; y < data.height; ++y)
        std::memset (data.getLinePointer (y), 0, (size_t) (data.width * data.pixelStride));
}

// Columns of one row that hold anything but transparent black.
juce::Range<int> nonTransparentColumns (const juce::uint8* row, int width)
{
    int first = 0, last = width - 1;
    const auto isClear = [row] (int x)
    {
        juce::uint32 pixel;
        std::memcpy (&pixel, row + x * channels, sizeof (pixel));
        return pixel == 0;
    };

    while (first < width && isClear (first))
        ++first;
    if (first == width)
        return {};
    while (isClear (last))
        --last;
    return { first, last + 1 };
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

void PhosphorGlow::draw (juce::Graphics& g, int width, int height,
                         const std::function<void (juce::Graphics&)>& drawLit)
{
    if (lit.getWidth() != width || lit.getHeight() != height)
    {
        lit = juce::Image (juce::Image::ARGB, width, height, true);
        blurred = juce::Image (juce::Image::ARGB, width, height, true);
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

    g.setOpacity (0.75f);
    g.drawImageAt (blurred, 0, 0);
    g.setOpacity (1.0f);
}

void PhosphorGlow::blur (const juce::Image& source, juce::Image& dest)
{
    jassert (source.getFormat() == juce::Image::ARGB && dest.getFormat() == juce::Image::ARGB);
    jassert (source.getBounds() == dest.getBounds());

    const auto width = source.getWidth();
    const auto height = source.getHeight();
    const auto rowValues = (size_t) (width * channels); // bytes of a row, floats of a working row

    blurColumns.resize ((size_t) height);
    horizontal.resize (rowValues * (size_t) height);
    paddedRow.assign ((size_t) (width + 2 * radius) * channels, 0.0f);
    columnSums.resize (rowValues);

    const juce::Image::BitmapData src (source, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData dst (dest, juce::Image::BitmapData::writeOnly);
    const juce::Range<int> allColumns (0, width);

    // Across: each row with something lit, over the lit columns widened by the radius.
    for (int y = 0; y < height; ++y)
    {
        const auto* row = src.getLinePointer (y);
        const auto litHere = nonTransparentColumns (row, width);

        if (litHere.isEmpty())
        {
            blurColumns[(size_t) y] = {};
            continue;
        }

        // paddedRow holds source column x at x + radius; the columns beyond the lit ones stay 0.
        for (int i = litHere.getStart() * channels; i < litHere.getEnd() * channels; ++i)
            paddedRow[(size_t) (i + radius * channels)] = (float) row[i];

        const auto out = litHere.expanded (radius).getIntersectionWith (allColumns);
        blurColumns[(size_t) y] = out;

        auto* across = horizontal.data() + rowValues * (size_t) y;
        const auto begin = out.getStart() * channels, end = out.getEnd() * channels;
        for (int i = begin; i < end; ++i)
            across[i] = 0.0f;
        for (int k = 0; k < taps; ++k)
        {
            const auto w = weights[(size_t) k];
            const auto* in = paddedRow.data() + k * channels;
            for (int i = begin; i < end; ++i)
                across[i] += w * in[i];
        }

        for (int i = litHere.getStart() * channels; i < litHere.getEnd() * channels; ++i)
            paddedRow[(size_t) (i + radius * channels)] = 0.0f;
    }

    // Down: each output row sums the horizontal results of the nine rows around it.
    for (int y = 0; y < height; ++y)
    {
        auto* out = dst.getLinePointer (y);

        juce::Range<int> reach;
        for (int r = juce::jmax (0, y - radius); r <= juce::jmin (height - 1, y + radius); ++r)
            if (! blurColumns[(size_t) r].isEmpty())
                reach = reach.isEmpty() ? blurColumns[(size_t) r] : reach.getUnionWith (blurColumns[(size_t) r]);

        std::memset (out, 0, rowValues);
        if (reach.isEmpty())
            continue;

        const auto begin = reach.getStart() * channels, end = reach.getEnd() * channels;
        for (int i = begin; i < end; ++i)
            columnSums[(size_t) i] = 0.0f;

        for (int k = 0; k < taps; ++k)
        {
            const auto r = y + k - radius;
            if (r < 0 || r >= height || blurColumns[(size_t) r].isEmpty())
                continue;

            const auto w = weights[(size_t) k];
            const auto* across = horizontal.data() + rowValues * (size_t) r;
            const auto from = blurColumns[(size_t) r].getStart() * channels;
            const auto to = blurColumns[(size_t) r].getEnd() * channels;
            for (int i = from; i < to; ++i)
                columnSums[(size_t) i] += w * across[i];
        }

        // Rounded as the direct convolution rounds.
        for (int i = begin; i < end; ++i)
            out[i] = (juce::uint8) juce::jmin (0xff, juce::roundToInt (columnSums[(size_t) i]));
    }
}
