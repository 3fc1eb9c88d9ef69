#pragma once
// One frequently asked question with its answer (the scene "details" of the
// storyboard "FAQ"). An entry set before the view loads is shown when it
// does. Identifiers: "FAQDetailsViewController", "FAQQuestionLabel",
// "FAQAnswerLabel". Main thread only.
#include <memory>

#include "QuorvoSDK/FAQObject.hpp"
#include "platform/uikit/Label.hpp"
#include "platform/uikit/ViewController.hpp"

namespace quorvo::settings {

class FAQDetailsViewController : public platform::ui::ViewController {
public:
    std::shared_ptr<platform::ui::Label> answerLabel;
    std::shared_ptr<platform::ui::Label> questionLabel;

    const std::shared_ptr<sdk::FAQObject>& question() const { return question_; }
    void setQuestion(std::shared_ptr<sdk::FAQObject> entry);

    platform::ui::StatusBarStyle preferredStatusBarStyle() const override;
    void loadView() override;
    void viewDidLoad() override;
    void viewDidLayoutSubviews() override;

private:
    void show();
    std::shared_ptr<sdk::FAQObject> question_;
};

}  // namespace quorvo::settings
