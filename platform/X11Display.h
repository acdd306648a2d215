#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace hokc {

// The keyboard configuration as the rules names give it (what setxkbmap sets).
struct KeyboardNames {
    std::string Rules;
    std::string Model;
    std::string Layout;  // one per group, comma-separated: "us,ru"
    std::string Variant;
    std::string Options;

    friend bool operator==(const KeyboardNames&, const KeyboardNames&) = default;
};

// The names with a Russian group added behind the configured ones (with the plain variant) and,
// unless the options already name a group switch, Alt+Shift to switch groups, the switch most
// like Windows' own: without one, a desktop that had only a Latin group could not get back to it.
KeyboardNames WithRussianGroup(const KeyboardNames& names);

// A connection of our own to an X server and the few desktop changes the program makes through
// it. Free of Qt so that the dock watchdog can use it too. Errors from the server (a window that
// has gone) are ignored on this connection.
class X11Display final {
public:
    using WindowId = unsigned long;

    // An empty name means $DISPLAY.
    explicit X11Display(const std::string& name);
    ~X11Display();
    X11Display(const X11Display&) = delete;
    X11Display& operator=(const X11Display&) = delete;

    bool IsOpen() const { return m_display != nullptr; }
    // The name to reach the same server from another process.
    std::string Name() const;
    // The name of an Xlib Display* opened elsewhere (Qt's).
    static std::string NameOf(void* display);

    // Mapped windows of type _NET_WM_WINDOW_TYPE_DOCK: top-level ones and those one level below
    // (a reparenting window manager's frames).
    std::vector<WindowId> MappedDocks() const;
    void Unmap(const std::vector<WindowId>& windows) const;
    // Maps those of `windows` that still exist and are still docks.
    void MapDocks(const std::vector<WindowId>& windows) const;

    // Locks the keyboard group whose layout (as configured, e.g. "us,ru") is `layout`; false and
    // nothing changed when no group has it.
    bool LockGroupOfLayout(std::string_view layout) const;
    // The configured layouts, one per group.
    std::vector<std::string> Layouts() const;
    // The names the keymap was made from; nothing when the server does not tell them.
    std::optional<KeyboardNames> ReadKeyboardNames() const;
    // Makes the keymap these names give (through the rules in the XKB data) the server's and
    // records the names; false and nothing changed when that cannot be done.
    bool LoadKeyboard(const KeyboardNames& names) const;

    void WarpPointer(int x, int y) const;
    std::pair<int, int> RootSize() const;

private:
    bool IsDock(WindowId window) const;
    bool IsShown(WindowId window) const;

    void* m_display = nullptr;  // Display*
};

}  // namespace hokc
