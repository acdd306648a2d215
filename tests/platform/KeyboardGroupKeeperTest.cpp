// The group the program switched to is checked once no key is held and locked again when a
// request moved it meanwhile; the user's own switch by key is left alone.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/KeyboardGroupKeeper.h"

namespace hokc {
namespace {

TEST(KeyboardGroupKeeperTest, LocksAgainOnlyWhatARequestMovedBeforeTheKeysWereUp) {
    constexpr int kHeld = 1;
    struct Case {
        std::string Name;
        std::vector<bool> ChangesByKey;  // the changes while a key was held: by key or not
        std::optional<int> LockedWhenSettled;
        std::optional<int> Relock;
    };
    const std::vector<Case> cases = {
        {"a group put back by request", {false}, 0, kHeld},
        {"moved and put back", {false, false}, 1, std::nullopt},
        {"nothing moved it", {}, 1, std::nullopt},
        {"the user's Alt+Shift", {true}, 0, std::nullopt},
        {"a request after the user's Alt+Shift", {true, false}, 2, std::nullopt},
        {"the state could not be read", {false}, std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        KeyboardGroupKeeper keeper;
        EXPECT_EQ(keeper.Settle(0), std::nullopt) << "nothing held yet";
        keeper.Hold(kHeld);
        for (const bool byKey : c.ChangesByKey) {
            keeper.GroupChanged(byKey);
        }
        EXPECT_EQ(keeper.Settle(c.LockedWhenSettled), c.Relock);
        EXPECT_FALSE(keeper.Holding());
        EXPECT_EQ(keeper.Settle(0), std::nullopt) << "settled once";
    }
}

}  // namespace
}  // namespace hokc
