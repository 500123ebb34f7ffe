#pragma once

#include "Colors.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace suite
{
/** The kit's look: rotary sliders become a glowing knob inside a value arc; every other control
    keeps LookAndFeel_V4's drawing.

    The knob depends only on drawRotarySlider's numbers and the palette, never on the slider's state
    or colours, so one instance can serve every slider of every open editor.
*/
class VornikLookAndFeel : public juce::LookAndFeel_V4
{
public:
    VornikLookAndFeel()
    {
        setColour (juce::Slider::textBoxTextColourId, Colors::text);
        setColour (juce::Slider::textBoxOutlineColourId, juce::Colours::transparentBlack);
        setColour (juce::Label::textColourId, Colors::textDim);
    }

    ~VornikLookAndFeel() override = default;

    void drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height, float proportion, float startAngle, float endAngle,
                           juce::Slider&) override
    {
        const auto radius = (float) juce::jmin (width / 2, height / 2) - 10.0f;
        const auto centreX = (float) x + (float) width * 0.5f;
        const auto centreY = (float) y + (float) height * 0.5f;
        const auto valueAngle = startAngle + proportion * (endAngle - startAngle);
        const auto knobRadius = radius * 0.62f;
        const auto pointerLength = knobRadius * 0.7f;

        juce::Path track;
        track.addCentredArc (centreX, centreY, radius, radius, 0.0f, startAngle, endAngle, true);
        g.setColour (Colors::border.darker (0.3f));
        g.strokePath (track, juce::PathStrokeType (4.0f));

        // The value arc is stroked from wide and faint to narrow and bright, which reads as a glow.
        juce::Path valueArc;
        valueArc.addCentredArc (centreX, centreY, radius, radius, 0.0f, startAngle, valueAngle, true);
        const auto strokeValueArc = [&] (juce::Colour colour, float thickness)
        {
            g.setColour (colour);
            g.strokePath (valueArc, juce::PathStrokeType (thickness, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
        };
        strokeValueArc (Colors::accentGlow.withAlpha ((juce::uint8) 0x26), 12.0f);
        strokeValueArc (Colors::accentGlow.withAlpha ((juce::uint8) 0x4C), 8.0f);
        strokeValueArc (Colors::accent.withAlpha ((juce::uint8) 0x99), 5.0f);
        strokeValueArc (Colors::accentBright, 3.5f);

        const juce::Rectangle<float> knob (centreX - knobRadius, centreY - knobRadius, knobRadius * 2.0f, knobRadius * 2.0f);

        g.setColour (juce::Colours::black.withAlpha ((juce::uint8) 0x99));
        g.fillEllipse (knob.translated (2.0f, 3.0f));

        g.setGradientFill (juce::ColourGradient (Colors::panelDark.brighter (0.25f), centreX, centreY - knobRadius,
                                                 Colors::panelDark.darker (0.2f), centreX, centreY + knobRadius, false));
        g.fillEllipse (knob);

        g.setColour (Colors::border.brighter (0.3f));
        g.drawEllipse (knob, 1.5f);

        // The pointer is drawn pointing up from the centre, then turned; the larger copies are its glow.
        juce::Path pointer;
        pointer.addRoundedRectangle (-1.75f, 8.0f - pointerLength, 3.5f, pointerLength * 0.55f, 1.5f, 1.5f, true, true, true, true);
        const auto toValue = juce::AffineTransform::rotation (valueAngle).translated (centreX, centreY);

        g.setColour (Colors::accentGlow.withAlpha ((juce::uint8) 0x80));
        g.fillPath (pointer, toValue.scaled (1.4f, 1.4f, centreX, centreY));
        g.setColour (Colors::accent.withAlpha ((juce::uint8) 0xCC));
        g.fillPath (pointer, toValue.scaled (1.2f, 1.2f, centreX, centreY));
        g.setColour (Colors::accentBright);
        g.fillPath (pointer, toValue);
    }
};

/** The one VornikLookAndFeel that every slider of every open editor shares.

    Reached through holders rather than kept at namespace scope: all holders share one instance, the
    first builds it and the last destroys it. A look-and-feel with static lifetime would be destroyed
    when the host unloads the module, after JUCE's message manager and leak detectors are gone.
    Declare a holder before the components it is attached to, so that they let go of it first.
*/
using SharedVornikLookAndFeel = juce::SharedResourcePointer<VornikLookAndFeel>;
} // namespace suite
