#pragma once
// The core of the Firebase SDK (`FirebaseApp.configure()`), a recording
// fake: it reads the default configuration file of the main bundle,
// "GoogleService-Info" (the project's JSON form of the property list), and
// configures the default app from its "GOOGLE_APP_ID" and "GCM_SENDER_ID"
// texts ("API_KEY", "PROJECT_ID" and "BUNDLE_ID" when present). Where the
// SDK would stop the process (no file, a file that does not read, a
// required key missing, a second configuration) it writes the reason to
// the console and leaves the app as it was. Calls go to the SDK call log
// ("Firebase"); the API key is never shown. A reset forgets the app.
#include <optional>
#include <string>

namespace platform::services {

class FirebaseApp {
public:
    static constexpr std::string_view configurationResource = "GoogleService-Info";

    struct Options {
        std::string googleAppID;
        std::string gcmSenderID;
        std::optional<std::string> apiKey;
        std::optional<std::string> projectID;
        std::optional<std::string> bundleID;
        friend bool operator==(const Options&, const Options&) = default;
    };

    /// `FirebaseApp.configure()`.
    static void configure();
    /// `FirebaseApp.app()?.options`: nothing until configured.
    static std::optional<Options> app();

    FirebaseApp() = delete;
};

}  // namespace platform::services
