#pragma once
// Shared pieces of the app UI kit's tests: the screen-test base (world,
// driver, show) and a main bundle written into a temporary folder.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "QuorvoUI/RecordedScreenViews.hpp"
#include "QuorvoUI/ScreenViewTracking.hpp"
#include "platform/foundation/Bundle.hpp"
#include "platform/uikit/ViewController.hpp"
#include "platform/uikit/Window.hpp"
#include "platform/uikit/testing/ScreenTest.hpp"

namespace quorvo::ui::test {

using namespace std::chrono_literals;
using platform::ui::test::byId;
using platform::ui::test::byText;

class UIKitTest : public platform::ui::test::ScreenTest {
protected:
    // The app's texts, as the launched app has them: a key the app's table
    // lacks shows as the key (and the screen audit reports it).
    UIKitTest() { world.loadStringsTable(QUORVO_APP_RESOURCES "/en.lproj/Localizable.strings"); }

    /// The folder of the main bundle (made on first use and installed).
    std::filesystem::path bundleFolder() {
        const auto folder = world.containerRoot() / "Quorvo.app";
        if (!std::filesystem::exists(folder)) {
            std::filesystem::create_directories(folder);
            platform::Bundle::setMainBundlePath(folder);
        }
        return folder;
    }

    /// Writes a file of the main bundle (folders are made as needed) and
    /// makes the bundle read it afresh.
    void writeResource(const std::string& relativePath, const std::string& contents) {
        const auto file = bundleFolder() / relativePath;
        std::filesystem::create_directories(file.parent_path());
        std::ofstream(file, std::ios::binary) << contents;
        platform::Bundle::setMainBundlePath(bundleFolder());
    }

    void writeInfo(const std::string& json) { writeResource("Info.json", json); }

    /// The screen views recorded since the world began.
    std::vector<std::string> screenViews() {
        auto recorder = std::dynamic_pointer_cast<RecordedScreenViews>(ScreenViewTracking::shared());
        return recorder ? recorder->names() : std::vector<std::string>{};
    }
};

/// A shown screen with a blank root view that kit pieces are placed on.
class KitScreenTest : public UIKitTest {
protected:
    KitScreenTest() { window = show(screen); }
    /// Places a view on the screen at `frame` and returns it.
    template <class V>
    std::shared_ptr<V> place(std::shared_ptr<V> view, platform::ui::Rect frame, const std::string& id) {
        view->setFrame(frame);
        view->setAccessibilityIdentifier(id);
        screen->view()->addSubview(view);
        screen->view()->layoutIfNeeded();
        return view;
    }
    std::shared_ptr<platform::ui::ViewController> screen = std::make_shared<platform::ui::ViewController>();
    std::shared_ptr<platform::ui::Window> window;
};

}  // namespace quorvo::ui::test
