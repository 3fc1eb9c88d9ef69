#pragma once
// The type of an analytics event and its wire name. Six fixed types, plus
// custom events named by the caller. Wire name -> type: a fixed name gives
// its type, any other non-empty text a custom type of that name, the empty
// text none. A custom type named "UserAction", "UserInfoUpdated" or
// "DebugEvent" therefore reads back as the fixed type; the names "Session",
// "ExperimentSegmentReceived" and "Install" are reserved, and asking for the
// wire name of a custom type so named (encoding or comparing it) stops the
// process: custom names are chosen in code.
#include <optional>
#include <string>
#include <string_view>

#include "platform/foundation/Coding.hpp"

namespace nimbl {

class EventType {
public:
    enum class Kind { custom, session, experimentSegmentsReceived, install, userAction, userInfoUpdated, debugEvent };

    static EventType custom(std::string name) { return EventType(Kind::custom, std::move(name)); }
    static EventType session() { return EventType(Kind::session); }
    static EventType experimentSegmentsReceived() { return EventType(Kind::experimentSegmentsReceived); }
    static EventType install() { return EventType(Kind::install); }
    static EventType userAction() { return EventType(Kind::userAction); }
    static EventType userInfoUpdated() { return EventType(Kind::userInfoUpdated); }
    static EventType debugEvent() { return EventType(Kind::debugEvent); }

    /// None for the empty text.
    static std::optional<EventType> fromWireName(std::string_view wireName);
    /// Stops the process for a reserved custom name.
    std::string wireName() const;

    Kind kind() const noexcept { return kind_; }
    /// The custom name (empty for the fixed types).
    const std::string& name() const noexcept { return name_; }

    /// Equal when the wire names are equal.
    friend bool operator==(const EventType& a, const EventType& b) { return a.wireName() == b.wireName(); }

    void encode(platform::Encoder& encoder) const;
    /// The empty text fails with DecodingError.dataCorrupted.
    static EventType decode(platform::Decoder& decoder);

private:
    explicit EventType(Kind kind, std::string name = {}) : kind_(kind), name_(std::move(name)) {}
    Kind kind_;
    std::string name_;
};

}  // namespace nimbl
