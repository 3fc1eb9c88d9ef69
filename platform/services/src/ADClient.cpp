/*
 * Answers attribution requests from one shared, scripted state. A request is logged and counted,
 * picks its answer while it has access to the state, and delivers it later on a global queue, so
 * the handler runs outside that access.
 */
#include "platform/services/ADClient.hpp"

#include <deque>
#include <string>

#include "platform/concurrency/DispatchQueue.hpp"
#include "platform/core/ResettableState.hpp"
#include "platform/services/SDKCallLog.hpp"

namespace platform::services {
namespace {

struct ADClientState {
    std::deque<ADClient::Answer> answers;
    int requests = 0;
};

ResettableState<ADClientState>& adClientState() {
    static ResettableState<ADClientState> s("platform.services.ADClient");
    return s;
}

}  // namespace

ADClient& ADClient::shared() {
    static ADClient instance;
    return instance;
}

// The value is the text "false", not a Boolean, so readers have to compare strings.
PropertyList::Dictionary ADClient::organicDetails() {
    return {{"Version3.1", PropertyList(PropertyList::Dictionary{{"iad-attribution", PropertyList("false")}})}};
}

void ADClient::requestAttributionDetails(Handler handler) {
    SDKCallLog::record("ADClient", "requestAttributionDetails");
    Answer answer = Answer::details(organicDetails());
    adClientState().with([&](ADClientState& s) {
        ++s.requests;
        if (!s.answers.empty()) {
            answer = s.answers.front();
            // The last scripted answer stays and repeats: A, B gives A, B, B and so on. With
            // nothing scripted, the organic details go out.
            if (s.answers.size() > 1) s.answers.pop_front();
        }
    });
    DispatchQueue::global().async([handler = std::move(handler), answer = std::move(answer)] {
        // A request with an empty handler has still been counted and may have used up an answer.
        if (!handler) return;
        if (const auto* code = std::get_if<long>(&answer.value)) {
            handler(std::nullopt, Error(std::string(errorDomain), *code));
        } else {
            handler(std::get<PropertyList::Dictionary>(answer.value), std::nullopt);
        }
    });
}

void ADClient::scriptAnswers(std::vector<Answer> answers) {
    adClientState().with([&](ADClientState& s) { s.answers.assign(answers.begin(), answers.end()); });
}

int ADClient::requests() {
    return adClientState().read(&ADClientState::requests);
}

}  // namespace platform::services
