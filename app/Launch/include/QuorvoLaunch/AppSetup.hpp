#pragma once
// The application's side of the setup library: one client per process, the
// start parameters filled with the application's identifiers, keys, backend
// and callbacks into the outside SDKs, and the finish that collects the
// analytics and legal clients on main, registers the QA items of the
// developer menu, keeps the backend's settings and resumes the caller (the
// splash coordinator).
//
//   startAppSetup([](tamblo::Analytics analytics, zntlegal::ZNTLegal legal) -> platform::Task<void> {
//       ...; co_return;
//   });
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "Tamblo/Tamblo.hpp"
#include "Vantor/AppSettings.hpp"

namespace quorvo::app {

using AppSettings = vantor::AppSettings;

/// Deployment values of the set-up: build settings, replaceable at run time
/// (the host points them at its backend). A reset restores the defaults.
struct AppSetupSettings {
    /// The makers' backend (https); an invalid URL stops the application.
    std::string productionBackend;
    /// The store identifier: nine decimal digits.
    std::string appID;
    /// Request-signing key of the event-analytics library (32 characters).
    std::string nimblQuilletKey;
    /// Advertising identifiers of the staff devices (upper-case UUID texts).
    std::vector<std::string> staffIDFAs;
    /// When set, the analytics and monitoring clients send there instead of
    /// their built-in hosts (a sandbox).
    std::optional<std::string> servicesBaseURL;

    static AppSetupSettings defaults();
    static AppSetupSettings current();
    static void setCurrent(AppSetupSettings settings);
};

inline constexpr std::string_view zntID = "quorvo_ios";
inline constexpr std::int64_t firstZNTBuildNumber = 633;
inline constexpr std::int64_t setupSkipAfterSeconds = 5;

using AppSetupCompletion = std::function<platform::Task<void>(tamblo::Analytics, zntlegal::ZNTLegal)>;

/// Points every service the app talks to at one backend (a sandbox): the
/// remote configuration, the makers' setup, analytics and monitoring.
void pointServicesAt(const std::string& backend);

/// Builds the start parameters and starts the process's client once.
void startAppSetup(AppSetupCompletion completion);

/// The start parameters as the application gives them.
tamblo::DependenciesParameters<AppSettings> appSetupParameters();

/// A current session, a session ever stored, or not the first open since
/// installation.
platform::Task<bool> isExistingUser();

/// The settings of the library's state once set-up finished; the defaults
/// before (the legal-update screen enabled).
AppSettings currentAppSettings();

}  // namespace quorvo::app
