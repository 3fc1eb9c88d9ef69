/*
 * Gives the screen tests a fixture whose shared transcriptions manager talks to a scripted
 * service. A fetch is parked with its callbacks until the test runs one of them, while an update
 * is recorded and succeeds at once. Free functions build the results, transcripts and calls to
 * feed in, and the fixture's accessors reach the shared engine and manager and read back the
 * events and console lines. Screens find those shared objects by themselves, so a test prepares
 * them before it makes a screen.
 */
#pragma once
// What the player and transcript screen tests share: a screen test with the
// app's texts, the local database, the shared transcriptions manager on a
// scripted transcript endpoint, transcript fixtures, and the analytics
// events sent.
#include <gmock/gmock.h>

#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "QuorvoDatabase/DatabaseManager.hpp"
#include "QuorvoPlayer/AudioPlayerManager.hpp"
#include "QuorvoSDK/Call.hpp"
#include "QuorvoSDK/TranscriptionObject.hpp"
#include "QuorvoTranscriptions/TranscriptionsManager.hpp"
#include "platform/foundation/Bundle.hpp"
#include "platform/services/Leanplum.hpp"
#include "platform/uikit/NavigationController.hpp"
#include "platform/uikit/ViewController.hpp"
#include "platform/uikit/Window.hpp"
#include "platform/uikit/testing/ScreenTest.hpp"

namespace quorvo::screens::test {

using namespace std::chrono_literals;
using platform::ui::test::byId;
using platform::ui::test::byText;

/// The transcript endpoint answered by the test: fetches wait in `fetches`,
/// saves are counted.
class ScriptedService : public transcriptions::TranscriptionsService {
public:
    ScriptedService() : TranscriptionsService({}, [] { return std::string("en-US"); }) {}
    struct Fetch {
        std::string callID;
        SuccessCallback success;
        DoneCallback pending;
        FailureCallback failure;
    };
    std::deque<Fetch> fetches;
    std::vector<sdk::TranscriptionObject> saved;

    // Nothing is answered here: the request stays open until the test runs, say,
    // `fetches.front().success(...)`. The cancelled callback is dropped, so a test cannot play a
    // cancellation.
    void fetchTranscription(const std::string& callID, SuccessCallback success, DoneCallback pending,
                            CancelledCallback, FailureCallback failure) override {
        fetches.push_back({callID, std::move(success), std::move(pending), std::move(failure)});
    }
    void updateTranscription(const sdk::TranscriptionObject& transcription, const std::string&, DoneCallback success,
                             CancelledCallback, FailureCallback) override {
        // Recorded before `success` runs, so `saved` already holds the entry when the callback,
        // called within this same call, looks at the outcome.
        saved.push_back(transcription);
        success();
    }
};

// Start and text are optional so that a test can build incomplete results, such as those that end
// a transcript's list of rows. The speaker is 0 unless given; std::nullopt leaves it unset.
inline sdk::TranscriptionResult line(std::optional<double> start, std::optional<std::string> text,
                                     std::optional<std::int64_t> speaker = 0) {
    sdk::TranscriptionResult r;
    r.startTime = start;
    r.transcript = std::move(text);
    r.speaker = speaker;
    return r;
}

/// A transcript of `callID` with these results, saved copy equal to the working one.
inline std::shared_ptr<sdk::TranscriptionObject> transcript(const std::string& callID,
                                                            std::vector<sdk::TranscriptionResult> results) {
    auto o = std::make_shared<sdk::TranscriptionObject>();
    o->uuid = callID;
    o->status = sdk::TranscriptionStatus::completed;
    sdk::TranscriptionData data;
    // The transcript's id differs from its call's, "t-held" for "held", so that mixing up the two
    // shows in a test.
    data.transcriptionID = "t-" + callID;
    data.callID = callID;
    data.transcriptions = std::move(results);
    o->transcriptionData = data;
    o->tempTranscriptionData = data;
    return o;
}

inline sdk::Call call(const std::string& id, std::optional<std::string> label = std::nullopt) {
    sdk::Call c = sdk::Call::empty();
    c.id = id;
    c.label = std::move(label);
    // A fixed moment keeps whatever is derived from the date the same from run to run.
    c.created = platform::Date::withTimeIntervalSince1970(1765800000);
    return c;
}

class ScreensTest : public platform::ui::test::ScreenTest {
protected:
    ScreensTest() {
        platform::Bundle::setMainBundlePath(QUORVO_APP_RESOURCES);
        db::DatabaseManager::setupDatabase();
        // Member initialisers run before this body, so `service` already exists. It is put in
        // place before a test can make a screen, since opening one may start a fetch straight
        // away.
        transcriptions::TranscriptionsManager::shared()->service = service;
    }

    std::shared_ptr<player::AudioPlayerManager> engine() { return player::AudioPlayerManager::shared(); }
    std::shared_ptr<transcriptions::TranscriptionsManager> manager() {
        return transcriptions::TranscriptionsManager::shared();
    }
    std::vector<std::string> events() const {
        std::vector<std::string> names;
        for (const auto& event : platform::services::Leanplum::trackedEvents()) names.push_back(event.name);
        return names;
    }
    std::vector<std::string> console() { return world.console().texts(); }

    std::shared_ptr<ScriptedService> service = std::make_shared<ScriptedService>();
    std::shared_ptr<platform::ui::ViewController> base = std::make_shared<platform::ui::ViewController>();
    // Must stay declared after `base`: members are initialised in the order of their declaration,
    // and this one takes `base` as its root.
    std::shared_ptr<platform::ui::NavigationController> navigation =
        std::make_shared<platform::ui::NavigationController>(base);
    // Empty until a derived fixture shows something and stores the window here.
    std::shared_ptr<platform::ui::Window> window;
};

}  // namespace quorvo::screens::test
