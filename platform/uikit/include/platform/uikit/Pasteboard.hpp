#pragma once
// The general pasteboard (UIPasteboard.general): one text slot shared by
// the whole device. A new world starts with an empty pasteboard.
//
//   platform::ui::Pasteboard::general().setString("copied");
//   auto text = platform::ui::Pasteboard::general().string();
//
// Threading: any thread.
#include <mutex>
#include <optional>
#include <string>

namespace platform::ui {

class Pasteboard {
public:
    static Pasteboard& general();

    /// The text on the pasteboard, none when it holds none.
    std::optional<std::string> string() const;
    void setString(std::string text);
    /// Empties the pasteboard (a new device).
    void clear();

private:
    mutable std::mutex mutex_;
    std::optional<std::string> string_;
};

}  // namespace platform::ui
