#pragma once
// The persisted state behind the two feedback prompts (new users and power
// users): the calls whose transcript the user opened, and one shown-flag per
// prompt, all in standard user defaults.
#include <memory>
#include <string_view>

namespace platform::ui {
class ViewController;
}

namespace quorvo::app {

class FeedbackManager {
public:
    enum class FeedbackType { newUser, powerUser };

    static constexpr std::string_view keyListOfUserTranscribedRecordings = "FeedbackManager.ListOfUserTranscribedRecordings";
    static constexpr std::string_view keyHasShownNewUserFeedback = "FeedbackManager.HasShownNewUserFeedback";
    static constexpr std::string_view keyHasShownPowerUserFeedback = "FeedbackManager.HasShownPowerUserFeedback";

    std::weak_ptr<platform::ui::ViewController> hostViewController;
    FeedbackType type = FeedbackType::newUser;
    std::shared_ptr<FeedbackManager> strongSelf;

    /// Records that the transcript of this call was opened; each call is kept
    /// once. A stored value that is not a list of texts is started afresh.
    static void addTranscribedRecording(std::string_view callID);
    /// Removes the list and both shown-flags.
    static void reset();
};

}  // namespace quorvo::app
