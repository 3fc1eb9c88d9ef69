/*
 * Writes bytes as hex, decodes Base64, escapes text for HTML and URLs, and checks the form of a
 * UUID. The functions share no state and do not call one another. Bad input is reported by return
 * value, not by exception.
 */
#include "Encoding.hpp"

#include <openssl/evp.h>

#include <cctype>

namespace quorvo::sandbox {

std::string hexEncode(const void* bytes, std::size_t count) {
    static constexpr char digits[] = "0123456789abcdef";
    const auto* byte = static_cast<const unsigned char*>(bytes);
    std::string text;
    text.reserve(count * 2);
    for (std::size_t i = 0; i < count; ++i) {
        // High half first: 0xA5 gives 'a', then '5'. Reading through unsigned char keeps the index
        // within 0 to 15.
        text.push_back(digits[byte[i] >> 4]);
        text.push_back(digits[byte[i] & 0xF]);
    }
    return text;
}

std::optional<std::string> base64Decode(std::string_view text) {
    if (text.size() % 4 != 0) return std::nullopt;
    // Serves twice: once it is above zero, any character but '=' is refused, and at the end it is
    // the number of bytes to cut. "TQ==" decodes to 3 bytes, less 2 for the padding, which leaves
    // "M".
    std::size_t padding = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        const bool alphabet = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                              c == '+' || c == '/';
        if (c == '=') {
            if (i + 2 < text.size()) return std::nullopt;  // only the last two may pad
            ++padding;
        } else if (!alphabet || padding > 0) {
            return std::nullopt;
        }
    }
    if (text.empty()) return std::string();
    // The checks above leave OpenSSL nothing to skip or stop at: it decodes
    // every group, the padding as zero bytes that are cut off below.
    std::string out(text.size() / 4 * 3, '\0');
    const int written = EVP_DecodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                                        reinterpret_cast<const unsigned char*>(text.data()),
                                        static_cast<int>(text.size()));
    if (written < 0 || static_cast<std::size_t>(written) < padding) return std::nullopt;
    out.resize(static_cast<std::size_t>(written) - padding);
    return out;
}

std::string escapeHTML(std::string_view text) {
    std::string out;
    for (char c : text) {
        // Each input character is looked at once, so the '&' of a reference just written is not
        // escaped again. Text that is already escaped is: "&lt;" becomes "&amp;lt;".
        switch (c) {
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '&': out += "&amp;"; break;
            case '"': out += "&quot;"; break;
            case '\'': out += "&#39;"; break;
            default: out += c;
        }
    }
    return out;
}

std::string percentEncodeComponent(std::string_view text) {
    static constexpr char digits[] = "0123456789ABCDEF";
    std::string out;
    // Unsigned, because std::isalnum is undefined for negative values other than EOF and the shift
    // below must give 0 to 15. The byte 0xC3 becomes "%C3".
    for (unsigned char c : text) {
        if (std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~') {
            out.push_back(static_cast<char>(c));
        } else {
            out.push_back('%');
            out.push_back(digits[c >> 4]);
            out.push_back(digits[c & 0xF]);
        }
    }
    return out;
}

bool isUUID(std::string_view text) {
    if (text.size() != 36) return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // The dashes follow groups of 8, 4, 4 and 4 digits: 8, then 8 + 1 + 4 = 13, 18 and 23. The
        // version and variant digits are not checked.
        const bool dash = i == 8 || i == 13 || i == 18 || i == 23;
        if (dash ? text[i] != '-' : !std::isxdigit(static_cast<unsigned char>(text[i]))) return false;
    }
    return true;
}

}  // namespace quorvo::sandbox
