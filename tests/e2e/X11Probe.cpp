// A small X11 helper for the end-to-end tests:
//   x11_probe dock             maps a dock window, prints its id and stays until killed
//   x11_probe mapstate <id>    prints "mapped" or "unmapped"
//   x11_probe viewable <id>    prints "viewable" when the window and all its ancestors (a window
//                              manager's frame) are mapped, else "not viewable"
//   x11_probe group            prints the locked keyboard group (0 the first layout)
//   x11_probe lock <group>     locks that keyboard group, as a layout switcher does
//   x11_probe close <id>       asks the window to close, as its title bar's close button does
//   x11_probe restore <id>     asks the window manager to take the window out of maximized
//   x11_probe hints <id>       prints the window's minimum and maximum size ("0x0 0x0": none)
//   x11_probe iconify <id>     asks the window manager to minimize the window, as its title
//                              bar's button does, and returns once the window manager has done it
//                              (its WM_STATE became Iconic), whatever the program does next
#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

int Dock(Display* display) {
    const int screen = DefaultScreen(display);
    const Window window =
        XCreateSimpleWindow(display, RootWindow(display, screen), 0, 0,
                            unsigned(DisplayWidth(display, screen)), 30, 0, 0, 0x336699);
    const Atom type = XInternAtom(display, "_NET_WM_WINDOW_TYPE", False);
    const Atom dock = XInternAtom(display, "_NET_WM_WINDOW_TYPE_DOCK", False);
    XChangeProperty(display, window, type, XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&dock), 1);
    XStoreName(display, window, "fake-dock");
    XMapWindow(display, window);
    XSync(display, False);
    std::printf("%lu\n", window);
    std::fflush(stdout);
    for (;;) {
        XEvent event;
        XNextEvent(display, &event);
    }
}

int MapState(Display* display, Window window) {
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(display, window, &attributes))
        return 1;
    std::puts(attributes.map_state == IsUnmapped ? "unmapped" : "mapped");
    return 0;
}

int Viewable(Display* display, Window window) {
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(display, window, &attributes))
        return 1;
    std::puts(attributes.map_state == IsViewable ? "viewable" : "not viewable");
    return 0;
}

int Group(Display* display) {
    XkbStateRec state;
    if (XkbGetState(display, XkbUseCoreKbd, &state) != Success)
        return 1;
    std::printf("%d\n", int(state.locked_group));
    return 0;
}

int Lock(Display* display, unsigned group) {
    if (!XkbLockGroup(display, XkbUseCoreKbd, group))
        return 1;
    XSync(display, False);
    return 0;
}

int Close(Display* display, Window window) {
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = long(XInternAtom(display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(display, window, False, NoEventMask, &event);
    XSync(display, False);
    return 0;
}

int Restore(Display* display, Window window) {
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display, "_NET_WM_STATE", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = 0;  // _NET_WM_STATE_REMOVE
    event.xclient.data.l[1] = long(XInternAtom(display, "_NET_WM_STATE_MAXIMIZED_VERT", False));
    event.xclient.data.l[2] = long(XInternAtom(display, "_NET_WM_STATE_MAXIMIZED_HORZ", False));
    event.xclient.data.l[3] = 1;  // from an application
    XSendEvent(display, DefaultRootWindow(display), False,
               SubstructureRedirectMask | SubstructureNotifyMask, &event);
    XSync(display, False);
    return 0;
}

long WmState(Display* display, Window window) {
    const Atom wmState = XInternAtom(display, "WM_STATE", False);
    Atom type = 0;
    int format = 0;
    unsigned long count = 0;
    unsigned long remaining = 0;
    unsigned char* data = nullptr;
    long state = -1;
    if (XGetWindowProperty(display, window, wmState, 0, 2, False, wmState, &type, &format, &count,
                           &remaining, &data) == Success &&
        data != nullptr && format == 32 && count > 0)
        state = reinterpret_cast<long*>(data)[0];
    if (data != nullptr)
        XFree(data);
    return state;
}

int Iconify(Display* display, Window window) {
    // Listening before asking, so that a change undone at once is seen all the same.
    XSelectInput(display, window, PropertyChangeMask);
    const Atom wmState = XInternAtom(display, "WM_STATE", False);
    if (!XIconifyWindow(display, window, DefaultScreen(display)))
        return 1;
    XSync(display, False);
    for (;;) {
        XEvent event;
        XNextEvent(display, &event);
        if (event.type == PropertyNotify && event.xproperty.atom == wmState &&
            event.xproperty.state == PropertyNewValue && WmState(display, window) == IconicState)
            return 0;
    }
}

int Hints(Display* display, Window window) {
    XSizeHints hints{};
    long supplied = 0;
    if (!XGetWMNormalHints(display, window, &hints, &supplied))
        return 1;
    const bool min = (hints.flags & PMinSize) != 0;
    const bool max = (hints.flags & PMaxSize) != 0;
    std::printf("%dx%d %dx%d\n", min ? hints.min_width : 0, min ? hints.min_height : 0,
                max ? hints.max_width : 0, max ? hints.max_height : 0);
    return 0;
}

}  // namespace

int main(int argc, char* argv[]) {
    if (argc < 2)
        return 2;
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        std::fprintf(stderr, "x11_probe: no display\n");
        return 1;
    }
    const std::string command = argv[1];
    const Window window = argc > 2 ? Window(std::strtoul(argv[2], nullptr, 0)) : 0;
    int result = 2;
    if (command == "dock")
        result = Dock(display);
    else if (command == "mapstate" && window != 0)
        result = MapState(display, window);
    else if (command == "viewable" && window != 0)
        result = Viewable(display, window);
    else if (command == "group")
        result = Group(display);
    else if (command == "lock" && argc > 2)
        result = Lock(display, unsigned(std::strtoul(argv[2], nullptr, 0)));
    else if (command == "close" && window != 0)
        result = Close(display, window);
    else if (command == "restore" && window != 0)
        result = Restore(display, window);
    else if (command == "hints" && window != 0)
        result = Hints(display, window);
    else if (command == "iconify" && window != 0)
        result = Iconify(display, window);
    XCloseDisplay(display);
    return result;
}
