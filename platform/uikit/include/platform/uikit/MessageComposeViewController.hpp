#pragma once
// The system's text-message composer (MFMessageComposeViewController), as a
// presented controller the user (a test or the host) completes. Headless it
// shows the recipients and the body as labels ("messageCompose.recipients",
// "messageCompose.body") with "Send" and "Cancel" buttons
// ("messageCompose.send", "messageCompose.cancel"); either ends it with
// that result through the delegate, which dismisses it. `finish` plays any
// result, failed included.
//
//   if (MessageComposeViewController::canSendText()) {
//       auto composer = std::make_shared<MessageComposeViewController>();
//       composer->body = "KTDFTH";
//       composer->recipients = {"10086"};
//       composer->messageComposeDelegate = self;
//       present(composer, true);
//   }
//
// `canSendText` is true unless set (a reset restores it). Main thread only.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/uikit/ViewController.hpp"

namespace platform::ui {

enum class MessageComposeResult { cancelled = 0, sent = 1, failed = 2 };

class MessageComposeViewController;

class MessageComposeViewControllerDelegate {
public:
    virtual ~MessageComposeViewControllerDelegate() = default;
    virtual void messageComposeViewControllerDidFinish(MessageComposeViewController& controller,
                                                       MessageComposeResult result) = 0;
};

class MessageComposeViewController : public ViewController {
public:
    static bool canSendText();
    static void setCanSendText(bool can);

    std::optional<std::string> body;
    std::vector<std::string> recipients;
    std::weak_ptr<MessageComposeViewControllerDelegate> messageComposeDelegate;

    /// The user ends the message with `result`: the delegate is told once.
    void finish(MessageComposeResult result);

    void viewDidLoad() override;

private:
    bool finished_ = false;
};

}  // namespace platform::ui
