#pragma once
// Every analytics event ends as one StoredEvent: its type, id (upper-case
// UUID text), creation time (seconds since 1970), an optional request time
// set by the upload, the application's identifier at the makers' backend,
// the user block at the time of the event and the kind-specific data. Its
// JSON form is both the persisted pending list and each event of an upload:
//   {"type", "id", "timestamp", "request_timestamp" (only when set), "app",
//    "user": {"info", "ids"}, "data"}
// Decoding needs every key but "request_timestamp"; a missing key or a value
// of the wrong kind fails with the decoder's error.
#include <map>
#include <optional>
#include <string>

#include "Brasko/JSONValue.hpp"
#include "Nimbl/EventType.hpp"
#include "Nimbl/NimblValue.hpp"
#include "platform/foundation/Coding.hpp"

namespace nimbl {

struct User {
    /// The persisted user properties.
    JSONDictionary info;
    /// Every identifier of the identifier provider, by name.
    std::map<std::string, std::string> ids;

    friend bool operator==(const User&, const User&) = default;
    void encode(platform::Encoder& encoder) const;
    static User decode(platform::Decoder& decoder);
};

struct StoredEvent {
    EventType type = EventType::debugEvent();
    std::string id;
    double timestamp = 0;
    std::optional<double> requestTimestamp;
    std::string app;
    User user;
    JSONDictionary data;

    friend bool operator==(const StoredEvent&, const StoredEvent&) = default;
    void encode(platform::Encoder& encoder) const;
    static StoredEvent decode(platform::Decoder& decoder);
};

}  // namespace nimbl
