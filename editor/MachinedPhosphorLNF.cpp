#include "editor/MachinedPhosphorLNF.h"

#include "editor/MP.h"

MachinedPhosphorLNF::MachinedPhosphorLNF()
{
    // Only a slider with a text box would show these; the panel's knobs have none.
    setColour (juce::Slider::textBoxTextColourId, MP::label);
    setColour (juce::Slider::textBoxOutlineColourId, juce::Colours::transparentBlack);
}

MachinedPhosphorLNF::~MachinedPhosphorLNF() = default;

namespace
{
// The point at angle theta (radians clockwise from twelve o'clock) and radius r around the centre.
juce::Point<float> pointOnRay (juce::Point<float> centre, float theta, float r)
{
    return { centre.x + r * std::sin (theta), centre.y - r * std::cos (theta) };
}

juce::Rectangle<float> circleSquare (juce::Point<float> centre, float radius)
{
    return { centre.x - radius, centre.y - radius, 2.0f * radius, 2.0f * radius };
}

// What makes the rate dial look bigger and finer than an ordinary knob.
struct KnobKind
{
    float knobRadiusOfR;
    int knurlLines;
    float pointerGlowThickness;
    float pointerCoreThickness;
};

constexpr KnobKind ordinaryKnob { 0.72f, 40, 6.0f, 2.6f };
constexpr KnobKind dataDial { 0.76f, 72, 7.0f, 3.2f };
} // namespace

void MachinedPhosphorLNF::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPos,
                                            float rotaryStartAngle, float rotaryEndAngle, juce::Slider& slider)
{
    // The rate dial carries "dataDial"; a slider without the property reads void, i.e. false.
    const auto& kind = static_cast<bool> (slider.getProperties()["dataDial"]) ? dataDial : ordinaryKnob;

    // Area: the bounds less a 2-pixel margin, never negative, so tiny bounds give radius 0.
    const juce::Rectangle<float> area ((float) x + 2.0f, (float) y + 2.0f,
                                       (float) juce::jmax (0, width - 4), (float) juce::jmax (0, height - 4));
    const auto centre = area.getCentre();
    const float R = 0.5f * juce::jmin (area.getWidth(), area.getHeight());
    const float sweep = rotaryEndAngle - rotaryStartAngle;

    // Scale ticks: eleven, with the ends and the middle longer and brighter.
    for (int i = 0; i <= 10; ++i)
    {
        const float theta = rotaryStartAngle + ((float) i / 10.0f) * sweep;
        const bool major = (i % 5) == 0;
        g.setColour (major ? MP::label : MP::labelDim);
        g.drawLine (juce::Line<float> (pointOnRay (centre, theta, 0.86f * R),
                                       pointOnRay (centre, theta, major ? R : 0.95f * R)),
                    major ? 1.8f : 1.2f);
    }

    const float k = kind.knobRadiusOfR * R;
    const auto body = circleSquare (centre, k);

    // Drop shadow, cast straight down by the panel light.
    g.setColour (juce::Colours::black.withAlpha ((juce::uint8) 0x59));
    g.fillEllipse (circleSquare (centre.translated (0.0f, 3.0f), k));

    // Knurled rim: alternating light and dark grooves, the first one pointing straight down.
    for (int i = 0; i < kind.knurlLines; ++i)
    {
        const float phi = (float) i * juce::MathConstants<float>::twoPi / (float) kind.knurlLines;
        const float s = std::sin (phi), c = std::cos (phi);
        g.setColour (((i % 2) != 0 ? MP::knobLite : MP::knobEdge).withAlpha ((juce::uint8) 0xb2));
        g.drawLine (juce::Line<float> (centre.x + 0.93f * k * s, centre.y + 0.93f * k * c,
                                       centre.x + k * s, centre.y + k * c),
                    1.0f);
    }

    // Body, lit from the upper left.
    {
        juce::ColourGradient bodyFill (MP::knobLite, centre.x - 0.45f * k, centre.y - 0.5f * k,
                                       MP::knobEdge, centre.x + 0.6f * k, centre.y + 0.9f * k, true);
        bodyFill.addColour (0.6, juce::Colour (0xff3a3d43));
        g.setGradientFill (bodyFill);
        g.fillEllipse (body);
    }

    // Specular highlight over the lit side of the body.
    {
        const float hx = centre.x - 0.38f * k, hy = centre.y - 0.46f * k;
        g.setGradientFill (juce::ColourGradient (juce::Colours::white.withAlpha ((juce::uint8) 0x29), hx, hy,
                                                 juce::Colours::transparentBlack, hx + 0.75f * k, hy + 0.75f * k,
                                                 true));
        g.fillEllipse (body);
    }

    // Collar and the bright inner edge just inside it.
    g.setColour (MP::knobCollar);
    g.drawEllipse (body, 1.6f);
    g.setColour (MP::knobLite.withAlpha ((juce::uint8) 0x73));
    g.drawEllipse (body.reduced (1.5f), 0.7f);

    // Dark cap, shaded top to bottom, with a thin shadow line round it.
    {
        const float capR = 0.42f * k;
        const auto cap = circleSquare (centre, capR);
        g.setGradientFill (juce::ColourGradient (MP::knobEdge, centre.x, centre.y - capR,
                                                 MP::knobCap, centre.x, centre.y + capR, false));
        g.fillEllipse (cap);
        g.setColour (juce::Colours::black.withAlpha ((juce::uint8) 0x66));
        g.drawEllipse (cap, 0.8f);
    }

    // Pointer: a phosphor glow under a bright core, then the tip dot. Only these move with the value.
    const float alpha = rotaryStartAngle + sliderPos * sweep;
    const auto p0 = pointOnRay (centre, alpha, 0.3f * k);
    const auto p1 = pointOnRay (centre, alpha, 0.94f * k);
    g.setColour (MP::phosphor.withAlpha ((juce::uint8) 0x38));
    g.drawLine (juce::Line<float> (p0, p1), kind.pointerGlowThickness);
    g.setColour (MP::phosphor);
    g.drawLine (juce::Line<float> (p0, p1), kind.pointerCoreThickness);

    g.setColour (MP::phosphorHi);
    g.fillEllipse (p1.x - 2.4f, p1.y - 2.4f, 4.8f, 4.8f);
}
