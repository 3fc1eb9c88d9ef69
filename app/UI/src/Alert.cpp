/*
 * Collects the content of a dialog and hands it to a screen controller that is created together
 * with the alert. The add methods only append to alertInfo; nothing reaches the screen until show
 * copies that data, with the close and back handlers, into a block on the main queue. Buttons and
 * handlers therefore have to be set before show is called.
 */
#include "QuorvoUI/Alert.hpp"

#include "QuorvoUI/ColorHelpers.hpp"
#include "QuorvoUI/HostedControl.hpp"
#include "QuorvoUI/QvoAlertViewController.hpp"
#include "QuorvoUI/ViewControllerHelpers.hpp"
#include "platform/concurrency/DispatchQueue.hpp"

namespace quorvo::ui {

using namespace platform::ui;

Alert::Alert(std::optional<std::string> title, std::optional<std::string> message, AlertStyle style) {
    // Has to come before instantiate, which looks for the storyboard named after the class and
    // falls back to a plain controller when it finds none.
    registerKitInterfaceFiles();
    qvoAlertViewController = instantiate<QvoAlertViewController>();
    qvoAlertViewController->alertStyle = style;
    AlertInfo info;
    info.title = std::move(title);
    info.message = std::move(message);
    // An empty list, not an absent one: addDisclosureButton drops its row when the list is absent.
    info.disclosureButtons = std::vector<AlertDisclosureButton>{};
    alertInfo = std::move(info);
}

void Alert::addButton(std::string title, std::function<void()> handler) {
    if (!alertInfo) return;
    alertInfo->buttons.push_back(AlertButton{std::move(title), true, Color::black(),
                                             Font::systemFont(17, FontWeight::semibold), colors::paleGray(),
                                             std::move(handler)});
}

void Alert::addDisclosureButton(std::string title, Color textColor, std::function<void()> handler) {
    if (!alertInfo || !alertInfo->disclosureButtons) return;
    alertInfo->disclosureButtons->push_back({std::move(title), textColor, std::move(handler)});
}

// Each call adds a button but overwrites the placeholder, so the last one given wins. The handler
// receives nothing when the screen is gone or its field still shows the placeholder.
void Alert::addTextInputButton(std::optional<std::string> placeholderText, std::string title,
                               std::function<void(std::optional<std::string>)> handler) {
    if (!alertInfo) return;
    alertInfo->placeholderText = std::move(placeholderText);
    // Weak because the screen later stores the info that holds this handler; a strong pointer
    // would make the two keep each other alive.
    std::weak_ptr<QvoAlertViewController> screen = qvoAlertViewController;
    addButton(std::move(title), [screen, handler] {
        auto controller = screen.lock();
        if (handler) handler(controller ? controller->typedText() : std::nullopt);
    });
}

void Alert::show(const std::shared_ptr<ViewController>& presenter, bool animated) {
    if (!presenter) return;
    // Copies are captured instead of `this`, so the alert may be destroyed before the block runs.
    auto screen = qvoAlertViewController;
    auto info = alertInfo;
    auto close = onClose;
    auto back = onBack;
    std::weak_ptr<ViewController> weakPresenter = presenter;
    platform::DispatchQueue::main().async([screen, info, close, back, weakPresenter, animated] {
        auto from = weakPresenter.lock();
        if (!from || !screen) return;
        screen->modalPresentationStyle = ModalPresentationStyle::overFullScreen;
        screen->modalTransitionStyle = ModalTransitionStyle::crossDissolve;
        // Set before presenting, since the screen fills its outlets from this data while its view
        // loads.
        screen->alertInfo = info;
        screen->onClose = close;
        screen->onBack = back;
        from->present(screen, animated);
    });
}

}  // namespace quorvo::ui
