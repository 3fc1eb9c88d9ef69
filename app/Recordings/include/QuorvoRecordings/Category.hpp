#pragma once
// One of the user's lists of recordings (shown as a folder): "id", the
// backend's opaque identifier, and "name", the name shown; both required
// texts, other keys ignored. Names need not be unique; lists are matched by
// id, so no equality is defined.
#include <string>
#include <string_view>

namespace platform {
class Encoder;
class Decoder;
}  // namespace platform

namespace quorvo::recordings {

struct Category {
    static constexpr std::string_view codingTypeName = "Category";

    std::string id;
    std::string name;

    static Category decode(platform::Decoder& decoder);
    /// "id", then "name".
    void encode(platform::Encoder& encoder) const;
};

}  // namespace quorvo::recordings
