#pragma once

#include <juce_graphics/juce_graphics.h>

/** The kit's three text sizes, all in the default typeface. Each call builds a new font. */
namespace suite::Fonts
{
/** Captions, the header's subtitle and small labels. */
inline juce::Font getParamLabel()
{
    return juce::Font (juce::FontOptions (12.0f, juce::Font::plain));
}

/** Value read-outs; bold by style name, so the typeface's own bold face is used. */
inline juce::Font getParamValue()
{
    return juce::Font (juce::FontOptions (13.0f, juce::Font::plain).withStyle ("Bold"));
}

/** Scale labels of graphs. */
inline juce::Font getMeter()
{
    return juce::Font (juce::FontOptions (10.0f, juce::Font::plain));
}
} // namespace suite::Fonts
