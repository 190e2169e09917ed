// JUCE installs an X error handler that ignores errors only when it runs as a standalone
// application; inside a plug-in the host has its own. The test programs are neither, so Xlib's
// default handler would end the process at the first error. Under a bare Xvfb, with no window
// manager, some of the atoms JUCE names when it creates a window (WM_PROTOCOLS) do not exist, and
// setting such a property is an error. This installs an ignoring handler, as JUCE's standalone
// one does, before any test runs.

#include <dlfcn.h>

#include <gtest/gtest.h>

namespace
{
int ignoreXError (void*, void*) { return 0; }

struct ForgivingXErrorHandler : ::testing::Environment
{
    void SetUp() override
    {
        // The same libX11 that JUCE opens; Xlib keeps one error handler per process.
        if (auto* x11 = dlopen ("libX11.so.6", RTLD_LAZY | RTLD_GLOBAL))
        {
            using Handler = int (*) (void*, void*);
            using SetErrorHandler = Handler (*) (Handler);
            if (auto set = reinterpret_cast<SetErrorHandler> (dlsym (x11, "XSetErrorHandler")))
                set (ignoreXError);
        }
    }
};

[[maybe_unused]] auto* const environment = ::testing::AddGlobalTestEnvironment (new ForgivingXErrorHandler);
} // namespace
