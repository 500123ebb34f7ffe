#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** A band's rotary control that the keyboard can turn once it has the focus: the arrow keys move it
    by its parameter's step, as JUCE's sliders do, and with Shift by a larger step.

    A click leaves the keyboard focus where it was, so the host keeps its shortcuts while the mouse
    works the knob; the focus comes by the Tab key or a screen reader.
*/
class Knob final : public juce::Slider
{
public:
    Knob();

    bool keyPressed (const juce::KeyPress&) override;

    /** The Shift step, as a share of the knob's travel: 1 dB on the gain knobs. */
    static constexpr double largeStep = 1.0 / 48.0;

    /** Makes a screen reader's increment and decrement move the knob by the given amount at its
        current value instead of by its parameter's step; the keys keep their steps.
    */
    void setAccessibleStep (std::function<double (double value)> stepAtValue);

    /** What a screen reader's increment moves the knob by now. */
    double getAccessibleStep() const;

    std::unique_ptr<juce::AccessibilityHandler> createAccessibilityHandler() override;

private:
    std::function<double (double)> accessibleStep;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Knob)
};
