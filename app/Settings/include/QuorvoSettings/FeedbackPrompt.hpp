#pragma once
// The how-are-you-enjoying chain that the prompt manager
// (`managers::QvoReviewManager`) starts: alerts of the kit's review style,
// shown from the key window's root controller, each after the one before
// has gone.
//
//   how are you enjoying → great   → App Store review link | maybe next time
//                        → okay    → feedback text (rating 3) → problem list
//                        → not okay→ feedback text (rating 1) → problem list
//   problem list → an answer (back returns to the list) | resolved | a
//   different issue (help centre, review link, maybe next time)
//
// A typed feedback text goes to the app API as {rating, fixed answer title,
// the text, "review manager"}; nothing is sent when nothing was handed over.
// The chain's actions hold the manager weakly. Main thread only.
#include <memory>
#include <string>
#include <vector>

#include "QuorvoManagers/AnalyticsVocabulary.hpp"
#include "QuorvoManagers/ReviewManager.hpp"
#include "platform/uikit/AttributedString.hpp"
#include "platform/uikit/Image.hpp"

namespace quorvo::settings {

class FeedbackPrompt {
public:
    using Manager = std::weak_ptr<managers::QvoReviewManager>;

    static constexpr const char* okayTitle = "It's okay \U0001F642";
    static constexpr const char* notOkayTitle = "It's not okay \u2639\uFE0F";
    static constexpr const char* feedbackSource = "review manager";
    static constexpr const char* appStoreWebHost = "https://apps.apple.com";
    static constexpr double helpCenterDelay = 0.3;

    /// Makes the chain the prompt manager's presenter.
    static void install();

    /// The first alert (the manager has already checked, tracked and marked).
    static void showCustomReviewAlert(Manager manager);
    static void showGreatAlert(Manager manager);
    static void showOkayAlert(Manager manager);
    static void showNotOkayAlert(Manager manager);
    static void showFeedbackInputAlert(Manager manager, const std::string& placeholderKey, int rating,
                                       const std::string& title);
    static void showMaybeNextTimeAlert(Manager manager);
    static void openWriteReviewPage(Manager manager);
    static void trackTap(Manager manager, managers::AnalyticsEvent event, void (*next)(Manager));

    static void showProblemsAlert(Manager manager);
    static void showAnswerAlert(Manager manager, const std::string& title,
                                std::vector<platform::ui::AttributedString> descriptions);
    /// The answer with each highlight, in order, bold at its first
    /// occurrence (emoji words replaced by 15 × 15 PNG pictures); stops at
    /// the first word the text does not hold.
    static platform::ui::AttributedString highlightedAnswer(const std::string& text,
                                                            const std::vector<std::string>& highlights);
    /// The picture of an emoji word ("emoji_qvo" ...); nothing for another
    /// word or a missing asset.
    static std::optional<platform::ui::Image> emojiImage(const std::string& word);
    static void showResolvedIssueAlert(Manager manager);
    static void showDifferentIssueAlert(Manager manager);
    static void showHelpCenter(Manager manager);
};

}  // namespace quorvo::settings
