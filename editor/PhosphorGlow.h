#pragma once

#include <juce_graphics/juce_graphics.h>

#include <array>
#include <functional>
#include <vector>

// The display's glow: whatever is lit, drawn into an image of the component's size, blurred with
// the 9 x 9 Gaussian of radius 4 (juce::ImageConvolutionKernel::createGaussianBlur (4.0f), outside
// the image counting as transparent) and laid over the display at 75% opacity.
//
// The display repaints about 30 times a second, and the direct 81-weight convolution of every
// pixel costs around ten milliseconds. The Gaussian is the product of two 1-D ones, and only the
// pixels within four of something lit can come out non-zero, so the blur runs as two 9-tap passes
// over those spans only. The pixels match the direct convolution to within rounding (one step).
// The two images and the working rows are kept between paints so that a paint allocates nothing.
class PhosphorGlow
{
public:
    static constexpr int radius = 4;
    static constexpr int taps = 2 * radius + 1;

    // Draws what drawLit paints, blurred, into g at (0, 0); width and height must be above 0.
    void draw (juce::Graphics& g, int width, int height, const std::function<void (juce::Graphics&)>& drawLit);

    // Writes every pixel of dest (ARGB, source's size) with the blur of source (ARGB).
    void blur (const juce::Image& source, juce::Image& dest);

private:
    static std::array<float, taps> makeWeights();

    const std::array<float, taps> weights = makeWeights();

    juce::Image lit, blurred;

    std::vector<juce::Range<int>> blurColumns;  // per row: columns the horizontal pass wrote
    std::vector<float> horizontal;              // the horizontal pass, 4 floats a pixel
    std::vector<float> paddedRow;               // one source row as floats, with `radius` zeros each side
    std::vector<float> columnSums;              // one output row before rounding
};
