#pragma once
// One call of the user as the app API delivers it, with its meeting, its
// lists, its transcript state and its audio recordings. JSON keys: "id",
// "created", "service_id", "meeting", "user_label", "share_tag", "deleted",
// "recordings", "transcription", "categories" ("id", "created", "service_id"
// and "categories" required). Absent optional fields are left out when
// encoded.
//
// Equality: `id`, `label`, `categories` (same ids in the same order),
// `meeting` (by its id) and `transcription` (by its status); the creation
// and deletion times, `serviceID`, `shareTag` and `recordings` take no part.
// The hash is the id's alone.
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "QuorvoSDK/CallCategory.hpp"
#include "QuorvoSDK/CallMeeting.hpp"
#include "QuorvoSDK/FileTranscription.hpp"
#include "QuorvoSDK/Recording.hpp"
#include "platform/foundation/Date.hpp"

namespace quorvo::sdk {

struct Call {
    static constexpr std::string_view codingTypeName = "Call";
    /// The identifier of the placeholder call.
    static constexpr std::string_view emptyCallID = "empty_call_id";

    std::string id;
    platform::Date created;
    std::string serviceID;
    std::optional<CallMeeting> meeting;
    /// "user_label".
    std::optional<std::string> label;
    std::optional<std::string> shareTag;
    std::optional<platform::Date> deleted;
    std::optional<std::vector<Recording>> recordings;
    std::optional<FileTranscription> transcription;
    std::vector<CallCategory> categories;

    static Call decode(platform::Decoder& decoder);
    void encode(platform::Encoder& encoder) const;

    /// The first recording whose file type is mp3 or m4a, if any.
    std::optional<Recording> audioRecording() const;
    /// The placeholder shown while a further page loads: id "empty_call_id",
    /// created now, service id "service_id", no lists, nothing else.
    static Call empty();

    friend bool operator==(const Call& a, const Call& b);
};

}  // namespace quorvo::sdk

template <>
struct std::hash<quorvo::sdk::Call> {
    std::size_t operator()(const quorvo::sdk::Call& call) const noexcept { return std::hash<std::string>{}(call.id); }
};

#include "QuorvoSDK/CallResponse.hpp"
