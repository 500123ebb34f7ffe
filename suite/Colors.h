#pragma once

#include <juce_graphics/juce_graphics.h>

/** The kit's dark palette. Shades (darker, brighter, translucent) are made where they are drawn.

    Each entry is a namespace-scope const, so every source file holds its own copy with internal linkage.
*/
namespace suite::Colors
{
const juce::Colour background { 0xFF0A0A0A };
const juce::Colour panelDark { 0xFF151515 };
const juce::Colour panelLight { 0xFF1A1A1A };
const juce::Colour border { 0xFF2A2A2A };
const juce::Colour text { 0xFFE8E8E8 };
const juce::Colour textDim { 0xFF909090 };
const juce::Colour accent { 0xFF4A9EFF };
const juce::Colour accentBright { 0xFF7AB8FF };
const juce::Colour accentGlow { 0xFF2080FF };
const juce::Colour meterGreen { 0xFF00FF88 };
const juce::Colour meterYellow { 0xFFFFCC00 };
const juce::Colour meterRed { 0xFFFF3344 };
const juce::Colour waveform { 0xFF4A9EFF };
} // namespace suite::Colors
