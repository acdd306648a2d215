/*
 * Keeps the group the program locked until Settle, which hands it back only when the locked group
 * has moved away from it.
 */
#include "KeyboardGroupKeeper.h"

#include <utility>

namespace hokc {

void KeyboardGroupKeeper::GroupChanged(bool byKey) {
    if (byKey) {
        m_group.reset();
    }
}

std::optional<int> KeyboardGroupKeeper::Settle(std::optional<int> lockedGroup) {
    const std::optional<int> held = std::exchange(m_group, std::nullopt);
    if (!held || !lockedGroup || *lockedGroup == *held) {
        return std::nullopt;
    }
    return held;
}

}  // namespace hokc
