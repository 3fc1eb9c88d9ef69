#pragma once
// The settings flow under test: the app's resources as the main bundle (with
// the information-dictionary values the flow reads, the backend being the
// test's sandbox), the demo user signed in on the shared app API root, and
// the flow presented over a plain screen as the main screen presents it.
#include <gtest/gtest.h>

#include "platform/foundation/NlohmannJSON.hpp"

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "QuorvoManagers/AnalyticsManager.hpp"
#include "QuorvoManagers/CorvaneManager.hpp"
#include "QuorvoSDK/QuorvoSDK.hpp"
#include "QuorvoSDK/SessionObject.hpp"
#include "QuorvoSDK/SessionService.hpp"
#include "QuorvoSDK/testing/SDKTestSupport.hpp"
#include "QuorvoSettings/SettingsFlow.hpp"
#include "QuorvoSettings/SettingsViews.hpp"
#include "QuorvoUI/DefaultTableViewCell.hpp"
#include "platform/foundation/Bundle.hpp"
#include "platform/services/SDKCallLog.hpp"
#include "platform/uikit/TableView.hpp"
#include "platform/uikit/Window.hpp"
#include "platform/uikit/testing/ScreenTest.hpp"
#include "sandbox/testing/AppApiAccounts.hpp"
#include "sandbox/testing/TrustedSandbox.hpp"

namespace quorvo::settings::test {

using platform::ui::test::byId;
using platform::ui::test::byText;
namespace ui = platform::ui;

class SettingsFlowTest : public ui::test::ScreenTest {
protected:
    void SetUp() override {
        sandbox.start(world);
        bundle = world.containerRoot().parent_path() / "bundle";
        std::filesystem::create_directories(bundle);
        std::filesystem::copy(QUORVO_APP_RESOURCES, bundle, std::filesystem::copy_options::recursive |
                                                                std::filesystem::copy_options::overwrite_existing);
        std::ifstream shipped(bundle / "Info.json");
        info = nlohmann::json::parse(shipped);
        info["API URL"] = sandbox->baseURL();
        info["Recording Laws URL"] = "https://laws.example.com/recording";
        info["Share URL"] = "https://quorvo.example.com/get";
        info["AdaBotURL"] = sandbox->baseURL() + "/helpbot/?lang=en";
        info["AdaBotDomain"] = "127.0.0.1";
        writeInfo();
        useRemoteConfiguration({});
        managers::AnalyticsManager::shared();  // started at launch: screens report their views to it
        root = sdk::QuorvoSDK::shared();
        const auto user = *sandbox::test::userWithPhoneNumber(*sandbox, std::string(sandbox::test::demoPhoneNumber));
        root->session->current = std::make_shared<sdk::SessionObject>(sandbox::test::createSession(*sandbox, user));
    }

    /// Rewrites the bundle's information dictionary from `info`.
    void writeInfo() {
        std::ofstream(bundle / "Info.json", std::ios::trunc) << info.dump();
        platform::Bundle::setMainBundlePath(bundle);
    }
    static void useRemoteConfiguration(managers::RemoteConfiguration configs) {
        managers::CorvaneManager::setShared(managers::CorvaneManager::holding(std::move(configs)));
    }

    /// The settings flow presented over the base screen.
    void openSettings() {
        if (!window) window = show(base);
        base->present(makeSettingsFlow(), false);
        ui.settle();
    }
    bool waitFor(const std::function<bool()>& done) { return sdk::test::settleUntil(world, done); }
    void settleNetwork() {
        sdk::test::settleUntil(world, [] { return false; }, 10);
        ui.settle();
    }

    /// Titles and details of the rows of the table `tableId`, top to bottom
    /// (standard rows and the tutorial row).
    std::vector<std::string> rows(const char* tableId) {
        auto& table = dynamic_cast<ui::TableView&>(ui.element(byId(tableId)));
        std::vector<std::string> texts;
        for (const auto& cell : table.visibleCells()) {
            if (auto tutorial = std::dynamic_pointer_cast<TutorialTableViewCell>(cell)) {
                texts.push_back(tutorial->title->text() + " | " + tutorial->details->text());
                continue;
            }
            auto row = std::dynamic_pointer_cast<quorvo::ui::DefaultTableViewCell>(cell);
            if (!row) continue;
            std::string text = row->title ? row->title->text() : "";
            if (row->details && !row->details->isHidden() && !row->details->text().empty()) text += " | " + row->details->text();
            texts.push_back(text);
        }
        return texts;
    }

    /// Analytics in order: "event NAME" (engagement events) and "screen NAME"
    /// (screen views), from the engagement SDK's call log.
    static std::vector<std::string> analytics() {
        std::vector<std::string> out;
        for (const auto& call : platform::services::SDKCallLog::calls("Leanplum")) {
            if (call.arguments.empty()) continue;
            auto name = call.arguments[0];
            if (name.size() >= 2 && name.front() == '"') name = name.substr(1, name.size() - 2);
            if (call.method == "track") out.push_back("event " + name);
            if (call.method == "advanceTo") out.push_back("screen " + name);
        }
        return out;
    }
    static void clearAnalytics() { platform::services::SDKCallLog::clear(); }

    quorvo::sandbox::test::TrustedSandbox sandbox;
    std::filesystem::path bundle;
    nlohmann::json info;
    std::shared_ptr<sdk::QuorvoSDK> root;
    std::shared_ptr<ui::ViewController> base = std::make_shared<ui::ViewController>();
    std::shared_ptr<ui::Window> window;
};

}  // namespace quorvo::settings::test
