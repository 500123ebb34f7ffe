#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The program selector: a combo box that also tells when the user chooses the item it already
    shows, which JUCE's box lets pass as no change, so that a program edited since can be loaded
    afresh.
*/
class ProgramSelector final : public juce::ComboBox
{
public:
    ProgramSelector() = default;

    /** Called on the message thread after the user chose the shown item from the list, whether by
        mouse, keyboard or screen reader.
    */
    std::function<void()> onShownItemChosen;

    void showPopup() override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ProgramSelector)
};
