/*
 * Shows one FAQ entry as a question label above an answer label inside a scroll view. An entry may
 * be handed over before or after the view loads: setQuestion keeps it, and show copies its texts
 * into the labels once they exist. Each change asks for a layout pass, where both labels are
 * measured and the scrollable height is set from the result.
 */
#include "QuorvoSettings/FAQDetailsViewController.hpp"

#include <algorithm>
#include <cmath>

#include "SettingsStyle.hpp"
#include "platform/uikit/Font.hpp"
#include "platform/uikit/ScrollView.hpp"

namespace quorvo::settings {

using namespace platform::ui;

StatusBarStyle FAQDetailsViewController::preferredStatusBarStyle() const { return detail::palette().altStatusBarStyle; }

void FAQDetailsViewController::loadView() {
    auto root = std::make_shared<ScrollView>(Rect{0, 0, 375, 812});
    root->setAccessibilityIdentifier("FAQDetailsViewController");
    questionLabel = std::make_shared<Label>();
    questionLabel->setFrame({16, 16, 343, 48});
    questionLabel->setNumberOfLines(0);
    questionLabel->setAccessibilityIdentifier("FAQQuestionLabel");
    answerLabel = std::make_shared<Label>();
    answerLabel->setFrame({16, 72, 343, 600});
    answerLabel->setNumberOfLines(0);
    answerLabel->setAccessibilityIdentifier("FAQAnswerLabel");
    root->addSubview(questionLabel);
    root->addSubview(answerLabel);
    setView(root);
}

void FAQDetailsViewController::viewDidLoad() {
    ViewController::viewDidLoad();
    const auto& palette = detail::palette();
    view()->setBackgroundColor(palette.backgroundColor);
    detail::applyNavigationBarColors(*this);
    answerLabel->setText(std::nullopt);
    answerLabel->setTextColor(palette.altTextColor);
    answerLabel->setFont(Font::preferredFont(TextStyle::body));
    questionLabel->setText(std::nullopt);
    questionLabel->setTextColor(palette.textColor);
    questionLabel->setFont(Font::preferredFont(TextStyle::headline));
    // An entry set before loading could not reach the labels then, so it is shown now that they
    // are styled.
    if (question_) show();
}

// The question at the top, 16 points in from the edges, the answer 8 points
// under it, each as tall as its text at the view's width; the page scrolls
// when they are taller than the screen.
void FAQDetailsViewController::viewDidLayoutSubviews() {
    ViewController::viewDidLayoutSubviews();
    auto* scroll = dynamic_cast<ScrollView*>(view().get());
    if (!scroll) return;
    const double width = std::max(0.0, scroll->bounds().width() - 32);
    const auto fit = [&](Label& label, double top) {
        const bool empty = label.text().empty();
        // The height limit of 1e6 leaves the text free to wrap, and rounding up keeps a fraction
        // of a point from clipping the last line.
        const double height = empty ? 0 : std::ceil(label.sizeThatFits({width, 1e6}).height);
        label.setFrame({16, top, width, height});
        return top + height;
    };
    const double questionBottom = fit(*questionLabel, 16);
    const double answerBottom = fit(*answerLabel, questionBottom + 8);
    // At width 375 the labels get 343; a question 44 high ends at 60, an answer 100 high runs from
    // 68 to 168, and the content is 184 high.
    scroll->setContentSize({scroll->bounds().width(), answerBottom + 16});
}

void FAQDetailsViewController::setQuestion(std::shared_ptr<sdk::FAQObject> entry) {
    question_ = std::move(entry);
    // The labels are created in loadView, so before that the entry is just stored.
    if (isViewLoaded()) show();
}

void FAQDetailsViewController::show() {
    questionLabel->setText(question_ ? question_->question : std::nullopt);
    answerLabel->setText(question_ ? question_->answer : std::nullopt);
    view()->setNeedsLayout();
}

}  // namespace quorvo::settings
