#pragma once
// The plain-text form of the keychain's contents inside the encrypted store:
// JSON with every value tagged by its kind, so texts, numbers, Booleans,
// dates, bytes and opaque values come back as they went in.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>

#include "platform/security/KeychainStore.hpp"

namespace platform::security::coding {

std::string encode(const KeychainContents& contents);

/// The encoded text of each item saved last, by row, so that a save encodes
/// only the items set since: the text of an item not set since is the text
/// its values gave then, so the document is the one `encode` writes, byte
/// for byte (whether values compare equal plays no part: -0.0 and 0.0 stay
/// apart).
class ItemTexts {
public:
    /// The document of `contents`, where the items of the rows in `changed`
    /// may differ from those given last and every other item is as it was.
    std::string encode(const KeychainContents& contents, std::span<const std::int64_t> changed);
    /// Forgets every text (after a write that failed: the items given then
    /// are not the ones kept).
    void clear() { texts_.clear(); }

private:
    std::unordered_map<std::int64_t, std::string> texts_;
};
/// Nothing when the text is not a well-formed contents document.
std::optional<KeychainContents> decode(const std::string& text);

}  // namespace platform::security::coding
