/*
 * Implements the Xlib connection that the desktop code and the dock watchdog use: finding and
 * hiding panels, locking keyboard groups, loading a keymap from XKB rules names, warping the
 * pointer and reading server reports. Each instance opens its own connection and registers it in a
 * process-wide list. A single error handler, installed on the first open, drops errors on listed
 * connections and passes any others to the handler that was there before. Most calls that change
 * the server end with XSync, so their effects and errors arrive before the caller goes on. Reports
 * pulled in by those round trips stay queued for ReadChanges, which returns nothing until
 * WatchDesktop has succeeded.
 */
#include "X11Display.h"

#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/XKBrules.h>

#include <algorithm>
#include <cstdlib>
#include <iterator>
#include <mutex>

namespace hokc {

namespace {

// Guards gOwnDisplays, which constructors, destructors and the error handler all touch.
std::mutex gDisplaysMutex;
// Connections opened by X11Display. Errors on these are dropped, and errors on other connections
// go to the previous handler.
std::vector<Display*> gOwnDisplays;
// The handler Xlib had before OnXError was installed, or null when there was none.
XErrorHandler gPreviousHandler = nullptr;

// Returning 0 drops the error. For other connections the earlier handler decides, so installing
// this one leaves their error handling as it was.
int OnXError(Display* display, XErrorEvent* error) {
    {
        std::lock_guard lock(gDisplaysMutex);
        if (std::find(gOwnDisplays.begin(), gOwnDisplays.end(), display) != gOwnDisplays.end()) {
            return 0;
        }
    }
    return gPreviousHandler != nullptr ? gPreviousHandler(display, error) : 0;
}

Display* AsDisplay(void* display) {
    return static_cast<Display*>(display);
}

// Where the X server and setxkbmap look for the XKB rules.
constexpr const char* kXkbRulesFolder = "/usr/share/X11/xkb/rules/";

// Takes a malloc-allocated string from the XKB rules functions and frees it. A null string becomes
// empty.
std::string TakeString(char* text) {
    std::string result = text != nullptr ? text : "";
    std::free(text);
    return result;
}

// Gives the rules functions a mutable pointer into `text`, or null so that an empty field is
// passed as absent.
char* OrNull(std::string& text) {
    return text.empty() ? nullptr : text.data();
}

}  // namespace

X11Display::X11Display(const std::string& name) {
    // An empty name passes null, which makes Xlib use $DISPLAY. On failure m_display stays null
    // and the public methods return early.
    Display* display = XOpenDisplay(name.empty() ? nullptr : name.c_str());
    if (display == nullptr) {
        return;
    }
    // The handler is process-wide, so it is installed once. A second install would record OnXError
    // itself as the previous handler and make it call itself for foreign errors.
    static std::once_flag handlerInstalled;
    std::call_once(handlerInstalled, [] { gPreviousHandler = XSetErrorHandler(OnXError); });
    // The display is registered only after the handler exists, under the same lock the handler
    // takes.
    std::lock_guard lock(gDisplaysMutex);
    gOwnDisplays.push_back(display);
    m_display = display;
}

X11Display::~X11Display() {
    if (m_display == nullptr) {
        return;
    }
    // The display is closed before it leaves the list, so errors flushed during the close are
    // still dropped.
    XCloseDisplay(AsDisplay(m_display));
    std::lock_guard lock(gDisplaysMutex);
    std::erase(gOwnDisplays, AsDisplay(m_display));
}

std::string X11Display::Name() const {
    return NameOf(m_display);
}

// Static so that a Display* opened by Qt can be named without wrapping it. DisplayString gives the
// name the connection was opened with, which another process can pass to XOpenDisplay.
std::string X11Display::NameOf(void* display) {
    if (display == nullptr) {
        return {};
    }
    const char* name = DisplayString(AsDisplay(display));
    return name != nullptr ? name : "";
}

bool X11Display::IsDock(WindowId window) const {
    Display* display = AsDisplay(m_display);
    const Atom typeAtom = XInternAtom(display, "_NET_WM_WINDOW_TYPE", False);
    const Atom dockAtom = XInternAtom(display, "_NET_WM_WINDOW_TYPE_DOCK", False);
    Atom actualType = 0;
    int actualFormat = 0;
    unsigned long count = 0;
    unsigned long remaining = 0;
    unsigned char* data = nullptr;
    // Reads up to 64 atoms of the window-type list. A window without the property, with another
    // type, or already gone reads as not a dock.
    const int status = XGetWindowProperty(display, window, typeAtom, 0, 64, False, XA_ATOM,
                                          &actualType, &actualFormat, &count, &remaining, &data);
    bool dock = false;
    if (status == Success && data != nullptr && actualType == XA_ATOM && actualFormat == 32) {
        const auto* atoms = reinterpret_cast<const Atom*>(data);
        // A window may list several types, and it counts as a dock when any of them is the dock
        // type.
        dock = std::find(atoms, atoms + count, dockAtom) != atoms + count;
    }
    if (data != nullptr) {
        XFree(data);
    }
    return dock;
}

// Only IsViewable counts, so an unmapped window, or a mapped one inside an unmapped parent, is not
// shown. For a window that has gone, XGetWindowAttributes fails and OnXError drops the error.
bool X11Display::IsShown(WindowId window) const {
    XWindowAttributes attributes{};
    return XGetWindowAttributes(AsDisplay(m_display), window, &attributes) != 0 &&
           attributes.map_state == IsViewable;
}

std::vector<X11Display::WindowId> X11Display::MappedDocks() const {
    std::vector<WindowId> docks;
    if (m_display == nullptr) {
        return docks;
    }
    Display* display = AsDisplay(m_display);
    const auto children = [display](Window parent) {
        Window root = 0;
        Window parentOut = 0;
        Window* list = nullptr;
        unsigned count = 0;
        std::vector<Window> result;
        if (XQueryTree(display, parent, &root, &parentOut, &list, &count) != 0 && list != nullptr) {
            result.assign(list, list + count);
        }
        if (list != nullptr) {
            XFree(list);
        }
        return result;
    };
    // A hidden top-level window is skipped along with its children. A top-level dock is taken
    // itself and is not searched. Otherwise its children are searched, so with a reparenting
    // window manager the dock inside a frame is found.
    for (const Window top : children(DefaultRootWindow(display))) {
        if (!IsShown(top)) {
            continue;
        }
        if (IsDock(top)) {
            docks.push_back(top);
            continue;
        }
        for (const Window inner : children(top)) {
            if (IsDock(inner) && IsShown(inner)) {
                docks.push_back(inner);
            }
        }
    }
    return docks;
}

void X11Display::Unmap(const std::vector<WindowId>& windows) const {
    if (m_display == nullptr) {
        return;
    }
    for (const WindowId window : windows) {
        XUnmapWindow(AsDisplay(m_display), window);
    }
    // The round trip makes the unmaps take effect before the caller goes on. The reports it brings
    // in stay queued for ReadChanges.
    XSync(AsDisplay(m_display), False);
}

void X11Display::MapDocks(const std::vector<WindowId>& windows) const {
    if (m_display == nullptr) {
        return;
    }
    for (const WindowId window : windows) {
        // An identifier may have been reused by another window after the dock went away.
        if (IsDock(window)) {
            XMapWindow(AsDisplay(m_display), window);
        }
    }
    XSync(AsDisplay(m_display), False);
}

// Skips the rules and model fields to the third one and splits it on commas, trimming spaces. For
// example, "us, ru" gives {"us", "ru"}. An empty entry between commas is kept, so each index stays
// a group number.
std::vector<std::string> X11Display::Layouts() const {
    std::vector<std::string> layouts;
    if (m_display == nullptr) {
        return layouts;
    }
    Display* display = AsDisplay(m_display);
    // rules, model, layout, variant, options: NUL-separated, as setxkbmap and the server set them.
    const Atom namesAtom = XInternAtom(display, "_XKB_RULES_NAMES", True);
    // The atom was looked up only if it exists, so None means the names were never set and no
    // layouts are known.
    if (namesAtom == None) {
        return layouts;
    }
    Atom actualType = 0;
    int actualFormat = 0;
    unsigned long count = 0;
    unsigned long remaining = 0;
    unsigned char* data = nullptr;
    const int status =
        XGetWindowProperty(display, DefaultRootWindow(display), namesAtom, 0, 1024, False,
                           XA_STRING, &actualType, &actualFormat, &count, &remaining, &data);
    if (status == Success && data != nullptr && actualFormat == 8) {
        const std::string_view all(reinterpret_cast<const char*>(data), count);
        std::size_t start = 0;
        // Two NULs are skipped. If the data ends before them, start becomes npos and the list
        // stays empty.
        for (int field = 0; field < 2 && start != std::string_view::npos; ++field) {
            const std::size_t end = all.find('\0', start);
            start = end == std::string_view::npos ? end : end + 1;
        }
        if (start != std::string_view::npos && start < all.size()) {
            std::string_view field = all.substr(start);
            field = field.substr(0, field.find('\0'));
            while (!field.empty()) {
                const std::size_t comma = field.find(',');
                std::string_view layout = field.substr(0, comma);
                while (!layout.empty() && layout.front() == ' ') {
                    layout.remove_prefix(1);
                }
                while (!layout.empty() && layout.back() == ' ') {
                    layout.remove_suffix(1);
                }
                layouts.emplace_back(layout);
                if (comma == std::string_view::npos) {
                    break;
                }
                field.remove_prefix(comma + 1);
            }
        }
    }
    if (data != nullptr) {
        XFree(data);
    }
    return layouts;
}

std::optional<int> X11Display::LockGroupOfLayout(std::string_view layout) const {
    const std::vector<std::string> layouts = Layouts();
    const auto found = std::find(layouts.begin(), layouts.end(), layout);
    // Groups at XkbNumKbdGroups or beyond cannot be locked, so a layout there counts as absent.
    if (found == layouts.end() || found - layouts.begin() >= XkbNumKbdGroups) {
        return std::nullopt;
    }
    const auto group = static_cast<int>(found - layouts.begin());
    // Whether it is still locked when read back is for the caller to check when it matters:
    // another client may already have changed it again.
    LockGroup(group);
    return group;
}

bool X11Display::LockGroup(int group) const {
    if (m_display == nullptr || group < 0 || group >= XkbNumKbdGroups) {
        return false;
    }
    // XkbLockGroup is only queued. The XkbGetState in LockedGroup needs a reply, so it sends the
    // lock first.
    XkbLockGroup(AsDisplay(m_display), XkbUseCoreKbd, static_cast<unsigned>(group));
    // The state is read back: the server clamps a group its keymap does not have.
    return LockedGroup() == group;
}

std::optional<int> X11Display::LockedGroup() const {
    if (m_display == nullptr) {
        return std::nullopt;
    }
    XkbStateRec state{};
    if (XkbGetState(AsDisplay(m_display), XkbUseCoreKbd, &state) != Success) {
        return std::nullopt;
    }
    return state.locked_group;
}

bool X11Display::AnyKeyDown() const {
    if (m_display == nullptr) {
        return false;
    }
    // XQueryKeymap fills 32 bytes with one bit per keycode 0 to 255, so any nonzero byte means
    // some key is down.
    char keys[32] = {};
    XQueryKeymap(AsDisplay(m_display), keys);
    return std::any_of(std::begin(keys), std::end(keys), [](char bits) { return bits != 0; });
}

bool X11Display::WatchDesktop() {
    if (m_display == nullptr) {
        return false;
    }
    // m_xkbEventBase also records that the selection was made, so repeated calls select nothing
    // again.
    if (m_xkbEventBase >= 0) {
        return true;
    }
    Display* display = AsDisplay(m_display);
    int opcode = 0;
    int eventBase = 0;
    int errorBase = 0;
    int major = XkbMajorVersion;
    int minor = XkbMinorVersion;
    if (!XkbQueryExtension(display, &opcode, &eventBase, &errorBase, &major, &minor)) {
        return false;
    }
    // SubstructureNotify on the root reports maps of the root's children only, which is why
    // WindowMapped covers only top-level windows.
    XSelectInput(display, DefaultRootWindow(display), SubstructureNotifyMask);
    // Only group-lock state changes and new keymaps are asked for. All XKB events arrive with the
    // single event type eventBase.
    XkbSelectEventDetails(display, XkbUseCoreKbd, XkbStateNotify, XkbGroupLockMask,
                          XkbGroupLockMask);
    XkbSelectEventDetails(display, XkbUseCoreKbd, XkbNewKeyboardNotify, XkbAllNewKeyboardEventsMask,
                          XkbAllNewKeyboardEventsMask);
    // The sync makes the selections active before the caller starts waiting on the socket.
    XSync(display, False);
    m_xkbEventBase = eventBase;
    return true;
}

int X11Display::Socket() const {
    return m_display != nullptr ? XConnectionNumber(AsDisplay(m_display)) : -1;
}

X11Display::Changes X11Display::ReadChanges() const {
    Changes changes;
    if (m_display == nullptr || m_xkbEventBase < 0) {
        return changes;
    }
    Display* display = AsDisplay(m_display);
    // QueuedAfterReading also takes what the socket already holds without blocking, so the loop
    // ends once nothing is pending.
    while (XEventsQueued(display, QueuedAfterReading) > 0) {
        XEvent event{};
        XNextEvent(display, &event);
        if (event.type == MapNotify) {
            changes.WindowMapped = true;  // only the root's children are reported
        } else if (event.type == m_xkbEventBase) {
            const auto& xkb = reinterpret_cast<const XkbEvent&>(event);
            // The keycode is that of the key that caused the change, or 0 when a client request
            // did. State changes that leave the group lock alone are skipped.
            if (xkb.any.xkb_type == XkbStateNotify && (xkb.state.changed & XkbGroupLockMask)) {
                changes.Groups.push_back({xkb.state.locked_group, xkb.state.keycode != 0});
            } else if (xkb.any.xkb_type == XkbNewKeyboardNotify) {
                changes.KeymapReplaced = true;
                // Group changes before a new keymap refer to its old groups, so only those after
                // the last new keymap are kept.
                changes.Groups.clear();
            }
        }
    }
    return changes;
}

KeyboardNames WithRussianGroup(const KeyboardNames& names) {
    KeyboardNames result = names;
    result.Layout += ",ru";
    // An empty variant already means the plain variant for every group. Otherwise commas are added
    // until there is one per old layout, which leaves the new last entry empty. For example,
    // layouts "us,de" with variant "intl" become "us,de,ru" with "intl,,".
    if (!result.Variant.empty()) {
        const auto layouts = std::count(names.Layout.begin(), names.Layout.end(), ',') + 1;
        auto variants = std::count(result.Variant.begin(), result.Variant.end(), ',');
        for (; variants < layouts; ++variants) {
            result.Variant += ',';
        }
    }
    // Options are comma-separated; "grp:" ones choose the group switch (the "grp_led:" ones
    // only a lamp).
    bool hasSwitch = false;
    std::string_view options = names.Options;
    // Stops at the first option that starts with "grp:". For example,
    // "grp_led:scroll,grp:caps_toggle" finds one at the second entry, so no switch is added.
    while (!options.empty() && !hasSwitch) {
        const std::size_t comma = options.find(',');
        hasSwitch = options.substr(0, comma).starts_with("grp:");
        options.remove_prefix(comma == std::string_view::npos ? options.size() : comma + 1);
    }
    if (!hasSwitch) {
        result.Options += result.Options.empty() ? "grp:alt_shift_toggle" : ",grp:alt_shift_toggle";
    }
    return result;
}

std::optional<KeyboardNames> X11Display::ReadKeyboardNames() const {
    if (m_display == nullptr) {
        return std::nullopt;
    }
    char* rules = nullptr;
    XkbRF_VarDefsRec defs{};
    // Reads the rules names from the root. Each returned string is malloc-allocated, and
    // TakeString frees it even when the rules name proves empty.
    if (XkbRF_GetNamesProp(AsDisplay(m_display), &rules, &defs) == False) {
        return std::nullopt;
    }
    KeyboardNames names{TakeString(rules), TakeString(defs.model), TakeString(defs.layout),
                        TakeString(defs.variant), TakeString(defs.options)};
    // Without a rules name LoadKeyboard could not load these names again, so they count as
    // unknown.
    if (names.Rules.empty()) {
        return std::nullopt;
    }
    return names;
}

bool X11Display::LoadKeyboard(const KeyboardNames& names) const {
    if (m_display == nullptr || names.Rules.empty()) {
        return false;
    }
    // A bare rules name such as "evdev" is looked up in the system folder as
    // "/usr/share/X11/xkb/rules/evdev". A name with a slash is used as a path.
    std::string path = names.Rules.find('/') == std::string::npos
                           ? std::string(kXkbRulesFolder) + names.Rules
                           : names.Rules;
    // A writable empty buffer, because XkbRF_Load takes non-const char pointers.
    char noLocale[] = "";
    XkbRF_RulesPtr rules = XkbRF_Load(path.data(), noLocale, False, True);
    if (rules == nullptr) {
        return false;
    }
    // The copy provides the non-const pointers that XkbRF_VarDefsRec holds, and they stay valid
    // until the function returns.
    KeyboardNames copy = names;
    XkbRF_VarDefsRec defs{};
    defs.model = OrNull(copy.Model);
    defs.layout = OrNull(copy.Layout);
    defs.variant = OrNull(copy.Variant);
    defs.options = OrNull(copy.Options);
    XkbComponentNamesRec components{};
    bool loaded = false;
    if (XkbRF_GetComponents(rules, &defs, &components) != False) {
        Display* display = AsDisplay(m_display);
        // All components are wanted but geometry is not needed, so a missing geometry does not
        // fail the load. The final True makes the server use the new keymap. Only after success
        // are the names written to the root, so ReadKeyboardNames then reports what is in effect.
        XkbDescPtr keymap =
            XkbGetKeyboardByName(display, XkbUseCoreKbd, &components, XkbGBN_AllComponentsMask,
                                 XkbGBN_AllComponentsMask & ~XkbGBN_GeometryMask, True);
        if (keymap != nullptr) {
            loaded = true;
            XkbFreeKeyboard(keymap, XkbAllComponentsMask, True);
            XkbRF_SetNamesProp(display, copy.Rules.data(), &defs);
        }
        // The round trip brings in any error and reports before returning, and they stay queued
        // for ReadChanges.
        XSync(display, False);
    }
    // The component strings are freed whether or not the lookup succeeded, and free does nothing
    // with null.
    for (char* component : {components.keymap, components.keycodes, components.types,
                            components.compat, components.symbols, components.geometry}) {
        std::free(component);
    }
    XkbRF_Free(rules, True);
    return loaded;
}

void X11Display::WarpPointer(int x, int y) const {
    if (m_display == nullptr) {
        return;
    }
    Display* display = AsDisplay(m_display);
    // The coordinates are relative to the default root window, so they are root pixels rather than
    // pixels of one screen.
    XWarpPointer(display, None, DefaultRootWindow(display), 0, 0, 0, 0, x, y);
    XSync(display, False);
}

std::pair<int, int> X11Display::RootSize() const {
    if (m_display == nullptr) {
        return {0, 0};
    }
    Display* display = AsDisplay(m_display);
    return {DisplayWidth(display, DefaultScreen(display)),
            DisplayHeight(display, DefaultScreen(display))};
}

}  // namespace hokc
