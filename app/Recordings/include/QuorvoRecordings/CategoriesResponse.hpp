#pragma once
// The reply of the lists endpoints: {"categories": [{"id", "name"}...]},
// the user's lists in the backend's order. The key is required (an empty
// array is valid); one list that fails to decode fails the whole reply.
#include <string_view>
#include <vector>

#include "QuorvoRecordings/Category.hpp"

namespace quorvo::recordings {

struct CategoriesResponse {
    static constexpr std::string_view codingTypeName = "CategoriesResponse";

    std::vector<Category> categories;

    static CategoriesResponse decode(platform::Decoder& decoder);
    void encode(platform::Encoder& encoder) const;

    /// A reply body decoded with a plain JSON decoder; throws the decoding
    /// error.
    static CategoriesResponse fromJSON(std::string_view body);
};

}  // namespace quorvo::recordings
