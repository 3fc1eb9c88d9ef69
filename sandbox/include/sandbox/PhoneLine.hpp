#pragma once
// The sandbox as the phone network behind the service's recording line. A
// call from a subscriber (the caller's number, compared by its digits with
// the users' numbers) to one of the access numbers, or to a dial-in number
// of automatic recording that the service gave that subscriber (PUT
// /v3/call), connects; anything else is refused. When the caller hangs up, the service stores the call as a
// phone recording of that user with real audio: the line's beep, then what
// was spoken into the call (a decoded audio file) or silence, as long as
// the call lasted (at most `maxRecordedSeconds`), as an MP3 file; the call
// appears in the user's recordings at the next fetch, dated when it was
// placed.
//
//   auto id = sandbox::placeCall(sandbox, "+15555550100", "+18885550142");   // connected
//   auto call = sandbox::endCall(sandbox, *id, 42.0, "/tmp/hello.wav");       // stored
//
// Threading: like the database, any thread (its lock).
#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>

#include "sandbox/Sandbox.hpp"

namespace quorvo::sandbox {

/// The longest stretch of a call that is recorded, in seconds.
inline constexpr double maxRecordedSeconds = 600;

/// A call the line stored.
struct StoredPhoneCall {
    std::string callID;
    std::string recordingID;
    std::int64_t userId = 0;
    /// The length of the stored audio, in seconds.
    double duration = 0;
};

/// The phone number of the seeded demo user: the caller the host's phone
/// uses unless told otherwise.
std::string demoSubscriberNumber();

/// The phone number of the user a session `token` of the app API belongs
/// to: the number of the user signed in on a phone that holds it; nothing
/// for a token the sandbox does not know (signed out, or never issued).
std::optional<std::string> subscriberNumberOfSession(Sandbox& sandbox, const std::string& token);

/// Connects `caller` to `number`: the line's identifier of the call, or why
/// it did not connect.
std::expected<std::string, std::string> placeCall(Sandbox& sandbox, const std::string& caller,
                                                  const std::string& number);

/// Ends a connected call after `seconds` and stores its recording.
std::expected<StoredPhoneCall, std::string> endCall(Sandbox& sandbox, const std::string& lineCallID, double seconds,
                                                    const std::optional<std::filesystem::path>& speech = std::nullopt);

}  // namespace quorvo::sandbox
