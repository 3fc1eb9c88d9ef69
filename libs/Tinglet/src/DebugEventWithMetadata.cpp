/*
 * Extends a debug event with an id, a creation time and the place in the code that raised it, and
 * provides the encoder for requests. The call site is written into info once, at construction, so
 * encoding and decoding carry it along like other info entries.
 */
#include "Tinglet/DebugEventWithMetadata.hpp"

#include <fmt/format.h>

namespace tinglet {

DebugEventWithMetadata::DebugEventWithMetadata(const DebugEvent& event, platform::UUID id, platform::Date createdAt,
                                               const CallSite& site)
    : id(id),
      severity(event.severity),
      categories(event.categories),
      description(event.description),
      errorCode(event.errorCode),
      info(event.info),
      createdAt(createdAt.timeIntervalSince1970()) {
    info["file"] = brasko::JSONValue::string(site.file);
    info["function"] = brasko::JSONValue::string(site.function);
    info["line"] = brasko::JSONValue::string(std::to_string(site.line));
}

void DebugEventWithMetadata::encode(platform::Encoder& encoder) const {
    auto c = encoder.container();
    c.encode("id", id);
    c.encode("severity", severity);
    c.encode("categories", categories);
    c.encode("description", description);
    c.encode("errorCode", errorCode);
    c.encode("info", info);
    c.encode("createdAt", createdAt);
}

DebugEventWithMetadata DebugEventWithMetadata::decode(platform::Decoder& decoder) {
    auto c = decoder.container();
    DebugEventWithMetadata event;
    event.id = c.decode<platform::UUID>("id");
    event.severity = c.decode<DebugEvent::Severity>("severity");
    event.categories = c.decode<std::vector<std::string>>("categories");
    event.description = c.decodeIfPresent<std::string>("description");
    event.errorCode = c.decodeIfPresent<std::string>("errorCode");
    event.info = c.decode<DebugEvent::Info>("info");
    event.createdAt = c.decode<double>("createdAt");
    return event;
}

std::string DebugEventWithMetadata::debugDescription() const {
    // Fields are assigned one by one instead of through the checking constructor, so printing an
    // event does not log its bad categories again.
    DebugEvent event;
    event.severity = severity;
    event.categories = categories;
    event.description = description;
    event.errorCode = errorCode;
    event.info = info;
    return fmt::format("DebugEventWithMetadata(id: {}, createdAt: {}, event: {})", id.uuidString(), createdAt,
                       event.debugDescription());
}

const platform::JSONEncoder& requestEncoder() {
    // Built once on first use and then shared. Its key strategy turns createdAt into created_at,
    // so its output differs from that of a default encoder.
    static const platform::JSONEncoder encoder = [] {
        platform::JSONEncoder e;
        e.keyEncodingStrategy = platform::KeyEncodingStrategy::convertToSnakeCase();
        e.outputFormatting =
            platform::JSONEncoder::OutputFormatting::prettyPrinted | platform::JSONEncoder::OutputFormatting::sortedKeys;
        return e;
    }();
    return encoder;
}

}  // namespace tinglet
