/*
 * Opens its own connection to the default X display, checks for XTest, then presses and releases
 * each named key in turn and closes the connection.
 */
#include "XTestKeyboard.h"

// Kept apart from the tests: X11's headers define KeyPress, None and Status as macros.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

bool tapKeysOnXKeyboard (std::initializer_list<const char*> keysymNames)
{
    Display* display = XOpenDisplay (nullptr);
    if (display == nullptr)
        return false;

    int eventBase = 0, errorBase = 0, major = 0, minor = 0;
    bool ok = XTestQueryExtension (display, &eventBase, &errorBase, &major, &minor) != 0;

    for (const auto* name : keysymNames)
    {
        const auto keysym = XStringToKeysym (name);
        // An unknown name, or one with no key in the keyboard map, stops the loop with false after
        // earlier keys were sent.
        const auto keycode = keysym == NoSymbol ? 0 : XKeysymToKeycode (display, keysym);
        if (! ok || keycode == 0)
        {
            ok = false;
            break;
        }
        XTestFakeKeyEvent (display, keycode, True, CurrentTime);
        XTestFakeKeyEvent (display, keycode, False, CurrentTime);
    }

    // Flushes the fake events to the server before closing.
    XSync (display, False);
    XCloseDisplay (display);
    return ok;
}
