/*
 * Answers questions about a locale by passing its identifier, in canonical form, to ICU. A Locale
 * holds either a fixed identifier or a flag that makes it read the device profile on each call.
 * The accessors go through icuIdentifier and then through one of three helpers, for identifier
 * parts, display names and number symbols. ICU failures become nullopt, a fallback symbol or the
 * unchanged identifier.
 */
#include "platform/foundation/Locale.hpp"

#include <unicode/uloc.h>
#include <unicode/unum.h>

#include "ICUSupport.hpp"
#include "platform/core/DeviceProfile.hpp"

namespace platform {

namespace {
std::string canonicalize(const std::string& identifier) {
    char buf[ULOC_FULLNAME_CAPACITY];
    UErrorCode status = U_ZERO_ERROR;
    int32_t len = uloc_canonicalize(identifier.c_str(), buf, sizeof buf, &status);
    // A length equal to the buffer size means ICU had no room for the terminator, so it counts as
    // failure too.
    if (U_FAILURE(status) || len <= 0 || len >= static_cast<int32_t>(sizeof buf)) return identifier;
    return std::string(buf, static_cast<std::size_t>(len));
}

// The identifier asked for most is the current one, again and again.
std::string canonical(const std::string& identifier) {
    // One entry per thread needs no lock. The filled flag keeps an empty identifier from matching
    // the initial empty strings before anything was computed.
    thread_local std::string lastIdentifier, lastCanonical;
    thread_local bool filled = false;
    if (filled && identifier == lastIdentifier) return lastCanonical;
    lastCanonical = canonicalize(identifier);
    lastIdentifier = identifier;
    filled = true;
    return lastCanonical;
}

// Runs an ICU getter that copies one piece of the identifier. A piece that is absent has length 0
// and becomes nullopt: "en" has a language but no region.
template <class F>
std::optional<std::string> part(const std::string& icuId, F&& get) {
    char buf[ULOC_FULLNAME_CAPACITY];
    UErrorCode status = U_ZERO_ERROR;
    int32_t len = get(icuId.c_str(), buf, static_cast<int32_t>(sizeof buf), &status);
    if (U_FAILURE(status) || len <= 0 || len >= static_cast<int32_t>(sizeof buf)) return std::nullopt;
    return std::string(buf, static_cast<std::size_t>(len));
}

std::optional<std::string> displayName(std::string_view code, const std::string& displayLocale,
                                       int32_t (*get)(const char*, const char*, UChar*, int32_t, UErrorCode*),
                                       const std::string& prefix) {
    if (code.empty()) return std::nullopt;
    std::string id = prefix + std::string(code);
    UChar buf[256];
    UErrorCode status = U_ZERO_ERROR;
    int32_t len = get(id.c_str(), displayLocale.c_str(), buf, 256, &status);
    // The default warning means ICU found no translated name and would hand back the code itself.
    // A name longer than 256 UTF-16 units is an overflow error and also gives nullopt.
    if (U_FAILURE(status) || status == U_USING_DEFAULT_WARNING || len <= 0) return std::nullopt;
    return icu::toUTF8(buf, len);
}

std::string symbol(const std::string& icuId, UNumberFormatSymbol which, const char* fallback) {
    UErrorCode status = U_ZERO_ERROR;
    UNumberFormat* f = unum_open(UNUM_DECIMAL, nullptr, 0, icuId.c_str(), nullptr, &status);
    if (U_FAILURE(status)) return fallback;
    std::string out = icu::fillString([&](UChar* buf, int32_t cap, UErrorCode* st) {
        return unum_getSymbol(f, which, buf, cap, st);
    });
    unum_close(f);
    return out.empty() ? std::string(fallback) : out;
}
}  // namespace

Locale::Locale(std::string identifier) : identifier_(std::move(identifier)) {}
// Leaves identifier_ empty; identifier() reads the profile instead, so later profile changes show
// through. A Locale from current() keeps the value it was built with.
Locale::Locale(Autoupdating) : autoupdating_(true) {}

Locale Locale::current() { return Locale(readDeviceProfile([](const DeviceProfile& p) { return p.localeIdentifier; })); }
Locale Locale::autoupdatingCurrent() { return Locale(Autoupdating{}); }
std::vector<std::string> Locale::preferredLanguages() { return readDeviceProfile([](const DeviceProfile& p) { return p.preferredLanguages; }); }

std::string Locale::identifier() const { return autoupdating_ ? readDeviceProfile([](const DeviceProfile& p) { return p.localeIdentifier; }) : identifier_; }
std::string Locale::icuIdentifier() const { return canonical(identifier()); }

std::optional<std::string> Locale::languageCode() const { return part(icuIdentifier(), uloc_getLanguage); }
std::optional<std::string> Locale::regionCode() const { return part(icuIdentifier(), uloc_getCountry); }
std::optional<std::string> Locale::scriptCode() const { return part(icuIdentifier(), uloc_getScript); }

std::optional<Locale::Region> Locale::region() const {
    if (auto code = regionCode()) return Region{*code};
    return std::nullopt;
}

std::optional<std::string> Locale::localizedStringForRegionCode(std::string_view code) const {
    // ICU reads a bare "US" as a language. The prefix makes it "und_US", which puts the code in
    // the region position.
    return displayName(code, icuIdentifier(), uloc_getDisplayCountry, "und_");
}

std::optional<std::string> Locale::localizedStringForLanguageCode(std::string_view code) const {
    return displayName(code, icuIdentifier(), uloc_getDisplayLanguage, "");
}

std::optional<std::string> Locale::localizedStringForIdentifier(std::string_view id) const {
    // Both identifiers pass through the one-entry cache and may displace each other there, which
    // is harmless because canonical returns copies.
    return displayName(canonical(std::string(id)), icuIdentifier(), uloc_getDisplayName, "");
}

std::string Locale::decimalSeparator() const { return symbol(icuIdentifier(), UNUM_DECIMAL_SEPARATOR_SYMBOL, "."); }
std::string Locale::groupingSeparator() const { return symbol(icuIdentifier(), UNUM_GROUPING_SEPARATOR_SYMBOL, ","); }

}  // namespace platform
