/*
 * Maps event types to the texts that name them in encoded data, and back. Decoding passes the text
 * to fromWireName, which tries the six built-in names and takes other non-empty text as a custom
 * event; encoding goes through wireName for the reverse step. Both directions share the constants
 * below, so a changed constant alters what is written and what is recognised together.
 */
#include "Nimbl/EventType.hpp"

#include "platform/core/Fatal.hpp"

namespace nimbl {
namespace {

constexpr std::string_view sessionName = "Session";
constexpr std::string_view experimentName = "ExperimentSegmentReceived";
constexpr std::string_view installName = "Install";
constexpr std::string_view userActionName = "UserAction";
constexpr std::string_view userInfoUpdatedName = "UserInfoUpdated";
constexpr std::string_view debugEventName = "DebugEvent";

}  // namespace

// The comparison is exact and case-sensitive: "Install" gives the built-in type, while "install"
// becomes a custom event with that name. Only empty text yields nullopt.
std::optional<EventType> EventType::fromWireName(std::string_view wireName) {
    if (wireName.empty()) return std::nullopt;
    if (wireName == sessionName) return session();
    if (wireName == experimentName) return experimentSegmentsReceived();
    if (wireName == installName) return install();
    if (wireName == userActionName) return userAction();
    if (wireName == userInfoUpdatedName) return userInfoUpdated();
    if (wireName == debugEventName) return debugEvent();
    return custom(std::string(wireName));
}

std::string EventType::wireName() const {
    switch (kind_) {
        case Kind::custom:
            // A custom event with one of these names would be read back by fromWireName as the
            // built-in type, so the program stops here instead of writing it.
            if (name_ == sessionName || name_ == experimentName || name_ == installName) {
                platform::fatalError("You cannot use " + name_ + " as a name for a custom event.");
            }
            return name_;
        case Kind::session: return std::string(sessionName);
        case Kind::experimentSegmentsReceived: return std::string(experimentName);
        case Kind::install: return std::string(installName);
        case Kind::userAction: return std::string(userActionName);
        case Kind::userInfoUpdated: return std::string(userInfoUpdatedName);
        case Kind::debugEvent: return std::string(debugEventName);
    }
    return name_;
}

void EventType::encode(platform::Encoder& encoder) const { encoder.singleValueContainer().encode(wireName()); }

EventType EventType::decode(platform::Decoder& decoder) {
    const auto text = decoder.singleValueContainer().decode<std::string>();
    auto type = fromWireName(text);
    // Empty text is the one input fromWireName refuses, and the coding path in the error shows
    // where it stood.
    if (!type) {
        throw platform::DecodingError::dataCorrupted(
            platform::DecodingError::Context{decoder.codingPath(), "The empty text names no event type.", nullptr});
    }
    return *type;
}

}  // namespace nimbl
