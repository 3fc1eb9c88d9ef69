#pragma once
// Whether the application is in the background, as a value the managers hold.
// `live` reads the application's state on the main thread: directly when the
// caller is on main, otherwise through a synchronous hop (the caller waits
// for main; a thread main itself waits for must not call it).
#include <functional>

namespace nimbl {

struct BackgroundChecker {
    std::function<bool()> isInBackground;

    static BackgroundChecker live();
    /// Always in the foreground (tests).
    static BackgroundChecker foreground();
};

}  // namespace nimbl
