/*
 * Maps recording lists to and from their coded form: each has an id and a name, and a reply holds
 * them as an array under "categories". For example, {"categories":[{"id":"7","name":"Work"}]}
 * decodes to one Category.
 */
#include "QuorvoRecordings/Category.hpp"

#include "QuorvoRecordings/CategoriesResponse.hpp"
#include "platform/foundation/Coding.hpp"
#include "platform/foundation/JSONDecoder.hpp"

namespace quorvo::recordings {

Category Category::decode(platform::Decoder& decoder) {
    auto c = decoder.container();
    auto id = c.decode<std::string>("id");
    auto name = c.decode<std::string>("name");
    return {std::move(id), std::move(name)};
}

void Category::encode(platform::Encoder& encoder) const {
    auto c = encoder.container();
    c.encode("id", id);
    c.encode("name", name);
}

CategoriesResponse CategoriesResponse::decode(platform::Decoder& decoder) {
    auto c = decoder.container();
    return {c.decode<std::vector<Category>>("categories")};
}

void CategoriesResponse::encode(platform::Encoder& encoder) const {
    auto c = encoder.container();
    c.encode("categories", categories);
}

// Nothing is caught here, so a decoding exception reaches the caller; FolderService turns it into
// a failure callback.
CategoriesResponse CategoriesResponse::fromJSON(std::string_view body) {
    return platform::JSONDecoder{}.decode<CategoriesResponse>(body);
}

}  // namespace quorvo::recordings
