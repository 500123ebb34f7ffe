#include "Knob.h"

Knob::Knob()
{
    setWantsKeyboardFocus (true);
    setMouseClickGrabsKeyboardFocus (false);
}

bool Knob::keyPressed (const juce::KeyPress& key)
{
    if (key.getModifiers().withoutMouseButtons() != juce::ModifierKeys (juce::ModifierKeys::shiftModifier))
        return Slider::keyPressed (key);

    const auto direction = [&key]
    {
        if (key.isKeyCode (juce::KeyPress::upKey) || key.isKeyCode (juce::KeyPress::rightKey))
            return 1;

        if (key.isKeyCode (juce::KeyPress::downKey) || key.isKeyCode (juce::KeyPress::leftKey))
            return -1;

        return 0;
    }();

    if (direction == 0)
        return false;

    // Along the knob's travel, so that a step looks alike anywhere on a skewed range; at least one
    // of the parameter's steps, so that a small range still moves.
    const auto range = getNormalisableRange();
    const auto current = getValue();
    const auto proportion = juce::jlimit (0.0, 1.0, range.convertTo0to1 (current) + direction * largeStep);
    auto target = range.snapToLegalValue (range.convertFrom0to1 (proportion));

    if (std::abs (target - current) < range.interval)
        target = range.snapToLegalValue (current + direction * range.interval);

    setValue (target, juce::sendNotificationSync);
    return true;
}
