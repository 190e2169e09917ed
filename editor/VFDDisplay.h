#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "editor/DevicePixels.h"
#include "editor/PhosphorGlow.h"

#include <optional>

// The phosphor readout: rate and bits as seven-segment digits, a twelve-bar input meter and a
// staircase scope of the held samples. Unlit segments and bars stay faintly visible (the ghost
// pass); everything lit is drawn once blurred as a glow and once sharp on top. The editor copies
// its values into the public fields every timer tick; the display takes no mouse input.
class VFDDisplay : public juce::Component
{
public:
    VFDDisplay();
    ~VFDDisplay() override;

    void paint (juce::Graphics&) override;

    // Written by the editor.
    float rateHz = 26040.0f;
    float inputLevelDb = -120.0f;
    int bits = 12;
    float scopePoints[128] = {};
    int scopePointCount = 64;
    juce::Typeface::Ptr monoTypeface;
    juce::Typeface::Ptr monoBoldTypeface;

    // Layout, set by paint from the glass area before anything is drawn on it.
    juce::Rectangle<float> inner;
    float rateX = 0.0f, rateY = 0.0f;
    float rateCellW = 30.0f, rateCellH = 46.0f, rateSeg = 7.0f, rateGap = 8.0f;
    float bitsY = 0.0f, bitsX = 0.0f;
    float bitsCellW = 24.0f, bitsCellH = 36.0f, bitsSeg = 6.0f, bitsGap = 7.0f;
    float meterX = 0.0f, meterY = 0.0f, meterW = 0.0f, meterH = 0.0f;
    float scopeX = 0.0f, scopeY = 0.0f, scopeW = 0.0f, scopeH = 0.0f;
    float meterLabelY = 0.0f, scopeLabelY = 0.0f;

    // The passes read the layout fields, so only paint calls them.
    void drawDigitsPass (juce::Graphics&, bool lit, juce::Colour colour);
    void drawMeterPass (juce::Graphics&, bool lit);
    // How the scope's dots reach the renderer: each with its own fill, or several that share no
    // pixel in one fill, which puts down the same pixels at a fraction of the cost.
    enum class Dots { oneFillEach, sharedFills };
    void drawBright (juce::Graphics&, Dots = Dots::sharedFills);

    // The display's monospaced font; the default monospaced font when the typeface is missing.
    juce::Font mono (float size, bool bold) const;

    static void drawSegString (juce::Graphics&, const juce::String& text, float x, float y,
                               float cellW, float cellH, float seg, float gap, bool lit);
    static void segLine (juce::Graphics&, float x1, float y1, float x2, float y2, float thickness);

private:
    // The reference paint with the direct 81-weight convolution shares every step but the glow.
    friend struct LiteralDisplayPaint;
    friend struct VFDDisplayTestAccess;

    juce::Rectangle<float> glassArea() const;
    void paintGlassLayers (juce::Graphics&);
    void layOut();
    void paintEdge (juce::Graphics&);
    juce::String rateText() const;
    juce::String bitsText() const;
    int litBarCount() const;

    // What the display shows, as far as its pixels go: the readouts' texts and fonts, the lit
    // bars and the scope, at a size.
    struct Look
    {
        juce::Rectangle<int> bounds;
        juce::String rate, bits;
        juce::Typeface::Ptr regular, bold;
        int litBars = -1;
        int scopeCount = -1;
        float scope[128] = {};

        bool operator== (const Look&) const;
    };
    Look currentLook() const;

    // Every layer drawn in turn, straight through g.
    void paintLayers (juce::Graphics&);
    // Brings the glow up to what the look shows; then the ghost pass, the glow and the sharp pass.
    void updateGlow (const Look&);
    void paintReadouts (juce::Graphics&);

    // Through a context where a picture at the device's scale stands in for drawing: the
    // display as it was last drawn, drawn again only when what it shows has changed.
    bool cornersShowOnlyGlass() const;
    void paintFromPicture (juce::Graphics&, const DevicePixels&);
    void drawPicture (const DevicePixels&, const Look&);

    void drawReadoutsInto (const DevicePixels&, juce::Rectangle<int> picturePart);
    void redrawMovingParts (const DevicePixels&);
    void keepOpaque (const DevicePixels&, juce::Rectangle<int> part);

    // Whether two looks differ at most in the meter and the scope, the only parts that move
    // while audio plays.
    static bool showSameText (const Look&, const Look&);
    juce::Rectangle<int> meterArea() const;
    juce::Rectangle<int> scopeArea() const;
    // Where what is lit differs between two looks, or false when a value that moves the legends
    // or digits differs (then everything may have).
    bool litChangedOnlyIn (const Look& before, const Look& now, juce::RectangleList<int>& changed) const;

    PhosphorGlow glow;
    Look litDrawnFrom; // what the glow's lit image was last drawn from

    // The scope's dots, sorted into fills of dots that share no pixel; members so that the arrays
    // are not allocated again every paint.
    struct DotLayer
    {
        juce::Rectangle<int> pixels;
        int layer;
    };
    juce::Array<DotLayer> dotLayers;
    juce::Array<juce::Path> dotFills;
    juce::Image glassCache; // the glass inside the rim's corners, which depends only on the size
    juce::Image picture;    // device pixels, the finished display inside the rim's corners at pictureArea
    juce::Image pictureView; // that area of it
    juce::Rectangle<int> pictureArea;
    // The picture's pixels in the device's format and with full alpha, copied to it row by row:
    // inside the rim's corners, where they are copied, the display is opaque but for the faint
    // right edge of its rim.
    juce::Image opaquePicture;
    Look pictureLook;       // what the picture shows
    juce::Image stillPicture; // the opaque picture as last drawn whole, from which all but the moving parts are taken
    Look stillLook;           // what it shows
    std::optional<DevicePixels> pictureScale; // the scale and format of the glass and the pictures

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VFDDisplay)
};
