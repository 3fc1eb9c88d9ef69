/*
 * Holds one alert choice: its title, style, enabled state and the handler to call with the action
 * itself.
 */
#pragma once
// An action of an alert controller.
#include <functional>
#include <memory>
#include <string>

namespace platform::ui {

enum class AlertActionStyle { defaultStyle = 0, cancel = 1, destructive = 2 };

class AlertAction {
public:
    using Handler = std::function<void(AlertAction&)>;
    // Without a handler the stored function is empty, and calling an empty std::function throws,
    // so test it first.
    static std::shared_ptr<AlertAction> make(std::string title, AlertActionStyle style, Handler handler = {});

    const std::string& title() const { return title_; }
    AlertActionStyle style() const { return style_; }
    bool isEnabled() const { return enabled_; }
    void setEnabled(bool enabled);
    const Handler& handler() const { return handler_; }
    // A single slot: assigning a new callback replaces the previous one.
    std::function<void()> onChange;

private:
    std::string title_;
    AlertActionStyle style_ = AlertActionStyle::defaultStyle;
    bool enabled_ = true;
    Handler handler_;
};

}  // namespace platform::ui
