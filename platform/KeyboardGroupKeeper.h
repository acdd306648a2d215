#pragma once

#include <optional>

namespace hokc {

// Makes the program's switch of the keyboard group hold against a program that sends keys the
// way xdotool does: it reads the group, locks the one its key needs, sends the key and locks
// what it read. When the key it sends is the one that made the program switch (Enter on the
// About box), its read may come before the switch and its restore after it, undoing the switch.
// So the switch settles only once no key is held: then the group is read back and locked again
// if a request moved it meanwhile. A change made with a key (the user's own Alt+Shift) is the
// user's and ends the hold, and so does a keymap loaded by another program, whose groups may be
// others.
class KeyboardGroupKeeper final {
public:
    // The program has locked `group`.
    void Hold(int group) { m_group = group; }
    // The locked group changed, with a key or by a request.
    void GroupChanged(bool byKey);
    // No key is held any more and `lockedGroup` is locked: the group to lock again, if any. Ends
    // the hold.
    std::optional<int> Settle(std::optional<int> lockedGroup);
    void Release() { m_group.reset(); }
    bool Holding() const { return m_group.has_value(); }

private:
    std::optional<int> m_group;
};

}  // namespace hokc
