#pragma once
// The legacy recording record of the app API: one recording with its audio
// and public URLs, creation time, duration, label and processing flags.
// Every field is optional and absent after creation. JSON keys are the
// field names; a missing or null key leaves the field absent, a present
// value of another type fails the whole decoding; absent fields are not
// written. Not archived.
//
// Two records are equal when their ids are (two absent ids count as equal,
// one absent id as different); no other field is compared.
#include <optional>
#include <string>
#include <string_view>

#include "platform/foundation/Date.hpp"
#include "platform/foundation/URL.hpp"

namespace platform {
class Encoder;
class Decoder;
}  // namespace platform

namespace quorvo::sdk {

class RecordingObject {
public:
    static constexpr std::string_view codingTypeName = "RecordingObject";
    static constexpr std::string_view qualifiedName = "QuorvoSDK.RecordingObject";

    std::optional<bool> acknowledged;
    std::optional<platform::URL> audioURL;
    std::optional<platform::Date> created;
    std::optional<double> duration;
    std::optional<bool> hasTranscription;
    std::optional<std::string> id;
    std::optional<bool> isAudioProcessing;
    std::optional<bool> isTranscriptionProcessing;
    std::optional<std::string> label;
    std::optional<platform::URL> publicURL;

    /// The keys in field order; URLs from strings, the date with the
    /// decoder's date strategy.
    static RecordingObject decode(platform::Decoder& decoder);
    void encode(platform::Encoder& encoder) const;

    /// "***** QuorvoSDK.RecordingObject *****", "{", one line per field in
    /// field order ("    id: Optional(\"x\")", "nil" when absent), "}".
    std::string description() const;

    friend bool operator==(const RecordingObject& a, const RecordingObject& b) { return a.id == b.id; }
};

}  // namespace quorvo::sdk
