// The X11 desktop on a real X server of the test's own (Xvfb), driven through the probe program.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <memory>
#include <thread>

#include "X11TestSupport.h"

#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/XKBrules.h>

namespace hokc::test {
namespace {

class X11DesktopTest : public testing::Test {
protected:
    // Starts a server of the given size and connects to it; skips when Xvfb is missing.
    void StartServer(int width = 1024, int height = 768) {
        // Our connection goes first: Xlib ends the process when its server disappears.
        if (m_display != nullptr) {
            XCloseDisplay(m_display);
            m_display = nullptr;
        }
        m_server = std::make_unique<XvfbServer>();
        std::string error;
        if (!m_server->Start(width, height, &error)) {
            if (FindExecutable("Xvfb").empty()) {
                GTEST_SKIP() << error;
            }
            FAIL() << error;
        }
        // Also keeps the server from resetting between the probe's connections.
        m_display = XOpenDisplay(m_server->Display().c_str());
        ASSERT_NE(m_display, nullptr);
    }

    void TearDown() override {
        if (m_display != nullptr) {
            XCloseDisplay(m_display);
        }
    }

    void StartProbe(ProbeProcess& probe) {
        std::string error;
        ASSERT_TRUE(probe.Start(m_server->Display(), &error)) << error;
    }

    Window MakeWindow(bool dock, bool mapped) {
        const Window window =
            XCreateSimpleWindow(m_display, DefaultRootWindow(m_display), 0, 0, 1024, 30, 0, 0, 0);
        const Atom type = XInternAtom(m_display, "_NET_WM_WINDOW_TYPE", False);
        const Atom value = XInternAtom(
            m_display, dock ? "_NET_WM_WINDOW_TYPE_DOCK" : "_NET_WM_WINDOW_TYPE_NORMAL", False);
        XChangeProperty(m_display, window, type, XA_ATOM, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(&value), 1);
        if (mapped) {
            XMapWindow(m_display, window);
        }
        XSync(m_display, False);
        return window;
    }

    bool IsMapped(Window window) {
        XWindowAttributes attributes{};
        XGetWindowAttributes(m_display, window, &attributes);
        return attributes.map_state != IsUnmapped;
    }

    // The watchdog acts when it notices that the process has gone: wait for that, within reason.
    bool BecomesMapped(Window window) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(600);
        while (!IsMapped(window)) {
            if (std::chrono::steady_clock::now() > deadline) {
                return false;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return true;
    }

    bool BecomesUnmapped(Window window) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(600);
        while (IsMapped(window)) {
            if (std::chrono::steady_clock::now() > deadline) {
                return false;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return true;
    }

    bool GroupBecomes(int group) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(600);
        while (LockedGroup() != group) {
            if (std::chrono::steady_clock::now() > deadline) {
                return false;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return true;
    }

    void SetLayouts(const std::string& layouts, const std::string& options = "") {
        // An empty -option clears the options the server had.
        ASSERT_EQ(RunOnDisplay(m_server->Display(), {"setxkbmap", "-layout", layouts, "-option", "",
                                                     "-option", options}),
                  0)
            << "setxkbmap (package x11-xkb-utils) is needed";
    }

    void LockGroup(unsigned group) {
        XkbLockGroup(m_display, XkbUseCoreKbd, group);
        XSync(m_display, False);
    }

    int LockedGroup() {
        XkbStateRec state{};
        XkbGetState(m_display, XkbUseCoreKbd, &state);
        return state.locked_group;
    }

    // The configured layouts as the rules names give them, e.g. "us,ru".
    std::string Layouts() { return Names().first; }
    std::string Options() { return Names().second; }

    std::pair<std::string, std::string> Names() {
        char* rules = nullptr;
        XkbRF_VarDefsRec defs{};
        std::pair<std::string, std::string> names;
        if (XkbRF_GetNamesProp(m_display, &rules, &defs) != False) {
            names.first = defs.layout != nullptr ? defs.layout : "";
            names.second = defs.options != nullptr ? defs.options : "";
        }
        for (char* text : {rules, defs.model, defs.layout, defs.variant, defs.options}) {
            std::free(text);
        }
        return names;
    }

    bool LayoutsBecome(const std::string& layouts) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(600);
        while (Layouts() != layouts) {
            if (std::chrono::steady_clock::now() > deadline) {
                return false;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return true;
    }

    std::pair<int, int> Pointer() {
        Window root = 0;
        Window child = 0;
        int x = -1;
        int y = -1;
        int windowX = 0;
        int windowY = 0;
        unsigned mask = 0;
        XQueryPointer(m_display, DefaultRootWindow(m_display), &root, &child, &x, &y, &windowX,
                      &windowY, &mask);
        return {x, y};
    }

    std::unique_ptr<XvfbServer> m_server;
    Display* m_display = nullptr;
};

TEST_F(X11DesktopTest, HidesExactlyTheMappedDocksAndShowsThemAgain) {
    StartServer();
    const Window dock = MakeWindow(true, true);
    const Window hiddenDock = MakeWindow(true, false);
    const Window normal = MakeWindow(false, true);
    ProbeProcess probe;
    StartProbe(probe);

    ASSERT_EQ(probe.Ask("hide"), "ok");
    EXPECT_FALSE(IsMapped(dock));
    EXPECT_TRUE(IsMapped(normal));

    ASSERT_EQ(probe.Ask("show"), "ok");
    EXPECT_TRUE(IsMapped(dock));
    EXPECT_FALSE(IsMapped(hiddenDock)) << "a dock that was not shown before is left alone";

    // Hidden again, then the program ends normally without showing it itself.
    ASSERT_EQ(probe.Ask("hide"), "ok");
    EXPECT_FALSE(IsMapped(dock));
    ASSERT_EQ(probe.Ask("quit"), "ok");
    EXPECT_TRUE(BecomesMapped(dock));
    EXPECT_FALSE(IsMapped(hiddenDock));
}

// A panel mapped after the program looked (started late, or mapped late by a busy window
// manager) is hidden as soon as it appears while the taskbar is to be hidden.
TEST_F(X11DesktopTest, ADockMappedWhileTheTaskbarIsHiddenIsHiddenToo) {
    StartServer();
    ProbeProcess probe;
    StartProbe(probe);
    ASSERT_EQ(probe.Ask("hide"), "ok");
    const Window late = MakeWindow(true, true);
    EXPECT_TRUE(BecomesUnmapped(late));
    ASSERT_EQ(probe.Ask("show"), "ok");
    EXPECT_TRUE(IsMapped(late)) << "it comes back with the taskbar";
    ASSERT_EQ(probe.Ask("quit"), "ok");
}

TEST_F(X11DesktopTest, DocksComeBackWhenTheProcessIsEndedBySignal) {
    StartServer();
    const Window dock = MakeWindow(true, true);
    for (const int signal : {SIGTERM, SIGINT, SIGKILL, SIGSEGV}) {
        SCOPED_TRACE(strsignal(signal));
        ProbeProcess probe;
        StartProbe(probe);
        ASSERT_EQ(probe.Ask("hide"), "ok");
        ASSERT_FALSE(IsMapped(dock));
        ASSERT_TRUE(probe.KillAndWait(signal));
        EXPECT_TRUE(BecomesMapped(dock));
    }
}

TEST_F(X11DesktopTest, KeyboardLayoutLocksTheGroupOfItsLayout) {
    StartServer();
    struct Case {
        const char* Layouts;
        unsigned StartGroup;
        const char* Identifier;
        int Group;
    };
    const Case cases[] = {
        {"us,ru", 0, "00000419", 1},
        {"us,ru", 1, "00000409", 0},
        {"ru,us", 0, "00000409", 1},
        {"ru,us", 1, "00000419", 0},
        // Not configured or not known: nothing changes.
        {"de,ru", 0, "00000409", 0},
        {"us,ru", 1, "00000407", 1},
    };
    ProbeProcess probe;
    StartProbe(probe);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.Layouts) + " " + c.Identifier);
        SetLayouts(c.Layouts);
        LockGroup(c.StartGroup);
        ASSERT_EQ(probe.Ask(std::string("layout ") + c.Identifier), "ok");
        EXPECT_EQ(LockedGroup(), c.Group);
    }
}

// Without a Russian group the name field would get Latin letters: one is added while the program
// runs, with Alt+Shift to switch back for a Latin code unless the user has a switch of their own,
// and the user's keymap comes back at its end, however it ends.
TEST_F(X11DesktopTest, ARussianGroupIsAddedForTheProgramsLifetime) {
    StartServer();
    struct Case {
        const char* Layouts;
        const char* Options;
        int Signal;  // 0: the program ends normally
        const char* OptionsWhileRunning;
    };
    const Case cases[] = {
        {"us", "", 0, "grp:alt_shift_toggle"},
        {"de,us", "grp:ctrl_shift_toggle", SIGKILL, "grp:ctrl_shift_toggle"},
        {"us", "ctrl:nocaps,grp_led:scroll", SIGSEGV,
         "ctrl:nocaps,grp_led:scroll,grp:alt_shift_toggle"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.Layouts) + " " + c.Options + " " + std::to_string(c.Signal));
        SetLayouts(c.Layouts, c.Options);
        ProbeProcess probe;
        StartProbe(probe);
        ASSERT_EQ(probe.Ask("layout 00000409"), "ok");
        EXPECT_EQ(Layouts(), c.Layouts) << "nothing is added for US English";
        EXPECT_EQ(Options(), c.Options);
        ASSERT_EQ(probe.Ask("layout 00000419"), "ok");
        EXPECT_EQ(Layouts(), std::string(c.Layouts) + ",ru");
        EXPECT_EQ(Options(), c.OptionsWhileRunning);
        EXPECT_EQ(LockedGroup(), c.Signal == SIGKILL ? 2 : 1);
        // Asked again (a later examination), the group is found, not added twice.
        ASSERT_EQ(probe.Ask("layout 00000409"), "ok");
        ASSERT_EQ(probe.Ask("layout 00000419"), "ok");
        EXPECT_EQ(Layouts(), std::string(c.Layouts) + ",ru");
        EXPECT_EQ(Options(), c.OptionsWhileRunning);
        if (c.Signal == 0) {
            ASSERT_EQ(probe.Ask("quit"), "ok");
        } else {
            ASSERT_TRUE(probe.KillAndWait(c.Signal));
        }
        EXPECT_TRUE(LayoutsBecome(c.Layouts));
        EXPECT_EQ(Options(), c.Options);
    }
}

// A tool that sends keys (xdotool) reads the group, locks the one its key needs, sends the key and
// puts back what it read. When its key makes the program switch, its read may come before the
// switch and its restore after it: the switch holds all the same, whether the group was there or
// had to be added. Once no key is held the group is the user's again.
TEST_F(X11DesktopTest, TheSwitchHoldsAgainstAGroupPutBackWhileItsKeyWasDown) {
    StartServer();
    for (const char* layouts : {"us,ru", "us"}) {
        SCOPED_TRACE(layouts);
        SetLayouts(layouts);
        ProbeProcess probe;
        StartProbe(probe);
        ASSERT_EQ(probe.Ask("layout 00000409"), "ok");
        const int readBefore = LockedGroup();
        ASSERT_EQ(readBefore, 0);
        ASSERT_EQ(RunOnDisplay(m_server->Display(), {"xdotool", "keydown", "Return"}), 0);
        ASSERT_EQ(probe.Ask("layout 00000419"), "ok");
        ASSERT_EQ(LockedGroup(), 1);
        LockGroup(static_cast<unsigned>(readBefore));
        ASSERT_EQ(RunOnDisplay(m_server->Display(), {"xdotool", "keyup", "Return"}), 0);
        EXPECT_TRUE(GroupBecomes(1));

        // No key held: the switch is settled at once and a later change stays.
        ASSERT_EQ(probe.Ask("layout 00000409"), "ok");
        ASSERT_EQ(LockedGroup(), 0);
        LockGroup(1);
        ASSERT_EQ(probe.Ask("screen"), "1024 768");  // the probe's loop has turned
        EXPECT_EQ(LockedGroup(), 1);
        ASSERT_EQ(probe.Ask("quit"), "ok");
    }
}

TEST_F(X11DesktopTest, PointerLandsOnThePixelTheNormalisedPositionDenotes) {
    struct Case {
        int Width, Height, X, Y, PixelX, PixelY;
    };
    const Case cases[] = {
        // 63999 * 1024 >> 16 = 999: the pixel Windows itself would choose.
        {1024, 768, 1000, 120, 999, 120},
        {1024, 768, 0, 0, 0, 0},
        {1024, 768, 512, 384, 512, 384},
        {1280, 720, 1000, 120, 999, 119},
        // Beyond the screen's right edge: the server keeps the pointer on the last column.
        {800, 600, 1000, 120, 799, 119},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.Width) + "x" + std::to_string(c.Height) + " (" +
                     std::to_string(c.X) + ", " + std::to_string(c.Y) + ")");
        if (m_server == nullptr || m_display == nullptr ||
            DisplayWidth(m_display, DefaultScreen(m_display)) != c.Width ||
            DisplayHeight(m_display, DefaultScreen(m_display)) != c.Height) {
            StartServer(c.Width, c.Height);
            if (IsSkipped()) {
                return;
            }
        }
        ProbeProcess probe;
        StartProbe(probe);
        EXPECT_EQ(probe.Ask("screen"), std::to_string(c.Width) + " " + std::to_string(c.Height));
        ASSERT_EQ(probe.Ask("mouse " + std::to_string(c.X) + " " + std::to_string(c.Y)), "ok");
        EXPECT_EQ(Pointer(), std::make_pair(c.PixelX, c.PixelY));
    }
}

// By the physical key: neither Shift nor the layout changes the code of a digit key. Keycode 94
// (the key between left Shift and Z) tells the physical mapping from one by the typed symbol.
TEST_F(X11DesktopTest, KeysGiveTheirVirtualKeyUnderBothLayouts) {
    StartServer();
    SetLayouts("us,ru");
    ProbeProcess probe;
    StartProbe(probe);
    ASSERT_EQ(probe.Ask("window"), "ok");
    const std::vector<std::string> keys = {"1", "shift+1", "KP_1", "F1", "Return", "Escape", "94"};
    const std::vector<std::string> expected = {"key 49", "key 49", "key 97", "key 112",
                                               "key 13", "key 27", "key 226"};
    for (const auto& [identifier, group] : {std::pair{"00000409", 0}, std::pair{"00000419", 1}}) {
        SCOPED_TRACE(identifier);
        ASSERT_EQ(probe.Ask(std::string("layout ") + identifier), "ok");
        ASSERT_EQ(LockedGroup(), group);
        std::vector<std::string> command = {"xdotool", "key", "--delay", "20"};
        command.insert(command.end(), keys.begin(), keys.end());
        ASSERT_EQ(RunOnDisplay(m_server->Display(), command), 0) << "xdotool is needed";
        std::vector<std::string> got;
        for (std::size_t i = 0; i < expected.size(); ++i) {
            got.push_back(probe.ReadLine());
        }
        EXPECT_EQ(got, expected);
        EXPECT_EQ(LockedGroup(), group);
    }
}

// The window manager owns the X11 window menu, so the item is in the window's context menu:
// a real right click over a child widget (an edit field, with a menu of its own) opens it.
TEST_F(X11DesktopTest, RightClickOverAChildOffersTheSystemMenuItem) {
    StartServer();
    ProbeProcess probe;
    StartProbe(probe);
    const std::string about = "О программе";
    ASSERT_EQ(probe.Ask("menu " + about), "ok");
    ASSERT_EQ(
        RunOnDisplay(m_server->Display(), {"xdotool", "mousemove", "100", "60", "click", "3"}), 0);
    // Qt hides the leading separator; it is there, as on Windows.
    EXPECT_EQ(probe.ReadLine(), "popup -|" + about);
    ASSERT_EQ(
        RunOnDisplay(m_server->Display(), {"xdotool", "key", "--delay", "20", "Down", "Return"}),
        0);
    EXPECT_EQ(probe.ReadLine(), "command 1025");
}

}  // namespace
}  // namespace hokc::test
