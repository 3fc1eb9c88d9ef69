#pragma once
// The setup library's public surface: the client through which the
// application reaches what the library owns, the start parameters it fills
// in once at launch, the setup status and error, the settings it exposes and
// the developer-menu handle. Everything is generic over the application's
// settings type (`TambloSettings`).
//
//   auto tamblo = tamblo::Tamblo<MySettings>::live();
//   tamblo.start(parameters, []() -> platform::Task<void> { co_return; });   // completion on main
//   auto analytics = co_await tamblo.analytics();
//
// The client holds no state: every closure of the live client shares the one
// dependencies container (TambloLive.hpp). No operation throws.
#include <concepts>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "SecretMenu/SecretMenu.hpp"
#include "Tamblo/Analytics.hpp"
#include "Tamblo/InstalledBeforeNimblProvider.hpp"
#include "Vantor/Vantor.hpp"
#include "ZNTLegal/ZNTLegal.hpp"
#include "platform/concurrency/AsyncStream.hpp"
#include "platform/concurrency/Task.hpp"
#include "platform/foundation/URL.hpp"

namespace tamblo {

/// What the library asks of the application's settings type: what the
/// backend client asks, encoding, and the built-in defaults.
template <class S>
concept TambloSettings = vantor::VantorSettings<S> && platform::Encodable<S> && requires {
    { S::defaultSettings() } -> std::convertible_to<S>;
};

/// The error the backend client's setup request threw.
class AppSetupError {
public:
    static AppSetupError vantorError(std::exception_ptr error) { return AppSetupError(std::move(error)); }

    const std::exception_ptr& error() const noexcept { return error_; }
    /// An error's own description; for a URL-loading error "URLError: " and
    /// its background-task or network-unavailable reason, else its code;
    /// anything else "Error: " and its debug description.
    std::string localizedDescription() const;

    /// Equal when the descriptions are.
    friend bool operator==(const AppSetupError& a, const AppSetupError& b) {
        return a.localizedDescription() == b.localizedDescription();
    }

private:
    explicit AppSetupError(std::exception_ptr error) : error_(std::move(error)) {}
    std::exception_ptr error_;
};

/// Where the setup stands.
struct AppSetupStatus {
    struct Loading {
        double progress;  // percent
        friend bool operator==(const Loading&, const Loading&) = default;
    };
    struct Failed {
        AppSetupError error;
        friend bool operator==(const Failed&, const Failed&) = default;
    };
    struct Ready {
        friend bool operator==(const Ready&, const Ready&) = default;
    };
    std::variant<Loading, Failed, Ready> value;

    static AppSetupStatus loading(double progress) { return {Loading{progress}}; }
    static AppSetupStatus failed(AppSetupError error) { return {Failed{std::move(error)}}; }
    static AppSetupStatus ready() { return {Ready{}}; }
    bool isReady() const noexcept { return std::holds_alternative<Ready>(value); }
    friend bool operator==(const AppSetupStatus&, const AppSetupStatus&) = default;
};

/// What the library exposes of its state.
template <TambloSettings S>
struct ExposedState {
    S settings;
    friend bool operator==(const ExposedState&, const ExposedState&) = default;
};

/// The library's handle on the developer menu.
struct SecretMenuWrapper {
    std::function<void(secretmenu::AccessLevel, std::function<secretmenu::Items()>)> registerItems;
    /// Runs on main.
    std::function<void()> present;

    /// Both closures do nothing.
    static SecretMenuWrapper noop() {
        return SecretMenuWrapper{[](secretmenu::AccessLevel, std::function<secretmenu::Items()>) {}, [] {}};
    }
};

/// How long start gives the backend setup.
struct SetupStrategy {
    struct SkipAfter {
        std::int64_t seconds;
    };
    struct Blocking {};
    std::variant<SkipAfter, Blocking> value;

    static SetupStrategy skipAfter(std::int64_t seconds) { return {SkipAfter{seconds}}; }
    static SetupStrategy blocking() { return {Blocking{}}; }
};

template <TambloSettings S>
struct DependenciesParameters {
    struct FirebaseIntegration {
        std::function<std::optional<std::string>()> appInstanceID;
    };
    /// Whether and how the backend setup runs.
    struct VantorIntegration {
        struct Enabled {
            platform::URL productionBackend;
            std::string quilletKey;
            SetupStrategy setupStrategy;
        };
        struct Disabled {};
        std::variant<Disabled, Enabled> value;

        static VantorIntegration enabled(platform::URL productionBackend, std::string quilletKey,
                                         SetupStrategy setupStrategy) {
            return {Enabled{std::move(productionBackend), std::move(quilletKey), std::move(setupStrategy)}};
        }
        static VantorIntegration disabled() { return {Disabled{}}; }
        const Enabled* enabledValue() const noexcept { return std::get_if<Enabled>(&value); }
    };

    std::function<void(const std::string& zntID, const std::string& installationID)> addAdjustSessionCallbackParameters;
    std::function<std::optional<std::string>()> adjustIdentifier;
    std::string appID;
    std::string zntID;
    InstalledBeforeNimblProvider::Strategy installedBeforeNimblStrategy;
    std::optional<FirebaseIntegration> firebaseIntegration;
    VantorIntegration vantorIntegration;
    /// Key material of the encrypted library state: 32 bytes of UTF-8.
    std::string persistenceKey;
    std::string nimblQuilletKey;
    std::int64_t firstZNTBuildNumber = 0;
    /// Advertising identifiers of staff devices (upper-case UUID texts).
    std::vector<std::string> secretMenuWrenletsIDFAs;
    /// False: the monitoring and analytics libraries are their no-op forms.
    bool isTrackingEnabled = true;
    std::optional<std::string> wrenletSimulatorsSecret;
};

/// The client.
template <TambloSettings S>
struct Tamblo {
    using Parameters = DependenciesParameters<S>;
    /// Runs on main, once, when setup is ready.
    using Completion = std::function<platform::Task<void>()>;

    std::function<void(Parameters, Completion)> start;
    std::function<platform::Task<Analytics>()> analytics;
    std::function<platform::Task<platform::AsyncStream<ExposedState<S>>>()> stateStream;
    std::function<platform::Task<ExposedState<S>>()> currentState;
    std::function<platform::Task<SecretMenuWrapper>()> secretMenu;
    std::function<platform::Task<zntlegal::ZNTLegal>()> legal;
    std::function<platform::Task<vantor::Vantor<S>>()> vantor;

    /// The live client (TambloLive.hpp).
    static Tamblo live();
};

}  // namespace tamblo
