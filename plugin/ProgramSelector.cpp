#include "ProgramSelector.h"

void ProgramSelector::showPopup()
{
    // The box pops up a copy of its menu and selects the chosen item's ID when the menu closes, which
    // is no change for the ID already shown. The menu runs a chosen item's own action as well, after
    // that; so the shown item alone gets one, anew each time the list pops up.
    const auto shownId = getSelectedId();

    for (juce::PopupMenu::MenuItemIterator items (*getRootMenu(), true); items.next();)
    {
        auto& item = items.getItem();
        item.action = nullptr;

        if (shownId != 0 && item.itemID == shownId)
            item.action = [safeThis = SafePointer<ProgramSelector> (this)]
            {
                if (safeThis != nullptr)
                    juce::NullCheckedInvocation::invoke (safeThis->onShownItemChosen);
            };
    }

    ComboBox::showPopup();
}
