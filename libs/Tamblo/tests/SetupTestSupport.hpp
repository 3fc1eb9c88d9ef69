/*
 * Wraps the container's builders so that a test can see which of them ran, in what order and with
 * what arguments, while most of the wrapped ones still hand on to the real builder. The fixture
 * owns the world, the sandbox and the fields that the wrappers fill in, and a test reaches them
 * through parameters() and container(). SetUp has to run first, because parameters() takes its
 * address from the started sandbox. The wrappers capture the fixture itself, so a container must
 * not be used after its test has ended.
 */
#pragma once
// A setup run on a test device: the container with the real identifiers,
// state, backend and user-tracking libraries, the monitoring and analytics
// clients recorded, every library build recorded in order, and the makers'
// backend served by the in-process sandbox.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "Nimbl/NimblDoubles.hpp"
#include "Tamblo/DependenciesContainer.hpp"
#include "Tamblo/TambloLive.hpp"
#include "Tinglet/TingletRecorder.hpp"
#include "Vantor/AppSettings.hpp"
#include "platform/foundation/Bundle.hpp"
#include "platform/net/HttpTransport.hpp"
#include "platform/testing/World.hpp"
#include "sandbox/testing/TrustedSandbox.hpp"

namespace tamblo::test {

using Settings = vantor::AppSettings;
using Container = DependenciesContainer<Settings>;
using Parameters = DependenciesParameters<Settings>;

// Exactly 32 bytes, the length with which StateStorage stores and reads a state; at 31 or 33 bytes
// it keeps nothing.
inline const std::string persistenceKey = "0123456789abcdef0123456789abcdef";
// Given both to the sandbox in SetUp and to the app in parameters(), so the two sides agree on it.
inline const std::string sandboxKey = "sandbox-key";

/// An analytics manager that keeps the user actions and user-info updates.
class RecordingNimbl final : public nimbl::NimblNoop {
public:
    void trackUserAction(const std::string& name, const nimbl::NimblDictionary& parameters) override {
        std::lock_guard lock(mutex_);
        actions_.emplace_back(name, parameters);
    }
    void updateUserInfo(const nimbl::NimblDictionary& info) override {
        std::lock_guard lock(mutex_);
        userInfo_.push_back(info);
    }
    // Copies the names out under the lock, so the result stays valid while further actions are
    // being added.
    std::vector<std::string> actionNames() const {
        std::lock_guard lock(mutex_);
        std::vector<std::string> names;
        for (const auto& action : actions_) names.push_back(action.first);
        return names;
    }
    std::vector<nimbl::NimblDictionary> userInfo() const {
        std::lock_guard lock(mutex_);
        return userInfo_;
    }

private:
    mutable std::mutex mutex_;
    std::vector<std::pair<std::string, nimbl::NimblDictionary>> actions_;
    std::vector<nimbl::NimblDictionary> userInfo_;
};

class SetupTest : public ::testing::Test {
protected:
    // The sandbox has to be started before its setting is written, and the world must already
    // exist, since the sandbox starts within it.
    void SetUp() override {
        platform::net::setTransport(platform::net::makeCurlTransport());
        sandbox.start(world, "makers");
        sandbox->setSetting("makers.quillet_key", sandboxKey);
        useMainBundle();
    }
    // Finishes queued work while the fixture's members still exist; callbacks that captured the
    // fixture would otherwise run after those were destroyed.
    void TearDown() override { world.runUntilIdle(); }

    void useMainBundle() {
        const auto dir = world.containerRoot().parent_path() / "bundle";
        std::filesystem::create_directories(dir);
        // The temporary stream is closed at the end of this statement, so the file is complete
        // before the bundle path is set to its directory.
        std::ofstream(dir / "Info.json") << R"({"CFBundleIdentifier":"com.quorvo.tamblo","CFBundleShortVersionString":"1.0"})";
        platform::Bundle::setMainBundlePath(dir);
        platform::Bundle::main()->setAppStoreReceiptURL(platform::URL::fileURL("/receipts/receipt"));
    }

    void record(const std::string& library) {
        std::lock_guard lock(orderMutex);
        order.push_back(library);
    }

    /// The real builders, each recorded; monitoring and analytics recorded.
    Container::Builders builders() {
        // A default-constructed Builders holds the real ones. The copy is changed below, while the
        // lambdas that need the real builder capture it by value and so don't depend on this
        // function's locals.
        Container::Builders real;
        Container::Builders recorded = real;
        recorded.tinglet = [this](tinglet::LiveParameters live) {
            record("tinglet");
            monitoringUserInfo = live.userInfo;
            // The client writes into the shared recorder, which is where tracked() looks.
            return tinglet::Tinglet::recording(recorder);
        };
        recorded.nimbl = [this](std::shared_ptr<nimbl::NimblDependencies> dependencies) -> std::shared_ptr<nimbl::NimblManager> {
            record("nimbl");
            nimblDependencies = dependencies;
            return nimbl;
        };
        recorded.userTracking = [this, real](const std::string& key, std::shared_ptr<nimbl::NimblManager> manager,
                                             const tinglet::Tinglet& client) {
            record("userTracking");
            return real.userTracking(key, std::move(manager), client);
        };
        recorded.secretMenu = [this](std::function<secretmenu::AccessLevel()> accessLevel, auto, auto, std::string appName,
                                     auto, auto, const tinglet::Tinglet&) {
            record("secretMenu");
            menuAccessLevel = std::move(accessLevel);
            menuAppName = std::move(appName);
            // Registering a menu entry keeps its level and its items closure without calling it,
            // so a test can ask for the items later, once setup has moved on.
            return secretmenu::SecretMenu(
                [this](secretmenu::AccessLevel level, std::function<secretmenu::Items()> items) {
                    registered.emplace_back(level, std::move(items));
                },
                [](auto) {}, [] {}, [] { return platform::swiftui::AnyView(); });
        };
        recorded.vantor = [this, real](const vantor::LiveParameters& parameters) {
            record("vantor");
            // Copied before the real builder runs, so the test sees the parameters even if that
            // builder throws.
            vantorParameters = parameters;
            return real.vantor(parameters);
        };
        recorded.legal = [this, real](vantor::Vantor<Settings> client, const std::string& key,
                                      std::shared_ptr<nimbl::NimblManager> manager, secretmenu::SecretMenu menu,
                                      tinglet::Tinglet monitoring) {
            record("legal");
            return real.legal(std::move(client), key, std::move(manager), std::move(menu), std::move(monitoring));
        };
        recorded.readReceipt = [this]() -> platform::Task<StoreReceipt> {
            record("receipt");
            // With no version set, the read fails by exception; otherwise the receipt carries the
            // version as it is when the read runs.
            if (!originalVersion) throw std::runtime_error("no receipt");
            co_return StoreReceipt{*originalVersion};
        };
        // Read at the time of the call, so a test may change the identifier after building the
        // container.
        recorded.advertisingIdentifier = [this] { return advertisingIdentifier; };
        return recorded;
    }

    Parameters parameters(bool backend = true, SetupStrategy strategy = SetupStrategy::skipAfter(5)) {
        Parameters p;
        p.addAdjustSessionCallbackParameters = [this](const std::string& zntID, const std::string& installation) {
            adjustCallbacks.emplace_back(zntID, installation);
        };
        p.adjustIdentifier = [] { return std::optional<std::string>("adid-1"); };
        p.appID = "Quorvo";
        p.zntID = "znt-app";
        p.installedBeforeNimblStrategy = InstalledBeforeNimblProvider::Strategy::originalAppVersion(633);
        // Without a backend the sandbox address is not evaluated and the strategy is ignored.
        p.vantorIntegration = backend ? Parameters::VantorIntegration::enabled(*platform::URL::make(sandbox->baseURL()),
                                                                               sandboxKey, strategy)
                                      : Parameters::VantorIntegration::disabled();
        p.persistenceKey = persistenceKey;
        p.nimblQuilletKey = "nimbl-key";
        p.firstZNTBuildNumber = 633;
        // Differs from the fixture's default advertisingIdentifier; a test that wants a listed
        // device sets that field to this value.
        p.secretMenuWrenletsIDFAs = {"AAAAAAAA-0000-0000-0000-000000000001"};
        p.isTrackingEnabled = true;
        return p;
    }

    // Containers made in one test are separate, but they record into the same fields, so order
    // holds the builds of all of them.
    std::shared_ptr<Container> container() { return std::make_shared<Container>(builders()); }

    /// The categories of every recorded monitoring event of one kind that
    /// this library or the test sent (the other libraries' are left out).
    std::vector<std::vector<std::string>> tracked(tinglet::TrackedCall::Kind kind = tinglet::TrackedCall::Kind::event) const {
        std::vector<std::vector<std::string>> out;
        for (const auto& call : recorder->calls()) {
            const auto& categories = call.event.categories;
            // The empty check comes first because categories[0] needs an element. An event under
            // "tamblo", "state_manager" is kept, one under "tinglet_meta" is dropped.
            const bool ours = !categories.empty() && (categories[0] == "tamblo" || categories[0] == "probe");
            if (call.kind == kind && ours) out.push_back(categories);
        }
        return out;
    }
    std::size_t count(const std::vector<std::string>& names, const std::string& name) const {
        return static_cast<std::size_t>(std::count(names.begin(), names.end(), name));
    }

    // Declared first, so it is built before the sandbox and the recorders and destroyed after
    // them.
    platform::test::World world;
    quorvo::sandbox::test::TrustedSandbox sandbox;
    std::shared_ptr<tinglet::TingletRecorder> recorder = std::make_shared<tinglet::TingletRecorder>();
    std::shared_ptr<RecordingNimbl> nimbl = std::make_shared<RecordingNimbl>();
    std::mutex orderMutex;
    std::vector<std::string> order;
    std::vector<std::pair<std::string, std::string>> adjustCallbacks;
    // Stays empty until the tinglet builder has run, which also shows whether it ran at all.
    std::optional<tinglet::UserInfo> monitoringUserInfo;
    std::shared_ptr<nimbl::NimblDependencies> nimblDependencies;
    std::function<secretmenu::AccessLevel()> menuAccessLevel;
    std::string menuAppName;
    std::vector<std::pair<secretmenu::AccessLevel, std::function<secretmenu::Items()>>> registered;
    std::optional<vantor::LiveParameters> vantorParameters;
    // Numerically above the 633 used in parameters(); a test can set a lower number, or clear it
    // to make the receipt read fail.
    std::optional<std::string> originalVersion = std::string("640");
    std::string advertisingIdentifier = "BBBBBBBB-0000-0000-0000-000000000002";
};

}  // namespace tamblo::test
