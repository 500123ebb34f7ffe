#include "Knob.h"

namespace
{
/** JUCE's own slider handler but for the step: a screen reader increments by the range's interval,
    which JUCE's handler takes from the slider's step.
*/
class KnobAccessibilityHandler final : public juce::AccessibilityHandler
{
public:
    explicit KnobAccessibilityHandler (Knob& knobToWrap)
        : AccessibilityHandler (knobToWrap, juce::AccessibilityRole::slider, {}, Interfaces { std::make_unique<Value> (knobToWrap) })
        , knob (knobToWrap)
    {
    }

    juce::String getHelp() const override { return knob.getTooltip(); }

private:
    class Value final : public juce::AccessibilityValueInterface
    {
    public:
        explicit Value (Knob& knobToWrap)
            : knob (knobToWrap)
        {
        }

        bool isReadOnly() const override { return false; }
        double getCurrentValue() const override { return knob.getValue(); }

        void setValue (double newValue) override
        {
            // One gesture for the host, as a drag is.
            const juce::Slider::ScopedDragNotification drag (knob);
            knob.setValue (newValue, juce::sendNotificationSync);
        }

        juce::String getCurrentValueAsString() const override { return knob.getTextFromValue (knob.getValue()); }
        void setValueAsString (const juce::String& text) override { setValue (knob.getValueFromText (text)); }

        AccessibleValueRange getRange() const override { return { { knob.getMinimum(), knob.getMaximum() }, knob.getAccessibleStep() }; }

    private:
        Knob& knob;
    };

    Knob& knob;
};
} // namespace

Knob::Knob()
{
    setWantsKeyboardFocus (true);
    setMouseClickGrabsKeyboardFocus (false);
}

bool Knob::keyPressed (const juce::KeyPress& key)
{
    const auto modifiers = key.getModifiers().withoutMouseButtons();
    const auto shifted = modifiers == juce::ModifierKeys (juce::ModifierKeys::shiftModifier);

    const auto direction = [&key]
    {
        if (key.isKeyCode (juce::KeyPress::upKey) || key.isKeyCode (juce::KeyPress::rightKey))
            return 1;

        if (key.isKeyCode (juce::KeyPress::downKey) || key.isKeyCode (juce::KeyPress::leftKey))
            return -1;

        return 0;
    }();

    if (direction == 0 || (modifiers.isAnyModifierKeyDown() && ! shifted))
        return Slider::keyPressed (key);

    const auto range = getNormalisableRange();
    const auto current = getValue();

    // JUCE's slider would step by the screen reader's increment, which may be larger than a step.
    if (! shifted)
    {
        setValue (current + direction * range.interval, juce::sendNotificationSync);
        return true;
    }

    // Along the knob's travel, so that a step looks alike anywhere on a skewed range; at least one
    // of the parameter's steps, so that a small range still moves.
    const auto proportion = juce::jlimit (0.0, 1.0, range.convertTo0to1 (current) + direction * largeStep);
    auto target = range.snapToLegalValue (range.convertFrom0to1 (proportion));

    if (std::abs (target - current) < range.interval)
        target = range.snapToLegalValue (current + direction * range.interval);

    setValue (target, juce::sendNotificationSync);
    return true;
}

void Knob::setAccessibleStep (std::function<double (double)> stepAtValue)
{
    accessibleStep = std::move (stepAtValue);
    invalidateAccessibilityHandler();
}

double Knob::getAccessibleStep() const
{
    return accessibleStep != nullptr ? accessibleStep (getValue()) : getInterval();
}

std::unique_ptr<juce::AccessibilityHandler> Knob::createAccessibilityHandler()
{
    if (accessibleStep == nullptr)
        return Slider::createAccessibilityHandler();

    return std::make_unique<KnobAccessibilityHandler> (*this);
}
