/*
 * Builds a simple message screen from labels and buttons and reports the user's choice to a
 * delegate. Loading the view lays out the recipients, the body and the two buttons in a vertical
 * stack; either button leads to finish(), which passes on the result without sending or dismissing
 * anything itself. Whether text can be sent is a separate process-wide flag that the screen does
 * not consult.
 */
#include "platform/uikit/MessageComposeViewController.hpp"

#include <atomic>

#include "platform/core/ResetHooks.hpp"
#include "platform/uikit/Button.hpp"
#include "platform/uikit/Label.hpp"
#include "platform/uikit/StackView.hpp"

namespace platform::ui {
namespace {

std::atomic<bool>& canSend() {
    // The first use sets the flag to true and registers the hook that restores it on reset.
    static std::atomic<bool> value = [] {
        registerResetHook("platform.ui.messageCompose", [] { canSend() = true; });
        return true;
    }();
    return value;
}

}  // namespace

bool MessageComposeViewController::canSendText() { return canSend(); }

void MessageComposeViewController::setCanSendText(bool can) { canSend() = can; }

void MessageComposeViewController::viewDidLoad() {
    auto stack = std::make_shared<StackView>();
    stack->setAxis(LayoutAxis::vertical);
    stack->setFrame(view()->bounds());
    std::string to;
    // The separator goes in only once there is text before it: "A" and "B" give "A, B".
    for (const auto& r : recipients) to += (to.empty() ? "" : ", ") + r;
    auto addLabel = [&](std::string text, const char* identifier) {
        auto label = std::make_shared<Label>();
        label->setText(std::move(text));
        label->setNumberOfLines(0);
        label->setAccessibilityIdentifier(identifier);
        stack->addArrangedSubview(label);
    };
    addLabel(to, "messageCompose.recipients");
    addLabel(body.value_or(""), "messageCompose.body");
    // The view tree owns the buttons and their handlers, so a strong reference here would keep the
    // controller alive through its own view.
    std::weak_ptr<Responder> weak = weak_from_this();
    auto addButton = [&](const char* title, const char* identifier, MessageComposeResult result) {
        auto button = std::make_shared<Button>(ButtonType::system);
        button->setTitle(title);
        button->setAccessibilityIdentifier(identifier);
        button->addTarget(
            [weak, result](Control&) {
                if (auto self = std::static_pointer_cast<MessageComposeViewController>(weak.lock())) self->finish(result);
            },
            ControlEvent::touchUpInside);
        stack->addArrangedSubview(button);
    };
    addButton("Send", "messageCompose.send", MessageComposeResult::sent);
    addButton("Cancel", "messageCompose.cancel", MessageComposeResult::cancelled);
    view()->addSubview(stack);
}

void MessageComposeViewController::finish(MessageComposeResult result) {
    if (finished_) return;
    // Set before the delegate is called, so a second tap or a nested call reports nothing more.
    finished_ = true;
    if (auto delegate = messageComposeDelegate.lock()) delegate->messageComposeViewControllerDidFinish(*this, result);
}

}  // namespace platform::ui
