#pragma once
// Reads and writes JSON documents without a codable type in between.
// Integers stay integers and booleans stay booleans when a document is read
// and written again, so the exact bytes that a signature covers survive.
#include <string_view>

#include "platform/foundation/Data.hpp"
#include "platform/foundation/JSONNode.hpp"

namespace platform {

class JSONSerialization {
public:
    enum class ReadingOptions : unsigned { none = 0, mutableContainers = 1, mutableLeaves = 2, fragmentsAllowed = 4 };
    enum class WritingOptions : unsigned {
        none = 0,
        prettyPrinted = 1,
        sortedKeys = 2,
        fragmentsAllowed = 4,
        withoutEscapingSlashes = 8,
    };

    /// `jsonObject(with:options:)`. Throws platform::Error in
    /// NSCocoaErrorDomain with code 3840 and the parser's message as debug
    /// description when the text is not JSON, when it holds a number out of
    /// range, or (without fragmentsAllowed) when the top level is neither an
    /// array nor an object.
    static JSONNode jsonObject(const Data& data, ReadingOptions options = ReadingOptions::none);
    static JSONNode jsonObject(std::string_view text, ReadingOptions options = ReadingOptions::none);

    /// `data(withJSONObject:options:)`. Throws platform::Error (code 4866) for
    /// a value that isValidJSONObject refuses (fragments allowed on request).
    static Data data(const JSONNode& object, WritingOptions options = WritingOptions::none);

    /// True when the top level is an array or an object and no number in it is
    /// non-finite.
    static bool isValidJSONObject(const JSONNode& object);
};

constexpr JSONSerialization::ReadingOptions operator|(JSONSerialization::ReadingOptions a,
                                                      JSONSerialization::ReadingOptions b) noexcept {
    return static_cast<JSONSerialization::ReadingOptions>(static_cast<unsigned>(a) | static_cast<unsigned>(b));
}
constexpr JSONSerialization::WritingOptions operator|(JSONSerialization::WritingOptions a,
                                                      JSONSerialization::WritingOptions b) noexcept {
    return static_cast<JSONSerialization::WritingOptions>(static_cast<unsigned>(a) | static_cast<unsigned>(b));
}

}  // namespace platform
