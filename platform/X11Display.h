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

    // Locks the keyboard group whose layout (as configured, e.g. "us,ru") is `layout`: that
    // group, or nothing (and nothing changed) when no group has the layout.
    std::optional<int> LockGroupOfLayout(std::string_view layout) const;
    // Locks `group` and reads the state back: whether it is the locked group now.
    bool LockGroup(int group) const;
    // The locked keyboard group as the server has it.
    std::optional<int> LockedGroup() const;
    // Whether any key of the keyboard is down now.
    bool AnyKeyDown() const;
    // The configured layouts, one per group.
    std::vector<std::string> Layouts() const;
    // The names the keymap was made from; nothing when the server does not tell them.
    std::optional<KeyboardNames> ReadKeyboardNames() const;
    // Makes the keymap these names give (through the rules in the XKB data) the server's and
    // records the names; false and nothing changed when that cannot be done.
    bool LoadKeyboard(const KeyboardNames& names) const;

    // What changed on the desktop since the last call.
    struct GroupChange {
        int LockedGroup = 0;
        bool ByKey = false;  // a key changed it, not a client's request
    };
    struct Changes {
        bool WindowMapped = false;        // a top-level window (or a window manager's frame)
        bool KeymapReplaced = false;      // a new keymap was loaded (its groups may be others)
        std::vector<GroupChange> Groups;  // in order, those after the last keymap replaced
        bool Empty() const { return !WindowMapped && !KeymapReplaced && Groups.empty(); }
    };
    // Asks the server to report top-level windows being mapped, changes of the locked keyboard
    // group and new keymaps on this connection; false when it cannot.
    bool WatchDesktop();
    // The socket to wait on for reports. Replies to the other calls may also bring reports in:
    // read them with ReadChanges after each.
    int Socket() const;
    // The reports that came, in the server's order; none waits for the server.
    Changes ReadChanges() const;

    void WarpPointer(int x, int y) const;
    std::pair<int, int> RootSize() const;

private:
    bool IsDock(WindowId window) const;
    bool IsShown(WindowId window) const;

    void* m_display = nullptr;  // Display*
    int m_xkbEventBase = -1;    // once WatchDesktop() succeeded
};

}  // namespace hokc
