#pragma once
// An alert or action sheet. Presented, it stays over its presenter (which
// neither disappears nor reappears). Its view holds the title and message
// labels, the text fields and one button per action (cancel last in a
// sheet); tapping a button dismisses the alert and then runs the action's
// handler, as the platform does.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/uikit/AlertAction.hpp"
#include "platform/uikit/ViewController.hpp"

namespace platform::ui {

class Button;
class Label;
class TextField;

enum class AlertControllerStyle { actionSheet = 0, alert = 1 };

class AlertController : public ViewController {
public:
    AlertController(std::optional<std::string> title, std::optional<std::string> message,
                    AlertControllerStyle style);
    static std::shared_ptr<AlertController> make(std::optional<std::string> title,
                                                 std::optional<std::string> message,
                                                 AlertControllerStyle style);

    const std::optional<std::string>& alertTitle() const { return alertTitle_; }
    void setAlertTitle(std::optional<std::string> title);
    const std::optional<std::string>& message() const { return message_; }
    void setMessage(std::optional<std::string> message);
    AlertControllerStyle preferredStyle() const { return style_; }

    /// A second cancel action goes to the fatal hook, as the platform traps.
    void addAction(std::shared_ptr<AlertAction> action);
    const std::vector<std::shared_ptr<AlertAction>>& actions() const { return actions_; }
    std::shared_ptr<AlertAction> preferredAction;
    /// Text fields exist only in alerts (an action sheet traps).
    void addTextField(std::function<void(TextField&)> configure = {});
    const std::vector<std::shared_ptr<TextField>>& textFields() const { return fields_; }

    /// What a tap on the action's button does: dismiss, then the handler.
    void performAction(const AlertAction& action);
    /// The button that shows the action (after the view loaded).
    Button* buttonFor(const AlertAction& action) const;

    void loadView() override;
    void viewDidLoad() override;
    /// The first text field becomes first responder (the keyboard shows
    /// with the alert) unless one of the fields is already.
    void viewDidAppear(bool animated) override;
    /// The box and its texts take the colours of the new appearance; the
    /// field being typed into keeps the keyboard and its text.
    void traitCollectionDidChange(const TraitCollection& previous) override;
    /// Runs the platform's step, then the extension when one is installed.
    void viewDidDisappear(bool animated) override;

    /// An extension of every alert's did-disappear step (what an app's
    /// category override of `viewDidDisappear` does); null removes it.
    using DisappearExtension = std::function<void(AlertController&, bool animated)>;
    static void setDidDisappearExtension(DisappearExtension extension);

private:
    void rebuild();
    std::optional<std::string> alertTitle_;
    std::optional<std::string> message_;
    AlertControllerStyle style_;
    std::vector<std::shared_ptr<AlertAction>> actions_;
    std::vector<std::shared_ptr<TextField>> fields_;
    std::shared_ptr<View> box_;
    std::shared_ptr<Label> titleLabel_;
    std::shared_ptr<Label> messageLabel_;
    std::vector<std::pair<const AlertAction*, std::shared_ptr<Button>>> buttons_;
    bool acting_ = false;
};

}  // namespace platform::ui
