#pragma once

#include "Colors.h"
#include "Fonts.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace suite
{
/** The title bar across the top of a plug-in window: title and subtitle on the left, the maker's
    name on the right, over a gradient that darkens downwards. A screen reader reads its texts as one
    heading.
*/
class PluginHeader : public juce::Component
{
public:
    PluginHeader (const juce::String& titleText, const juce::String& subtitleText)
        : title (titleText)
        , subtitle (subtitleText)
    {
        setTitle (title + ", " + subtitle + ", " + brand);
    }

    ~PluginHeader() override = default;

    void paint (juce::Graphics& g) override
    {
        const auto w = getWidth();
        const auto h = getHeight();

        g.setGradientFill (juce::ColourGradient (Colors::panelLight, 0.0f, 0.0f, Colors::panelDark, 0.0f, (float) h, false));
        g.fillAll();

        // Title (28), a gap of 2 and the subtitle (16) form one block, centred vertically; the
        // rightmost 160 pixels stay free for the brand.
        const auto top = (h - 46) / 2;
        const auto textWidth = juce::jmax (0, w - 160);

        g.setColour (Colors::text);
        g.setFont (juce::Font (juce::FontOptions (24.0f, juce::Font::plain).withStyle ("Bold")));
        g.drawText (title, 20, top, textWidth, 28, juce::Justification::topLeft, true);

        g.setColour (Colors::textDim);
        g.setFont (Fonts::getParamLabel());
        g.drawText (subtitle, 20, top + 30, textWidth, 16, juce::Justification::topLeft, true);

        g.setColour (Colors::accent);
        g.setFont (juce::Font (juce::FontOptions (13.0f, juce::Font::plain).withStyle ("Bold")));
        g.drawText (brand, w - 120, 0, 120, h, juce::Justification::centred, true);
    }

    std::unique_ptr<juce::AccessibilityHandler> createAccessibilityHandler() override
    {
        return std::make_unique<juce::AccessibilityHandler> (*this, juce::AccessibilityRole::staticText);
    }

    static constexpr auto brand = "Vornik";

private:
    const juce::String title, subtitle;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PluginHeader)
};
} // namespace suite
