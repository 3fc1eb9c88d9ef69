#pragma once
// The application's own dialog: a dimmed full-screen overlay with a card
// holding an optional header image, title, message, description
// paragraphs, link-style rows, a text field, a column of large buttons and
// close and back buttons. `Alert` is the builder a caller fills and shows;
// `QvoAlertViewController` (QvoAlertViewController.hpp) lays the content out
// and reports the user's choice.
//
//   Alert alert("Rate us", "Do you like Quorvo?", AlertStyle::popup);
//   alert.addButton("Yes", [] { ... });                    // closes the dialog
//   alert.addTextInputButton("Tell us more", "Send", [](std::optional<std::string> text) { ... });
//   alert.show(presenter, true);                           // on a later main turn
//
// Buttons show in the order added; a button with `dismisses` false keeps
// the dialog open. The content must be complete before `show`.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/uikit/AttributedString.hpp"
#include "platform/uikit/Color.hpp"
#include "platform/uikit/Font.hpp"
#include "platform/uikit/Image.hpp"

namespace platform::ui {
class ViewController;
}

namespace quorvo::ui {

class QvoAlertViewController;

enum class AlertStyle { popup, review };

struct AlertButton {
    std::string title;
    bool dismisses = true;
    platform::ui::Color textColor;
    platform::ui::Font font;
    platform::ui::Color backgroundColor;
    std::function<void()> handler;
};

struct AlertDisclosureButton {
    std::string title;
    platform::ui::Color textColor;
    std::function<void()> handler;
};

struct AlertInfo {
    std::optional<std::string> title;
    std::optional<std::string> message;
    std::vector<AlertButton> buttons;
    std::optional<std::vector<AlertDisclosureButton>> disclosureButtons;
    std::optional<std::vector<platform::ui::AttributedString>> descriptions;
    bool isBackButtonHidden = true;
    std::optional<platform::ui::Image> headerImage;
    std::optional<std::string> placeholderText;
};

class Alert {
public:
    Alert(std::optional<std::string> title, std::optional<std::string> message, AlertStyle style);
    virtual ~Alert() = default;

    std::shared_ptr<QvoAlertViewController> qvoAlertViewController;
    std::optional<AlertInfo> alertInfo;
    std::function<void()> onClose;
    std::function<void()> onBack;

    /// A dismissing button in black semibold 17 pt on pale grey.
    void addButton(std::string title, std::function<void()> handler = {});
    virtual void addDisclosureButton(std::string title, platform::ui::Color textColor,
                                     std::function<void()> handler = {});
    /// Shows the text field with the placeholder and adds a button whose tap
    /// hands the typed text to the handler (nothing while the field holds
    /// exactly the placeholder).
    void addTextInputButton(std::optional<std::string> placeholderText, std::string title,
                            std::function<void(std::optional<std::string>)> handler);
    /// On a later turn of the main queue, presents the screen over full
    /// screen with a cross-dissolve. Without a presenter nothing happens.
    virtual void show(const std::shared_ptr<platform::ui::ViewController>& presenter, bool animated);
};

}  // namespace quorvo::ui
