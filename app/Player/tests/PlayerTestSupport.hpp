#pragma once
// What the player's tests share: a screen test with a blank shown screen,
// audio fixtures made on the spot (tones and silence encoded with FFmpeg,
// speech from espeak-ng), and a recorder of the engine's state
// notifications.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "QuorvoPlayer/AudioPlayerManager.hpp"
#include "platform/av/AudioFileWriter.hpp"
#include "platform/av/PCMAudio.hpp"
#include "platform/foundation/Bundle.hpp"
#include "platform/foundation/NotificationCenter.hpp"
#include "platform/foundation/URL.hpp"
#include "platform/uikit/ViewController.hpp"
#include "platform/uikit/Window.hpp"
#include "platform/uikit/testing/ScreenTest.hpp"

namespace quorvo::player::test {

using namespace std::chrono_literals;
using platform::av::AudioFileFormat;
using platform::av::PCMAudio;
using platform::ui::test::byId;
using platform::ui::test::byText;

/// The raw values of "audioStateChanged" in the order posted.
class StateRecorder {
public:
    StateRecorder() {
        token_ = platform::NotificationCenter::defaultCenter()->addObserver(
            std::string(audioStateChangedNotification), nullptr, [this](const platform::Notification& n) {
                const auto* state = n.userInfoValue<std::string>(audioStateKey);
                states.push_back(state ? *state : "?");
                objects.push_back(n.object);
            });
    }
    ~StateRecorder() { platform::NotificationCenter::defaultCenter()->removeObserver(token_); }
    std::vector<std::string> states;
    std::vector<const void*> objects;

private:
    platform::NotificationCenter::ObserverToken token_;
};

class PlayerTest : public platform::ui::test::ScreenTest {
protected:
    PlayerTest() {
        platform::Bundle::setMainBundlePath(QUORVO_APP_RESOURCES);
        window = show(screen);
    }

    /// Writes `audio` as a file of the container and returns its URL.
    platform::URL fixture(const std::string& name, const PCMAudio& audio, AudioFileFormat type = AudioFileFormat::m4a) {
        const auto path = world.containerRoot() / name;
        platform::av::writeAudioFile(audio, path, type);
        return platform::URL::fileURL(path.string());
    }

    /// A file of this text as spoken by espeak-ng, re-encoded as `type`.
    platform::URL speechFixture(const std::string& name, const std::string& text, AudioFileFormat type) {
        auto speech = PCMAudio::speech(text);
        if (!speech) throw std::runtime_error("espeak-ng failed (scripts/setup installs it)");
        return fixture(name, *speech, type);
    }

    /// Places a view on the shown screen.
    template <class V>
    std::shared_ptr<V> place(std::shared_ptr<V> view, platform::ui::Rect frame, const std::string& id = {}) {
        view->setFrame(frame);
        if (!id.empty()) view->setAccessibilityIdentifier(id);
        screen->view()->addSubview(view);
        screen->view()->layoutIfNeeded();
        return view;
    }

    std::shared_ptr<AudioPlayerManager> engine() { return AudioPlayerManager::shared(); }

    std::shared_ptr<platform::ui::ViewController> screen = std::make_shared<platform::ui::ViewController>();
    std::shared_ptr<platform::ui::Window> window;
};

}  // namespace quorvo::player::test
