#pragma once
// The screen of the application's own dialog (see Alert.hpp): made from the
// storyboard named after its class, it fills its outlets from `alertInfo`
// while its view loads, dims what lies behind (black at 0.7), raises the card
// over the keyboard and keeps it from scrolling sideways. Every way out (a
// dismissing button, a disclosure row, close, back) dismisses it, animated.
//
// Identifiers: "QvoAlertTitle", "QvoAlertMessage", "QvoAlertTextView",
// "QvoAlertClose", "QvoAlertBack", and "QvoAlertButton<n>" (from 0).
// Main thread only.
#include <functional>
#include <memory>
#include <optional>

#include "QuorvoUI/Alert.hpp"
#include "QuorvoUI/BaseViewController.hpp"
#include "platform/foundation/NotificationCenter.hpp"
#include "platform/uikit/Button.hpp"
#include "platform/uikit/ImageView.hpp"
#include "platform/uikit/Label.hpp"
#include "platform/uikit/ScrollView.hpp"
#include "platform/uikit/StackView.hpp"
#include "platform/uikit/TextView.hpp"

namespace quorvo::ui {

// A text view's delegate is a scroll view's delegate too: the one base serves
// both the text view and the scroll view (a second, direct base would make the
// scroll delegate an ambiguous base that no cast finds).
class QvoAlertViewController : public BaseViewController,
                               public platform::ui::TextViewDelegate {
public:
    QvoAlertViewController();
    ~QvoAlertViewController() override;

    std::function<void()> onClose;
    std::function<void()> onBack;
    std::shared_ptr<platform::ui::ScrollView> scrollView;
    std::shared_ptr<platform::ui::Button> closeButton;
    std::shared_ptr<platform::ui::Button> backButton;
    std::shared_ptr<platform::ui::StackView> buttonStack;
    std::shared_ptr<platform::ui::StackView> viewStack;
    std::optional<AlertInfo> alertInfo;
    std::optional<AlertStyle> alertStyle;
    std::shared_ptr<platform::ui::Label> titleLabel;
    std::shared_ptr<platform::ui::Label> bodyLabel;
    std::shared_ptr<platform::ui::ImageView> titleImageView;
    std::shared_ptr<platform::ui::TextView> textView;

    void closeTapped() override;
    void backTapped();
    void keyboardWillShow(const platform::Notification& notification);
    void keyboardWillHide(const platform::Notification& notification);
    /// The text typed into the field: nothing while it shows the placeholder.
    std::optional<std::string> typedText() const;

    void loadView() override;
    void viewDidLoad() override;

    void textViewDidBeginEditing(platform::ui::TextView& textView) override;
    void textViewDidEndEditing(platform::ui::TextView& textView) override;
    void scrollViewDidScroll(platform::ui::ScrollView& scrollView) override;

    std::shared_ptr<platform::ui::Button> makeButton(const AlertButton& button);
    void addDescription(const platform::ui::AttributedString& description);

private:
    void fillOutlets();
    void layoutCard();
    std::vector<platform::NotificationCenter::ObserverToken> observers_;
};

}  // namespace quorvo::ui
