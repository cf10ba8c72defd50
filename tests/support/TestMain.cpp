// The main of every GoogleTest program here (unit, host-level and ThreadSanitizer tests): the
// calling thread becomes the message thread, as in a host, for timers, parameters and editors.

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdlib>
#include <dlfcn.h>

namespace
{
/** JUCE's X11 windows name window-manager atoms that exist only once a window manager (or any
    client) has created them; on a bare Xvfb the first window would die with BadAtom. Creates
    them, as a window manager would, on a connection kept open for the whole run (the server
    forgets its atoms when its last client leaves). Must run before JUCE opens its display. */
bool internWindowManagerAtoms()
{
    if (std::getenv("DISPLAY") == nullptr)
        return false;
    void* x11 = dlopen("libX11.so.6", RTLD_LAZY | RTLD_LOCAL);
    if (x11 == nullptr)
        return false;
    using OpenDisplay = void* (*) (const char*);
    using InternAtom = unsigned long (*)(void*, const char*, int);
    using Sync = int (*)(void*, int);
    auto openDisplay = reinterpret_cast<OpenDisplay>(dlsym(x11, "XOpenDisplay"));
    auto internAtom = reinterpret_cast<InternAtom>(dlsym(x11, "XInternAtom"));
    auto sync = reinterpret_cast<Sync>(dlsym(x11, "XSync"));
    if (openDisplay == nullptr || internAtom == nullptr || sync == nullptr)
        return false;
    void* display = openDisplay(nullptr); // deliberately never closed
    if (display == nullptr)
        return false;
    for (const char* name : { "WM_PROTOCOLS", "WM_TAKE_FOCUS", "WM_DELETE_WINDOW", "_NET_WM_PING", "WM_CHANGE_STATE",
                              "WM_STATE", "_NET_WM_WINDOW_TYPE", "_NET_WM_STATE", "_NET_WM_STATE_HIDDEN",
                              "_NET_WM_WINDOW_TYPE_COMBO", "_NET_WM_WINDOW_TYPE_NORMAL",
                              "_NET_WM_STATE_SKIP_TASKBAR", "_NET_WM_STATE_ABOVE" })
        internAtom(display, name, 0);
    sync(display, 0);
    return true;
}
} // namespace

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    internWindowManagerAtoms();
    juce::ScopedJuceInitialiser_GUI juce;
    return RUN_ALL_TESTS();
}
