#pragma once

#include "editor/MP.h"
#include "editor/VFDDisplay.h"

// The display painted as designed, with the glow convolved directly by juce::ImageConvolutionKernel
// (81 weights a pixel, two fresh images every paint) and every scope dot filled on its own. Every
// other step is the display's own, so comparing this paint with VFDDisplay::paint checks the fast
// glow and the shared dot fills, and timing the two shows what they save. Header-only so that any benchmark or test can paint the reference.
struct LiteralDisplayPaint
{
    static void paint (VFDDisplay& display, juce::Graphics& g)
    {
        display.paintGlassLayers (g);
        display.layOut();

        display.drawDigitsPass (g, false, MP::phosphorGhost);
        display.drawMeterPass (g, false);

        const auto width = display.getWidth(), height = display.getHeight();
        if (width > 0 && height > 0)
        {
            juce::Image glowImage (juce::Image::ARGB, width, height, true);
            {
                juce::Graphics glowGraphics (glowImage);
                display.drawBright (glowGraphics, VFDDisplay::Dots::oneFillEach);
            }

            juce::Image blurred (juce::Image::ARGB, width, height, true);
            juce::ImageConvolutionKernel kernel (9);
            kernel.createGaussianBlur (4.0f);
            kernel.applyToImage (blurred, glowImage, glowImage.getBounds());

            g.setOpacity (0.75f);
            g.drawImageAt (blurred, 0, 0);
            g.setOpacity (1.0f);
        }

        display.drawBright (g, VFDDisplay::Dots::oneFillEach);
        display.paintEdge (g);
    }
};
