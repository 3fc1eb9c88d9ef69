#pragma once
// The in-app HTTP traffic inspector and the thin client the developer menu
// drives it through.
//
// `HTTPTrafficInspector::shared()` records, while started, every request the
// URL session sends and its outcome (an interceptor of the transport), and
// shows them on a screen presented over the key window. Its gesture mode
// decides whether shaking the device opens that screen (`shake`) or only an
// explicit `show` does (`custom`).
//
// `NetworkInspectorWitness` is the menu's view of it: start (custom-gesture
// mode, then recording), stop, show, isStarted. Calls may come from any
// thread; `show` and `deviceShaken` run on the main thread.
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace platform::ui {
class ViewController;
}  // namespace platform::ui

namespace secretmenu {

class HTTPTrafficInspector {
public:
    enum class GestureMode { shake, custom };
    /// One request seen while recording.
    struct Entry {
        std::string method;
        /// The address without credentials, query or fragment.
        std::string url;
        /// The HTTP status, or none when the request failed or was answered
        /// without a response.
        std::optional<int> statusCode;
        /// The failure's text when there was one, any address in it kept
        /// as `url` is.
        std::optional<std::string> error;
    };

    /// The most requests kept; older ones are dropped first.
    static constexpr std::size_t maxEntries = 500;

    static HTTPTrafficInspector& shared();

    GestureMode gestureMode() const;
    void setGestureMode(GestureMode mode);

    /// Starts recording (again); what was recorded before is kept.
    void start();
    void stop();
    bool isRecording() const;
    std::vector<Entry> entries() const;

    /// Presents the screen from the key window's top-most controller, only
    /// while recording and while it is not already shown.
    void show();
    bool isShown() const;
    /// The device was shaken: opens the screen in shake mode.
    void deviceShaken();

    /// Back to a new device's inspector: stopped, shake mode, nothing recorded.
    void reset();

private:
    class Recorder;
    HTTPTrafficInspector();
    void record(Entry entry);

    mutable std::mutex mutex_;
    GestureMode mode_ = GestureMode::shake;
    std::shared_ptr<Recorder> recorder_;
    std::vector<Entry> entries_;
    std::weak_ptr<platform::ui::ViewController> screen_;
};

struct NetworkInspectorWitness {
    std::function<void()> start;
    std::function<void()> stop;
    std::function<void()> show;
    std::function<bool()> isStarted;

    /// Over `HTTPTrafficInspector::shared()`.
    static NetworkInspectorWitness live();
    /// Does nothing and reports recording as off.
    static NetworkInspectorWitness noop();
};

}  // namespace secretmenu
