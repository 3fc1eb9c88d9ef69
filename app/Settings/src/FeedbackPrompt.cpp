/*
 * Runs a chain of alerts asking how the app is liked, with button handlers building the next
 * alert. A good rating leads to the App Store review page; the middle and low ones collect typed
 * feedback, then offer a list of common problems with illustrated answers. install registers the
 * start of the chain with the review manager, and the steps carry that manager as a weak pointer,
 * so the chain stops once it is gone. Alerts go through whenRootIsFree, which waits for the
 * previous one to leave the key window's root before showing the next.
 */
#include "QuorvoSettings/FeedbackPrompt.hpp"

#include "QuorvoLocalization/Localization.hpp"
#include "QuorvoManagers/AnalyticsManager.hpp"
#include "QuorvoSettings/ReviewScreens.hpp"
#include "QuorvoSettings/SettingsViews.hpp"
#include "QuorvoUI/Alert.hpp"
#include "QuorvoUI/ColorHelpers.hpp"
#include "SettingsStyle.hpp"
#include "platform/app/Application.hpp"
#include "platform/concurrency/DispatchQueue.hpp"
#include "platform/foundation/Bundle.hpp"
#include "platform/foundation/URL.hpp"
#include "platform/services/Zendesk.hpp"
#include "platform/uikit/Window.hpp"
#include "platform/foundation/Concatenated.hpp"

namespace quorvo::settings {

using namespace platform::ui;
using managers::AnalyticsEvent;
using Manager = FeedbackPrompt::Manager;

namespace {

// Waiting is limited: 100 polls 0.05 seconds apart come to about 5 seconds.
constexpr double presenterPoll = 0.05;
constexpr int presenterPolls = 100;

std::string text(const char* key) { return ui::localized(key); }

void track(AnalyticsEvent event) { managers::AnalyticsManager::shared()->trackEvent(event); }

std::shared_ptr<ViewController> keyRoot() {
    auto* window = Window::keyWindow();
    return window ? window->rootViewController() : nullptr;
}

/// Hands the key window's root to `present` once the screen it presented
/// before has gone (a tap's next step starts while its alert still closes).
void whenRootIsFree(std::function<void(const std::shared_ptr<ViewController>&)> present, int polls = presenterPolls) {
    // Even the first try runs in a later turn of the main queue, so a tap handler on that queue
    // returns first.
    platform::DispatchQueue::main().async([present = std::move(present), polls] {
        auto root = keyRoot();
        // With no key window or no root there is nothing to present on, and the request is dropped
        // without another try.
        if (!root) return;
        // While something is still presented, try again with one poll fewer. At zero the wait is
        // over and present is called even though the root is busy.
        if (root->presentedViewController() && polls > 0) {
            platform::DispatchQueue::main().asyncAfter(platform::DispatchTime::now() + presenterPoll,
                                                       [present, polls] { whenRootIsFree(present, polls - 1); });
            return;
        }
        present(root);
    });
}

void showWhenFree(std::shared_ptr<ui::Alert> alert) {
    // The closure owns the alert, whose builder has already returned by the time it is shown.
    whenRootIsFree([alert](const std::shared_ptr<ViewController>& root) { alert->show(root, true); });
}

std::shared_ptr<ui::Alert> reviewAlert(std::optional<std::string> title, std::optional<std::string> message) {
    return std::make_shared<ui::Alert>(std::move(title), std::move(message), ui::AlertStyle::review);
}

/// A step of the chain on the manager, while it lives.
std::function<void()> step(Manager manager, void (*next)(Manager)) {
    // The lock is tested and let go before next runs, so a step that touches the manager has to
    // lock it again.
    return [manager, next] {
        if (manager.lock()) next(manager);
    };
}

Color blue() { return ui::colorFromHex("007DF6"); }

/// A dismissing button with regular 17-point text on a clear background.
void addPlainButton(ui::Alert& alert, std::string title, Color color, std::function<void()> handler) {
    // Without alertInfo there is no button list to extend, and the button is left out.
    if (!alert.alertInfo) return;
    alert.alertInfo->buttons.push_back(ui::AlertButton{std::move(title), true, color,
                                                       Font::systemFont(17, FontWeight::regular), Color::clear(),
                                                       std::move(handler)});
}

// If the asset is missing, an image with its name and a size of 60 by 52 takes its place.
Image heart() { return Image::named("Icon.Heart").value_or(Image("Icon.Heart", {60, 52})); }

// One row of the problems list: the button's text key, the event a tap sends, and the title, text
// and arguments of the answer. The arguments come from a function, so localized words are looked
// up at the tap and not when the static table is built.
struct Problem {
    const char* row;
    AnalyticsEvent event;
    const char* title;
    bool titleOnNewLine;
    const char* answer;
    std::vector<std::string> (*arguments)();
};

// The order matters twice: the localized answer is filled from this list, and highlightedAnswer
// walks it in the same sequence. The emoji words are markers that are later swapped for pictures.
std::vector<std::string> incomingArguments() {
    return {text("label.open"), "emoji_qvo", ui::appShortName(), "emoji_record", text("label.record_button"),
            "emoji_call", "emoji_merge", text("label.merge_calls")};
}
// Matches the incoming list except for emoji_add before emoji_merge, which makes nine arguments
// instead of eight. The two lists cannot share one answer text.
std::vector<std::string> outgoingArguments() {
    return {text("label.open"), "emoji_qvo", ui::appShortName(), "emoji_record", text("label.record_button"),
            "emoji_call", "emoji_add", "emoji_merge", text("label.merge_calls")};
}
std::vector<std::string> accessArguments() {
    return {"emoji_play", text("label.play_button"), "emoji_record", text("label.record_button")};
}
// For answers without inserted words; highlightedAnswer then has nothing to style and returns the
// text plain.
std::vector<std::string> noArguments() { return {}; }

// The problems alert adds its buttons in this order. The last three rows reuse the button's text
// as the answer's title and put it on a new line. A new problem needs just a row here.
const Problem problems[] = {
    {"label.unable_to_record_incoming_calls", AnalyticsEvent::reviewAlertTapUnableRecordIncomingCalls,
     "label.how_record_incoming_calls", false, "label.how_record_incoming_calls_answer", incomingArguments},
    {"label.unable_to_record_outgoing_calls", AnalyticsEvent::reviewAlertTapUnableRecordOutgoingCalls,
     "label.how_record_outgoing_calls", false, "label.how_record_outgoing_calls_answer", outgoingArguments},
    {"label.cant_access_recorded_calls", AnalyticsEvent::reviewAlertTapCantAccessRecordedCalls,
     "label.cant_access_recorded_calls", true, "label.cant_access_recorded_calls_answer", accessArguments},
    {"label.cant_transcribe_calls", AnalyticsEvent::reviewAlertTapCantTranscribeCalls, "label.cant_transcribe_calls",
     true, "label.cant_transcribe_calls_answer", noArguments},
    {"label.call_recording_line_unavailable", AnalyticsEvent::reviewAlertTapRecordingLineUnavailable,
     "label.call_recording_line_unavailable", true, "label.call_recording_line_unavailable_answer", noArguments},
};

}  // namespace

void FeedbackPrompt::install() {
    managers::QvoReviewManager::setChainPresenter([](managers::QvoReviewManager& manager) {
        // Passing a weak pointer keeps a waiting alert from holding the manager alive. The manager
        // must be owned by a shared pointer, otherwise the weak one is empty and no button leads
        // on.
        showCustomReviewAlert(manager.weak_from_this());
    });
}

void FeedbackPrompt::trackTap(Manager manager, AnalyticsEvent event, void (*next)(Manager)) {
    track(event);
    // The tap is counted even if the manager has gone; just the next alert depends on it.
    if (manager.lock()) next(manager);
}

void FeedbackPrompt::showCustomReviewAlert(Manager manager) {
    auto alert = reviewAlert(text("label.how_are_you_enjoying_qvo"), text("label.hear_your_feedback"));
    alert->addButton(text("label.its_great") + " \U0001F970",
                     [manager] { trackTap(manager, AnalyticsEvent::reviewAlertTapGreat, showGreatAlert); });
    alert->addButton(text("label.its_okay") + " \U0001F642",
                     [manager] { trackTap(manager, AnalyticsEvent::reviewAlertTapOkey, showOkayAlert); });
    alert->addButton(text("label.its_not_okay") + " \u2639\uFE0F",
                     [manager] { trackTap(manager, AnalyticsEvent::reviewAlertTapNotOkey, showNotOkayAlert); });
    alert->onClose = [] { track(AnalyticsEvent::reviewAlertClose); };
    showWhenFree(alert);
}

void FeedbackPrompt::showGreatAlert(Manager manager) {
    auto alert = reviewAlert(text("label.awesome"), text("label.would_you_share_feedback_in_app_store"));
    alert->addButton(text("label.leave_feedback"), step(manager, openWriteReviewPage));
    alert->addButton(text("label.no_not_now"), step(manager, showMaybeNextTimeAlert));
    showWhenFree(alert);
}

void FeedbackPrompt::showOkayAlert(Manager manager) {
    auto alert = reviewAlert(text("label.thank.you"), text("label.would_you_like_to_tell_us_more"));
    // A plain step passes nothing but the manager, so this lambda supplies the placeholder key,
    // rating 3 and the title as well. showNotOkayAlert does the same with rating 1.
    alert->addButton(text("label.leave_feedback"), [manager] {
        if (manager.lock()) showFeedbackInputAlert(manager, "label.the_call_recording_was_great_but", 3, okayTitle);
    });
    alert->addButton(text("label.no_not_now"), step(manager, showMaybeNextTimeAlert));
    showWhenFree(alert);
}

void FeedbackPrompt::showNotOkayAlert(Manager manager) {
    auto alert = reviewAlert(text("label.sorry_to_hear_that"), text("label.share_more_about_your_experience"));
    alert->addButton(text("label.leave_feedback"), [manager] {
        if (manager.lock())
            showFeedbackInputAlert(manager, "label.would_you_like_to_tell_what_went_wrong", 1, notOkayTitle);
    });
    alert->addButton(text("label.no_not_now"), step(manager, showMaybeNextTimeAlert));
    showWhenFree(alert);
}

void FeedbackPrompt::showFeedbackInputAlert(Manager manager, const std::string& placeholderKey, int rating,
                                            const std::string& title) {
    auto alert = reviewAlert(text("label.sorry_to_hear_that"), text("label.share_more_about_your_experience"));
    alert->addTextInputButton(ui::localized(placeholderKey), text("label.next"),
                              [manager, rating, title](std::optional<std::string> typed) {
                                  if (!manager.lock()) return;
                                  // Without typed text nothing is sent, but the problems list
                                  // follows either way.
                                  if (typed) sendFeedback(rating, title, *typed, feedbackSource);
                                  showProblemsAlert(manager);
                              });
    showWhenFree(alert);
}

void FeedbackPrompt::showMaybeNextTimeAlert(Manager manager) {
    // The questions end here, so the manager's flag is cleared before the closing alert, whose
    // button has no further step.
    if (auto self = manager.lock()) self->isPresented = false;
    auto alert = reviewAlert(text("label.ok_maybe_next_time"), text("label.in_meantime_enjoy_using_qvo"));
    alert->addButton(text("label.finish"));
    showWhenFree(alert);
}

void FeedbackPrompt::openWriteReviewPage(Manager manager) {
    // Cleared first, so the flag is reset even when the store ID is missing or the URL cannot be
    // built.
    if (auto self = manager.lock()) self->isPresented = false;
    const auto identifier = detail::infoText("App Store ID");
    if (!identifier) return;
    const auto url = platform::URL::make(std::string(appStoreWebHost) + "/app/id" + *identifier +
                                         "?action=write-review");
    if (url) platform::app::Application::shared()->open(*url);
}

void FeedbackPrompt::showProblemsAlert(Manager manager) {
    auto alert = reviewAlert(text("label.problems_while_using_QVO"), std::nullopt);
    for (const auto& problem : problems) {
        // Points into the static table, so it stays valid for as long as the alert's handler may
        // run.
        const Problem* row = &problem;
        alert->addDisclosureButton(text(problem.row), Color::black(), [manager, row] {
            if (!manager.lock()) return;
            track(row->event);
            // The same list fills the answer and then tells highlightedAnswer what to look for, so
            // what was inserted is what gets styled. In the incoming answer emoji_record goes in
            // as a word and is then replaced by its picture.
            const auto arguments = row->arguments();
            const std::string title = platform::concatenated(row->titleOnNewLine ? "\n" : "", text(row->title));
            showAnswerAlert(manager, title, {highlightedAnswer(ui::localized(row->answer, arguments), arguments)});
        });
    }
    alert->addButton(text("label.resolved_my_issue"), [manager] {
        trackTap(manager, AnalyticsEvent::reviewAlertTapResolvedIssue, showResolvedIssueAlert);
    });
    alert->addButton(text("label.having_a_different_issue"), [manager] {
        trackTap(manager, AnalyticsEvent::reviewAlertTapHavingDifferentIssue, showDifferentIssueAlert);
    });
    // Has to follow the calls above, because back() is taken to be the button added last, the one
    // for a different issue.
    if (alert->alertInfo) alert->alertInfo->buttons.back().textColor = blue();
    showWhenFree(alert);
}

void FeedbackPrompt::showAnswerAlert(Manager manager, const std::string& title,
                                     std::vector<AttributedString> descriptions) {
    auto alert = reviewAlert(title, std::nullopt);
    if (alert->alertInfo) {
        alert->alertInfo->descriptions = std::move(descriptions);
        alert->alertInfo->isBackButtonHidden = false;
    }
    // Back builds a new problems list instead of returning to the old alert, so several answers
    // can be read in turn.
    alert->onBack = step(manager, showProblemsAlert);
    showWhenFree(alert);
}

// Gives the picture for a marker word. Ordinary words and missing assets yield no value, and the
// caller then leaves the word as bold text.
std::optional<Image> FeedbackPrompt::emojiImage(const std::string& word) {
    static const std::pair<const char*, const char*> emoji[] = {
        {"emoji_qvo", "Emoji.QVO"},     {"emoji_record", "Emoji.Record"}, {"emoji_merge", "Emoji.Merge"},
        {"emoji_add", "Emoji.Add"},     {"emoji_call", "Emoji.Call"},     {"emoji_play", "Emoji.Play"},
    };
    for (const auto& [placeholder, asset] : emoji) {
        if (word == placeholder) return Image::named(asset);
    }
    return std::nullopt;
}

AttributedString FeedbackPrompt::highlightedAnswer(const std::string& answer,
                                                   const std::vector<std::string>& highlights) {
    AttributedString styled(answer);
    for (const auto& word : highlights) {
        // Looked up afresh for each word, since swapping a marker for one character shifts
        // everything behind it. emoji_record has 12 characters, so later text moves 11 places
        // forward.
        const TextRange range = styled.range(word);
        // An empty or absent word ends the loop, and the words after it in the list stay unstyled.
        if (range.location == TextRange::notFound || word.empty()) break;
        TextAttributes bold;
        bold.font = Font::boldSystemFont(17);
        // Bold is applied before the picture is tried, so a word without one, or whose picture
        // gives no PNG data, still stands out.
        styled.addAttributes(bold, range);
        const auto picture = emojiImage(word);
        const auto png = picture ? picture->pngData() : std::nullopt;
        if (!png) continue;
        TextAttributes inlined;
        inlined.font = bold.font;
        inlined.attachment = TextAttachment{std::nullopt, *png, "public.png", Rect{0, 0, 15, 15}};
        // U+FFFC is the object replacement character, which holds the place of an attachment in
        // text. At 15 by 15 points the picture fits a line of 17-point type.
        styled.replaceCharacters(range, AttributedString("\uFFFC", inlined));
    }
    return styled;
}

void FeedbackPrompt::showResolvedIssueAlert(Manager manager) {
    auto alert = reviewAlert(text("label.thank.you"), text("label.your_feedback_will_help_us") + "\n\n" +
                                                          text("label.would_you_share_feedback_in_app_store"));
    if (alert->alertInfo) alert->alertInfo->headerImage = heart();
    alert->addButton(text("label.leave_feedback"), step(manager, openWriteReviewPage));
    alert->addButton(text("label.no_not_now"), step(manager, showMaybeNextTimeAlert));
    showWhenFree(alert);
}

void FeedbackPrompt::showDifferentIssueAlert(Manager manager) {
    auto alert = reviewAlert(text("label.thank.you"), std::nullopt);
    if (alert->alertInfo) alert->alertInfo->headerImage = heart();
    addPlainButton(*alert, text("label.please_see_our_faq"), blue(), step(manager, showHelpCenter));
    addPlainButton(*alert, text("label.would_you_like_to_tell_us_more"), Color::black(), {});
    alert->addButton(text("label.leave_feedback"), step(manager, openWriteReviewPage));
    alert->addButton(text("label.no_not_now"), step(manager, showMaybeNextTimeAlert));
    showWhenFree(alert);
}

// The parameter is there to fit the signature that step expects; the help center itself does not
// use the manager.
void FeedbackPrompt::showHelpCenter(Manager) {
    namespace zendesk = platform::services::zendesk;
    track(AnalyticsEvent::reviewAlertTapShowFAQ);
    auto navigation = std::make_shared<SettingsNavigationController>();
    detail::styleHelpCenter(&navigation->navigationBar());
    navigation->setViewControllers({zendesk::HelpCenter::buildHelpCenterOverview({})});
    // Waits for the fixed delay and then for the root to be free. Capturing navigation by value
    // keeps the controller alive until it is presented.
    platform::DispatchQueue::main().asyncAfter(platform::DispatchTime::now() + helpCenterDelay, [navigation] {
        whenRootIsFree([navigation](const std::shared_ptr<ViewController>& root) { root->present(navigation, true); });
    });
}

}  // namespace quorvo::settings
