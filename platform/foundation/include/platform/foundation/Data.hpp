#pragma once
// Bytes (the platform's Data): a plain value with Base64 and hex text forms.
// The coders write it as Base64 text by default.
#include <compare>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

class Data {
public:
    using value_type = std::uint8_t;

    Data() = default;
    explicit Data(std::vector<std::uint8_t> bytes) : bytes_(std::move(bytes)) {}
    Data(const std::uint8_t* bytes, std::size_t count) : bytes_(bytes, bytes + count) {}
    Data(std::initializer_list<std::uint8_t> bytes) : bytes_(bytes) {}
    /// The bytes of a text (`Data(text.utf8)`).
    static Data fromString(std::string_view text) {
        return Data(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
    }

    std::size_t count() const noexcept { return bytes_.size(); }
    std::size_t size() const noexcept { return bytes_.size(); }
    bool isEmpty() const noexcept { return bytes_.empty(); }
    const std::uint8_t* data() const noexcept { return bytes_.data(); }
    std::uint8_t* data() noexcept { return bytes_.data(); }
    const std::vector<std::uint8_t>& bytes() const noexcept { return bytes_; }
    std::vector<std::uint8_t>& bytes() noexcept { return bytes_; }
    auto begin() const noexcept { return bytes_.begin(); }
    auto end() const noexcept { return bytes_.end(); }
    std::uint8_t operator[](std::size_t i) const { return bytes_[i]; }
    std::uint8_t& operator[](std::size_t i) { return bytes_[i]; }

    void append(const Data& other) { bytes_.insert(bytes_.end(), other.bytes_.begin(), other.bytes_.end()); }
    void append(const std::uint8_t* bytes, std::size_t count) { bytes_.insert(bytes_.end(), bytes, bytes + count); }
    void append(std::string_view text) {
        bytes_.insert(bytes_.end(), reinterpret_cast<const std::uint8_t*>(text.data()),
                      reinterpret_cast<const std::uint8_t*>(text.data()) + text.size());
    }

    /// The bytes viewed as text, unchecked.
    std::string_view view() const noexcept {
        return {reinterpret_cast<const char*>(bytes_.data()), bytes_.size()};
    }
    /// `String(data:encoding: .utf8)`: the text when the bytes are valid UTF-8.
    std::optional<std::string> utf8String() const;

    /// Standard Base64 with padding, no line breaks.
    std::string base64EncodedString() const;
    /// `Data(base64Encoded:)`: strict standard Base64 with padding; anything
    /// else gives nothing. With `ignoreUnknownCharacters`, characters outside
    /// the alphabet (line breaks, blanks) are skipped first.
    static std::optional<Data> fromBase64(std::string_view text, bool ignoreUnknownCharacters = false);

    /// Lower-case hex text, two digits a byte.
    std::string hexString() const;
    /// Bytes from hex text (either case, even length); anything else gives nothing.
    static std::optional<Data> fromHexString(std::string_view text);

    friend bool operator==(const Data&, const Data&) = default;
    friend auto operator<=>(const Data&, const Data&) = default;

private:
    std::vector<std::uint8_t> bytes_;
};

}  // namespace platform
