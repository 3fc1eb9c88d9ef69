#pragma once
// The e-mail address of the account: a field (prefilled from the account
// record), a greeting and an explanation, and Save. Saving trims the text;
// an empty field finishes at once without a request; an address that fails
// the device's check shows the invalid-address banner; otherwise the field
// and Save are disabled while the address is sent (PUT "/v3/email"). A
// success hands the address to `onEmailChanged`, then finishes; the
// service's refusal of the form shows the invalid-address banner, a time-out
// the time-out banner, another failure its description, and a cancellation
// nothing — each leaves the field editable again. Finishing runs
// `onFinished` and, when `dismissOnFinished`, pops the screen.
//
// Identifiers: "SettingsEmailViewController", "SettingsEmailInput",
// "SettingsEmailSaveButton", "SettingsEmailEnvelope" (hidden on views less
// than 560 points high).
//
// The scene "email" of the storyboard "SettingsViewController" (the
// account page and the onboarding's e-mail step open it). Main thread only.
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "QuorvoUI/SyncIndicatorView.hpp"
#include "platform/foundation/NotificationCenter.hpp"
#include "platform/uikit/BarButtonItem.hpp"
#include "platform/uikit/ImageView.hpp"
#include "platform/uikit/Label.hpp"
#include "platform/uikit/LayoutConstraint.hpp"
#include "platform/uikit/TextField.hpp"
#include "platform/uikit/ViewController.hpp"

namespace quorvo::settings {

class SettingsEmailViewController : public platform::ui::ViewController, public platform::ui::TextFieldDelegate {
public:
    /// Views shorter than this hide the envelope picture.
    static constexpr double shortScreenHeight = 560;

    std::shared_ptr<platform::ui::TextField> textfield;
    std::shared_ptr<platform::ui::View> textfieldBackground;
    std::shared_ptr<platform::ui::Label> details;
    std::shared_ptr<platform::ui::Label> helloLabel;
    std::shared_ptr<platform::ui::View> envelopeContainer;
    std::shared_ptr<platform::ui::ImageView> envelopeImageView;
    std::shared_ptr<ui::SyncIndicatorView> syncIndicator;
    std::shared_ptr<platform::ui::LayoutConstraint> constraintContainerHeight;
    std::shared_ptr<platform::ui::BarButtonItem> saveButton;

    bool dismissOnFinished = true;
    std::function<void()> onFinished;
    std::function<void(std::optional<std::string>)> onEmailChanged;

    platform::ui::StatusBarStyle preferredStatusBarStyle() const override;
    void loadView() override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    bool textFieldShouldReturn(platform::ui::TextField& field) override;
    ~SettingsEmailViewController() override;

    void keyboardWillShow(const platform::Notification& notification);
    void pressedSave();
    void saveEmail();

private:
    void finishEmailEntry();
    void finished();
    void enableEditing();
    std::shared_ptr<platform::ui::View> container_;
    platform::NotificationCenter::ObserverToken keyboardObserver_;
};

}  // namespace quorvo::settings
