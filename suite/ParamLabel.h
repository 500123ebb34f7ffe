#pragma once

#include "Colors.h"
#include "Fonts.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace suite
{
/** A control's caption: read-only, centred, in the caption font and the dimmed text colour. */
class ParamLabel : public juce::Label
{
public:
    explicit ParamLabel (const juce::String& caption)
    {
        setText (caption, juce::dontSendNotification);
        setJustificationType (juce::Justification::centred);
        setColour (juce::Label::textColourId, Colors::textDim);
        setFont (Fonts::getParamLabel());
    }

    ~ParamLabel() override = default;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ParamLabel)
};
} // namespace suite
