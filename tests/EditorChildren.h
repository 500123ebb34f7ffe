#pragma once

#include <PluginEditor.h>

#include <array>
#include <memory>

namespace juce::detail
{
// One step of JUCE's message loop (in its Linux and Windows messaging code). The plug-in's JUCE
// has no modal loops, so MessageManager::runDispatchLoopUntil is not there to call it.
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce::detail

/** Handles every message posted so far, in order, as one turn of the message loop does; false if
    the loop ran dry before that.
*/
inline bool handlePostedMessages()
{
    const auto reached = std::make_shared<bool> (false);
    juce::MessageManager::callAsync ([reached] { *reached = true; });

    while (! *reached)
        if (! juce::detail::dispatchNextMessageOnSystemQueue (true))
            return false;

    return true;
}

/** The editor's children, found by the order in which the editor adds them: the header, the
    display, each strip's eleven controls band by band, the bypass button, the preset caption and
    the preset selector. A child of the wrong type there throws std::bad_cast and fails the test.
*/
struct EditorChildren
{
    struct Strip
    {
        juce::ComboBox& typeBox;
        juce::Slider &freqSlider, &qSlider, &gainSlider;
        suite::ParamLabel &freqLabel, &qLabel, &gainLabel;
        juce::Label &freqValue, &qValue, &gainValue;
        juce::ToggleButton& enableButton;
    };

    static constexpr int controlsPerStrip = 11;
    static constexpr int numChildren = 2 + Parameters::numBands * controlsPerStrip + 3;

    explicit EditorChildren (juce::Component& editor)
        : editorComponent (editor)
        , header (child<suite::PluginHeader> (0))
        , analyzer (child<SpectrumAnalyzer> (1))
        , strips (makeStrips (std::make_index_sequence<Parameters::numBands>()))
        , bypassButton (child<juce::ToggleButton> (numChildren - 3))
        , presetLabel (child<juce::Label> (numChildren - 2))
        , presetBox (child<juce::ComboBox> (numChildren - 1))
    {
    }

    template <typename Type>
    Type& child (int index) const
    {
        auto* component = editorComponent.getChildComponent (index);

        if (component == nullptr)
            throw std::out_of_range ("the editor has no child " + std::to_string (index));

        return dynamic_cast<Type&> (*component);
    }

    Strip& strip (int bandNumber) { return strips[(size_t) bandNumber - 1]; }

    juce::Component& editorComponent;
    suite::PluginHeader& header;
    SpectrumAnalyzer& analyzer;
    std::array<Strip, Parameters::numBands> strips;
    juce::ToggleButton& bypassButton;
    juce::Label& presetLabel;
    juce::ComboBox& presetBox;

private:
    Strip makeStrip (int first) const
    {
        return { child<juce::ComboBox> (first),        child<juce::Slider> (first + 1),       child<juce::Slider> (first + 2),
                 child<juce::Slider> (first + 3),      child<suite::ParamLabel> (first + 4),  child<suite::ParamLabel> (first + 5),
                 child<suite::ParamLabel> (first + 6), child<juce::Label> (first + 7),        child<juce::Label> (first + 8),
                 child<juce::Label> (first + 9),       child<juce::ToggleButton> (first + 10) };
    }

    template <size_t... index>
    std::array<Strip, sizeof...(index)> makeStrips (std::index_sequence<index...>) const
    {
        return { makeStrip (2 + (int) index * controlsPerStrip)... };
    }
};

/** A real editor on a real processor, as a host would open it, with its children at hand. */
struct OpenEditor
{
    TarnovaAudioProcessor processor;
    std::unique_ptr<TarnovaAudioProcessorEditor> editor { static_cast<TarnovaAudioProcessorEditor*> (processor.createEditor()) };
    EditorChildren children { *editor };
};
