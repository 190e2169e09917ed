#pragma once

#include <initializer_list>

// Key presses made by the X server's XTest extension: to the program they are indistinguishable
// from a keyboard's, and they reach whichever window the server gives the input focus. Each name
// is an X keysym name ("7", "period", "Return", "Escape"). False when there is no display, no
// XTest or no key for a name.
bool tapKeysOnXKeyboard (std::initializer_list<const char*> keysymNames);
