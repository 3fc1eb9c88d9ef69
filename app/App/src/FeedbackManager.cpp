/*
 * Keeps the feedback history in the user defaults: the identifiers of transcribed recordings and
 * two flags for feedback already shown. reset() removes all three entries.
 */
#include "QuorvoApp/FeedbackManager.hpp"

#include <set>
#include <string>
#include <vector>

#include "platform/foundation/UserDefaults.hpp"

namespace quorvo::app {

void FeedbackManager::addTranscribedRecording(std::string_view callID) {
    auto defaults = platform::UserDefaults::standard();
    std::vector<std::string> list;
    if (auto stored = defaults->array(keyListOfUserTranscribedRecordings)) {
        // The stored list is used only if each element is text. One element of another type
        // discards the whole list, and the new identifier starts a fresh one.
        bool allTexts = true;
        for (const auto& element : *stored) {
            if (const auto* text = element.stringValue()) {
                list.push_back(*text);
            } else {
                allTexts = false;
                break;
            }
        }
        if (!allTexts) list.clear();
    }
    list.emplace_back(callID);
    // The set removes duplicates and sorts: a stored list of b, a with a added again is saved as
    // a, b.
    const std::set<std::string> unique(list.begin(), list.end());
    platform::PropertyList::Array out;
    for (const auto& id : unique) out.emplace_back(id);
    defaults->set(platform::PropertyList(std::move(out)), keyListOfUserTranscribedRecordings);
}

void FeedbackManager::reset() {
    auto defaults = platform::UserDefaults::standard();
    defaults->removeObject(keyListOfUserTranscribedRecordings);
    defaults->removeObject(keyHasShownNewUserFeedback);
    defaults->removeObject(keyHasShownPowerUserFeedback);
}

}  // namespace quorvo::app
