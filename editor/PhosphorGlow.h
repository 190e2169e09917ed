#pragma once

#include <juce_graphics/juce_graphics.h>

#include <array>
#include <functional>
#include <vector>

// The display's glow. Whatever is lit is drawn into an image of the component's size; its blur
// by the 9 x 9 Gaussian of radius 4 (what juce::ImageConvolutionKernel::createGaussianBlur (4.0f)
// makes, outside the image counting as transparent) is laid over the display at 75% opacity.
//
// The display repaints about 30 times a second, and the direct 81-weight convolution of every
// pixel costs around ten milliseconds. The Gaussian is the product of two 1-D ones, and only the
// pixels within four of something lit can come out non-zero, so the blur spreads each lit pixel
// along its row and each result down its column (9 taps each), and only the blocks of columns
// that hold something are drawn. The pixels match the direct convolution to within rounding (one
// step). The images and working rows are kept from one paint to the next.
class PhosphorGlow
{
public:
    static constexpr int radius = 4;
    static constexpr int taps = 2 * radius + 1;

    // Draws what is lit with drawLit into the lit image and blurs it; width and height above 0.
    void render (int width, int height, const std::function<void (juce::Graphics&)>& drawLit);

    // As render, but where the lit image of the last render is kept and what is lit has changed
    // only inside `changed`: only there is it drawn again, and only as far as the blur carries
    // the change is the blurred layer computed again. Falls back to render at another size.
    void renderChanged (int width, int height, const juce::RectangleList<int>& changed,
                        const std::function<void (juce::Graphics&)>& drawLit);

    // The blurred layer at 75% opacity, at (0, 0).
    void drawGlow (juce::Graphics&);

    // Writes every pixel of dest (ARGB, source's size) with the blur of source (ARGB).
    void blur (const juce::Image& source, juce::Image& dest);

private:
    static constexpr int blockWidth = 8; // columns a block; more than the radius, so a lit block
                                         // reaches only its two neighbours
    static constexpr int channels = 4;   // premultiplied ARGB, each channel blurred on its own

    static std::array<float, taps> makeWeights();
    static void drawParts (juce::Graphics&, const juce::Image&, const juce::RectangleList<int>& region);
    void markBlocks (juce::Rectangle<int> area);
    void regionOf (const std::vector<juce::uint8>& blocks, int blockCount, int width, int height,
                   juce::RectangleList<int>& region);

    const std::array<float, taps> weights = makeWeights();

    juce::Image lit, blurred, window;
    juce::RectangleList<int> blurredRegion;
    juce::RectangleList<int> reachedRegion; // that region and the pixel beyond it that a scaled layer's interpolation reaches

    // Per row and block of columns: whether it holds a non-zero blurred pixel (image columns), a
    // horizontal or vertical sum (columns of the working rows).
    std::vector<juce::uint8> blurredBlocks, acrossBlocks, downBlocks;
    std::vector<juce::uint8> imageBlocks; // the whole image's while a window is blurred
    std::vector<float> horizontal, vertical; // the two passes, 4 floats a pixel, kept at 0
    std::vector<juce::Rectangle<int>> openRuns, nextRuns;
};
