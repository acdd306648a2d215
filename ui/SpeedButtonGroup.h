#pragma once

#include <vector>

namespace hokc {

class SpeedButton;

// The buttons of one exclusive group: at most one is down. Whether all may be up is one setting
// of the whole group.
class SpeedButtonGroup final {
public:
    explicit SpeedButtonGroup(bool allowAllUp) : m_allowAllUp(allowAllUp) {}
    SpeedButtonGroup(const SpeedButtonGroup&) = delete;
    SpeedButtonGroup& operator=(const SpeedButtonGroup&) = delete;

    bool AllowAllUp() const { return m_allowAllUp; }
    void SetAllowAllUp(bool allow) { m_allowAllUp = allow; }

    void Add(SpeedButton* button) { m_buttons.push_back(button); }
    // The button that is down, or none.
    SpeedButton* DownButton() const;
    // Releases every button but the given one; called when that one goes down.
    void ReleaseOthers(const SpeedButton* keep);

private:
    std::vector<SpeedButton*> m_buttons;
    bool m_allowAllUp;
};

}  // namespace hokc
