#pragma once
// The attribution track id: a short label the remote-configuration service
// assigns to the installation. It is kept in the standard user defaults
// under "ldtrackid_storage" (shared with the app's own attribution set-up)
// and attached to the attribution SDK as the session callback parameter
// "ldtrackid", which lives in the SDK for the process only. Class methods
// published to the object runtime as class "ARBAdjustConfig"
// (defaultTrackID, setupAndSaveTrackId:, currentTrackId, clearStorage,
// setupAdjustWithOriginalAppVersion:).
#include <optional>
#include <string>
#include <string_view>

namespace arbolt {

class ARBAdjustConfig {
public:
    static constexpr std::string_view kDefaultTrackID = "XFC18164";
    static constexpr std::string_view kTrackIdParameter = "ldtrackid";
    static constexpr std::string_view kTrackIdStorageKey = "ldtrackid_storage";
    static constexpr std::string_view kOriginalAppVersionParameter = "original_application_version";

    /// The id of an installation that has not been assigned one (never
    /// stored here).
    static std::string defaultTrackID() { return std::string(kDefaultTrackID); }
    /// Attaches the id to the SDK and stores it at once. The empty id is
    /// refused with the console line "Invalid TrackIDValue".
    static void setupAndSave(std::string_view trackId);
    /// The stored id when it is a text.
    static std::optional<std::string> currentTrackId();
    /// Removes the stored id; the parameter attached in this process stays.
    static void clearStorage();
    /// Attaches the first app version as a session callback parameter
    /// (empty text included); nothing is stored.
    static void setupAdjust(std::string_view originalAppVersion);

    ARBAdjustConfig() = delete;
};

}  // namespace arbolt
