/*
 * Defines the request body, the success answer and the error answer of an event upload, each with
 * its own key names. The request can be written and read, while the answers can just be read.
 * Decoders fill members by position, so they depend on the declaration order.
 */
#pragma once
// The bodies of the upload exchange.
#include <optional>
#include <vector>

#include "Nimbl/StoredEvent.hpp"
#include "platform/foundation/Coding.hpp"

namespace nimbl::wire {

/// The request body before compression; keys left out when not stored.
struct ServerBody {
    // These two use the same key names as ServerResponse, where both are required.
    std::optional<double> delta;
    std::optional<double> lastEventTimestamp;
    std::vector<StoredEvent> events;

    void encode(platform::Encoder& encoder) const {
        auto c = encoder.container();
        c.encodeIfPresent("delta", delta);
        c.encodeIfPresent("last_event_timestamp", lastEventTimestamp);
        c.encode("events", events);
    }
    static ServerBody decode(platform::Decoder& decoder) {
        auto c = decoder.container();
        return ServerBody{c.decodeIfPresent<double>("delta"), c.decodeIfPresent<double>("last_event_timestamp"),
                          c.decode<std::vector<StoredEvent>>("events")};
    }
};

/// A successful answer.
struct ServerResponse {
    double delta = 0;
    double lastEventTimestamp = 0;

    // Both keys are read as required ones; the zero defaults above do not stand in for a key that
    // is absent.
    static ServerResponse decode(platform::Decoder& decoder) {
        auto c = decoder.container();
        return ServerResponse{c.decode<double>("delta"), c.decode<double>("last_event_timestamp")};
    }
};

/// A failed answer.
struct ServerErrorBody {
    int errorCode = 0;
    // Filled from the key "message", which differs from the field's own name.
    std::string errorDescription;

    static ServerErrorBody decode(platform::Decoder& decoder) {
        auto c = decoder.container();
        return ServerErrorBody{c.decode<int>("error_code"), c.decode<std::string>("message")};
    }
};

}  // namespace nimbl::wire
