/*
 * Converts between UTF-8 and the UTF-16 that ICU works on. The conversions call ICU twice, first
 * to measure and then to fill a string of that size. Malformed input becomes U+FFFD instead of an
 * error, and a failed conversion gives an empty string. Lengths are int32_t as in ICU, so input
 * must fit that range.
 */
#pragma once
// ICU conversions shared by the foundation sources (not installed).
#include <string>
#include <string_view>

#include <unicode/ustring.h>
#include <unicode/utypes.h>

namespace platform::icu {

inline std::u16string toUTF16(std::string_view s) {
    std::u16string out;
    if (s.empty()) return out;
    int32_t len = 0;
    UErrorCode status = U_ZERO_ERROR;
    u_strFromUTF8WithSub(nullptr, 0, &len, s.data(), static_cast<int32_t>(s.size()), 0xFFFD, nullptr, &status);
    out.resize(static_cast<std::size_t>(len));
    // Measuring with no buffer leaves U_BUFFER_OVERFLOW_ERROR in status, and ICU functions return
    // at once when status already holds a failure, so it must be reset.
    status = U_ZERO_ERROR;
    u_strFromUTF8WithSub(reinterpret_cast<UChar*>(out.data()), len, nullptr, s.data(), static_cast<int32_t>(s.size()),
                         0xFFFD, nullptr, &status);
    // The buffer has no room for a terminator; ICU reports that as a warning, which U_FAILURE does
    // not count.
    if (U_FAILURE(status)) return {};
    return out;
}

inline std::string toUTF8(const UChar* s, int32_t length) {
    std::string out;
    if (length <= 0) return out;
    int32_t len = 0;
    UErrorCode status = U_ZERO_ERROR;
    u_strToUTF8WithSub(nullptr, 0, &len, s, length, 0xFFFD, nullptr, &status);
    out.resize(static_cast<std::size_t>(len));
    status = U_ZERO_ERROR;
    u_strToUTF8WithSub(out.data(), len, nullptr, s, length, 0xFFFD, nullptr, &status);
    if (U_FAILURE(status)) return {};
    return out;
}

inline std::string toUTF8(const std::u16string& s) {
    return toUTF8(reinterpret_cast<const UChar*>(s.data()), static_cast<int32_t>(s.size()));
}

inline const UChar* uchars(const std::u16string& s) { return reinterpret_cast<const UChar*>(s.data()); }
inline int32_t ulen(const std::u16string& s) { return static_cast<int32_t>(s.size()); }

/// Calls an ICU function that fills a UChar buffer (preflighting when the
/// first buffer is too small) and returns the result as UTF-8.
template <class F>
std::string fillString(F&& fill) {
    // Results of up to 256 units need no allocation. For a longer one, say 300, fill returns 300
    // with an overflow status and runs again on a buffer of that size, so it must be callable
    // twice with the same outcome.
    UChar buf[256];
    UErrorCode status = U_ZERO_ERROR;
    int32_t len = fill(buf, 256, &status);
    if (status == U_BUFFER_OVERFLOW_ERROR) {
        std::u16string big(static_cast<std::size_t>(len), u'\0');
        status = U_ZERO_ERROR;
        len = fill(reinterpret_cast<UChar*>(big.data()), len, &status);
        if (U_FAILURE(status)) return {};
        return toUTF8(reinterpret_cast<const UChar*>(big.data()), len);
    }
    if (U_FAILURE(status)) return {};
    return toUTF8(buf, len);
}

/// Milliseconds since 1970 (ICU's UDate) for a platform date.
inline double udate(double secondsSince1970) { return secondsSince1970 * 1000.0; }

}  // namespace platform::icu
