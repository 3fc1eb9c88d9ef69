/*
 * Converts a stored event and the user attached to it to and from their keyed form. Each pair of
 * functions spells out the same key names, so a renamed key must change on both sides, and events
 * written under the old name would no longer decode.
 */
#include "Nimbl/StoredEvent.hpp"

namespace nimbl {

void User::encode(platform::Encoder& encoder) const {
    auto c = encoder.container();
    c.encode("info", info);
    c.encode("ids", ids);
}

User User::decode(platform::Decoder& decoder) {
    auto c = decoder.container();
    return User{c.decode<JSONDictionary>("info"), c.decode<std::map<std::string, std::string>>("ids")};
}

void StoredEvent::encode(platform::Encoder& encoder) const {
    auto c = encoder.container();
    c.encode("type", type);
    c.encode("id", id);
    c.encode("timestamp", timestamp);
    c.encodeIfPresent("request_timestamp", requestTimestamp);
    c.encode("app", app);
    c.encode("user", user);
    c.encode("data", data);
}

StoredEvent StoredEvent::decode(platform::Decoder& decoder) {
    auto c = decoder.container();
    // Members are filled by position, so this list must follow the declaration order of the
    // struct. Swapping the two plain strings, id and app, would still compile.
    return StoredEvent{
        c.decode<EventType>("type"),
        c.decode<std::string>("id"),
        c.decode<double>("timestamp"),
        c.decodeIfPresent<double>("request_timestamp"),
        c.decode<std::string>("app"),
        c.decode<User>("user"),
        c.decode<JSONDictionary>("data"),
    };
}

}  // namespace nimbl
