/*
 * Keeps a group's buttons in the order they were added. The down button is found by scanning them,
 * and no button is ever removed.
 */
#include "ui/SpeedButtonGroup.h"

#include "ui/SpeedButton.h"

namespace hokc {

SpeedButton* SpeedButtonGroup::DownButton() const {
    for (SpeedButton* button : m_buttons) {
        if (button->IsDownState())
            return button;
    }
    return nullptr;
}

void SpeedButtonGroup::ReleaseOthers(const SpeedButton* keep) {
    for (SpeedButton* button : m_buttons) {
        if (button != keep)
            button->ReleaseForGroup();
    }
}

}  // namespace hokc
