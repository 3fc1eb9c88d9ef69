/*
 * Sets up the default Firebase app from a JSON resource in the main bundle. configure checks one
 * thing after another and stops at the first failure with a console error, so only a result with
 * the required fields reaches the shared state that app reads.
 */
#include "platform/services/FirebaseApp.hpp"

#include "platform/foundation/NlohmannJSON.hpp"

#include <fstream>

#include "platform/core/Console.hpp"
#include "platform/core/ResettableState.hpp"
#include "platform/foundation/Bundle.hpp"
#include "platform/services/SDKCallLog.hpp"

namespace platform::services {
namespace {

struct AppState {
    std::optional<FirebaseApp::Options> options;
};

ResettableState<AppState>& firebaseAppState() {
    static ResettableState<AppState> s("platform.services.FirebaseApp");
    return s;
}

void refuse(std::string_view reason) {
    console::log(console::Level::error, std::string("[FirebaseCore] ") + std::string(reason), "Firebase", "FirebaseApp");
}

std::optional<std::string> infoText(const nlohmann::json& object, const char* key) {
    const auto it = object.find(key);
    if (it == object.end() || !it->is_string()) return std::nullopt;
    return it->get<std::string>();
}

}  // namespace

void FirebaseApp::configure() {
    SDKCallLog::record("Firebase", "configure");
    // Stored options are the mark of a configured app. A refused attempt leaves them empty, so
    // configure can be called again after a failure.
    if (firebaseAppState().read(&AppState::options)) return refuse("The default app has already been configured.");
    const auto path = Bundle::main()->path(configurationResource, "json");
    if (!path) return refuse("FirebaseApp.configure() could not find a valid GoogleService-Info file in the app.");
    std::ifstream in(*path);
    const auto info = platform::parseJSONDocument(in);
    if (!info.is_object()) return refuse("The GoogleService-Info file does not read as a dictionary.");
    const auto appID = infoText(info, "GOOGLE_APP_ID"), senderID = infoText(info, "GCM_SENDER_ID");
    if (!appID || !senderID) {
        return refuse("The GoogleService-Info file has no GOOGLE_APP_ID or GCM_SENDER_ID text.");
    }
    // Only the app ID and sender ID are required. The other three stay nullopt when the key is
    // absent or its value is not text.
    Options options{*appID, *senderID, infoText(info, "API_KEY"), infoText(info, "PROJECT_ID"), infoText(info, "BUNDLE_ID")};
    firebaseAppState().with([&](AppState& s) { s.options = std::move(options); });
}

std::optional<FirebaseApp::Options> FirebaseApp::app() {
    return firebaseAppState().read(&AppState::options);
}

}  // namespace platform::services
