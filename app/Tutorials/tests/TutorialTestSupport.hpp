/*
 * Gives each scene test the same starting point and turns a scene's run into lines of text that
 * can be compared. RecordingStage takes the view controller's place as the scene's delegate: what
 * the scene asks for is written down as it is asked. Changes on the scene's own views are noticed
 * only when a test calls look(), which compares them with what the previous look() saw. A test
 * therefore calls start() before playing the scene and look() after each step of the clock; a
 * change gets the time of the look that finds it, and one undone between two looks is lost.
 */
#pragma once
// What the tutorial tests share: the app's strings as the main bundle, the
// interface files, a remote configuration of the test's choosing, the
// engagement events sent, and a stage that writes down, with the time since
// it started, what a scene asks of it and what changes on the scene (pulse,
// tap handler, dialled number, picture, finger presses).
#include <gtest/gtest.h>

#include <fmt/core.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "QuorvoManagers/CorvaneManager.hpp"
#include "QuorvoTutorials/FingerView.hpp"
#include "QuorvoTutorials/TutorialInterfaceFiles.hpp"
#include "QuorvoTutorials/TutorialScene.hpp"
#include "QuorvoUI/PulsingView.hpp"
#include "platform/concurrency/Clock.hpp"
#include "platform/foundation/Bundle.hpp"
#include "platform/services/SDKCallLog.hpp"
#include "platform/uikit/ImageView.hpp"
#include "platform/uikit/Label.hpp"
#include "platform/uikit/UIEffectLog.hpp"
#include "platform/uikit/ViewController.hpp"
#include "platform/uikit/Window.hpp"
#include "platform/uikit/testing/ScreenTest.hpp"

namespace quorvo::tutorials::test {

using platform::ui::test::byId;
using platform::ui::test::byText;

class TutorialTest : public platform::ui::test::ScreenTest {
protected:
    // The bundle path is set before the interface files are registered. The empty configuration
    // replaces the shared manager, so one chosen by an earlier test does not carry over. A fixture
    // with its own SetUp has to call this one first, as PlayButton does through Stage.
    void SetUp() override {
        platform::Bundle::setMainBundlePath(QUORVO_APP_RESOURCES);
        registerTutorialInterfaceFiles();
        remote({});
    }

    static void remote(managers::RemoteConfiguration configs) {
        managers::CorvaneManager::setShared(managers::CorvaneManager::holding(std::move(configs)));
    }

    void voiceOver(bool on) {
        world.updateProfile([on](platform::DeviceProfile& p) { p.voiceOverRunning = on; });
    }

    // Moves the test's clock, not real time, so long waits cost nothing and time limits can be
    // checked exactly.
    void advance(double seconds) { ui.advance(platform::Clock::fromSeconds(seconds)); }

    /// The engagement events sent, by name.
    static std::vector<std::string> events() {
        std::vector<std::string> out;
        for (const auto& call : platform::services::SDKCallLog::calls("Leanplum")) {
            if (call.method != "track" || call.arguments.empty()) continue;
            auto name = call.arguments[0];
            // Arguments may be logged in quotes, so "tutorial_dismiss" with its quotes becomes the
            // bare name. The length check keeps a lone quote from making size() - 2 wrap round.
            if (name.size() >= 2 && name.front() == '"') name = name.substr(1, name.size() - 2);
            out.push_back(name);
        }
        return out;
    }
    static void clearEvents() { platform::services::SDKCallLog::clear(); }
};

// Three significant digits without trailing zeros: 0.12345 becomes 0.123 and 1.0 becomes 1.
inline std::string fraction(double v) { return fmt::format("{:.3g}", v); }

/// The views of a scene's subtree of type V, in tree order.
template <class V>
void collect(platform::ui::View& root, std::vector<V*>& out) {
    // The root is looked at first, then its children in depth, and matches are added to what the
    // list already holds.
    if (auto* v = dynamic_cast<V*>(&root)) out.push_back(v);
    for (const auto& sub : root.subviews()) collect(*sub, out);
}

/// A stage that records. Time stamps are seconds since `start()`.
class RecordingStage : public TutorialSceneDelegate {
public:
    RecordingStage() : finger_(std::make_shared<FingerView>()) {}

    std::vector<std::string> log;

    // Must come before the first entry, since the stamps are differences from this moment.
    void start() { start_ = platform::Clock::now(); }

    FingerView* finger() override { return finger_.get(); }
    void moveFinger(double x, double y, double duration) override {
        write(fmt::format("move ({}, {}) in {}", fraction(x), fraction(y), fraction(duration)));
    }
    void showToolTip(std::optional<std::string> text, std::optional<ScreenPoint> at,
                     std::optional<ArrowDirection> arrow) override {
        // This is how a scene asks for the tooltip to go away. If any one of the three is given,
        // the call is written as a tooltip.
        if (!text && !at && !arrow) {
            write("hide tooltip");
            return;
        }
        // An arrow left out is written as "default" and one explicitly set to none as "none",
        // because the player draws a down arrow for the first and no arrow for the second.
        const char* direction = !arrow ? "default" : *arrow == ArrowDirection::up ? "up" : *arrow == ArrowDirection::down ? "down" : "none";
        write(fmt::format("tooltip \"{}\" at ({}, {}) {}", text.value_or(""), at ? fraction(at->x) : "-",
                          at ? fraction(at->y) : "-", direction));
    }
    void hideFinger() override { write("hide finger"); }
    void showNextScene() override { write("next"); }

    /// Writes what changed on the scene since the last look.
    void look(TutorialScene& scene) {
        const auto presses = platform::ui::UIEffectLog::records("haptic.impact").size();
        // Writes one line per impact since the last look. If the log was cleared in between, the
        // count is lower than before, nothing is written and counting goes on from the lower
        // number.
        for (auto i = presses_; i < presses; ++i) write("press");
        presses_ = presses;
        std::vector<platform::ui::Label*> labels;
        collect(scene, labels);
        std::string text;
        for (auto* label : labels) {
            // With several such labels the last one in tree order wins.
            if (label->accessibilityIdentifier().ends_with("Label")) text = label->text();
        }
        // An emptied label is not written but is remembered, so the same number dialled again
        // after it gives a new line.
        if (text != text_ && !text.empty()) write("number " + text);
        text_ = text;
        std::vector<platform::ui::ImageView*> images;
        collect(scene, images);
        const std::string picture = images.empty() || !images.front()->image() ? "" : images.front()->image()->name();
        // The first picture seen is only the starting point and is not written; changes from it
        // are.
        if (!picture_.empty() && picture != picture_) write("picture " + picture);
        picture_ = picture;
        std::vector<quorvo::ui::PulsingView*> targets;
        collect(scene, targets);
        const bool pulsing = !targets.empty() && targets.front()->isAnimating;
        const bool tappable = !targets.empty() && static_cast<bool>(targets.front()->onTap);
        // Only the start is written. A stop is remembered in silence, so pulsing that begins again
        // gives a second line.
        if (pulsing && !pulsing_) write("pulse");
        if (tappable && !tappable_) write("tappable");
        pulsing_ = pulsing;
        tappable_ = tappable;
    }

private:
    void write(const std::string& what) {
        const double t = platform::Clock::toSeconds(platform::Clock::now() - start_);
        log.push_back(fmt::format("{:.2f} {}", t, what));
    }

    // Owned here because finger() hands the scene a plain pointer, which is good for as long as
    // this stage lives.
    std::shared_ptr<FingerView> finger_;
    platform::Clock::time_point start_{};
    bool pulsing_ = false;
    bool tappable_ = false;
    std::string text_;
    std::string picture_;
    std::size_t presses_ = 0;
};

}  // namespace quorvo::tutorials::test
