/*
 * Looks up archived members by key and returns them as typed values. The string, data and date
 * readers give nullopt for a missing key or another type. The number readers convert between bool,
 * integer and double and otherwise give zero or false, so a caller cannot tell a missing key from
 * a stored zero.
 */
#include "platform/foundation/NSCoder.hpp"

#include <cmath>

namespace platform {

std::optional<ArchiveValue> NSCoder::decodeObject(std::string_view key) const {
    auto it = members_.find(key);
    if (it == members_.end()) return std::nullopt;
    return it->second;
}

std::optional<std::string> NSCoder::decodeString(std::string_view key) const {
    auto v = decodeObject(key);
    if (v && v->get_if<std::string>()) return *v->get_if<std::string>();
    return std::nullopt;
}

std::optional<Data> NSCoder::decodeData(std::string_view key) const {
    auto v = decodeObject(key);
    if (v && v->get_if<Data>()) return *v->get_if<Data>();
    return std::nullopt;
}

std::optional<Date> NSCoder::decodeDate(std::string_view key) const {
    auto v = decodeObject(key);
    if (v && v->get_if<Date>()) return *v->get_if<Date>();
    return std::nullopt;
}

std::int64_t NSCoder::decodeInteger(std::string_view key) const {
    auto v = decodeObject(key);
    if (!v) return 0;
    if (const auto* i = v->get_if<std::int64_t>()) return *i;
    if (const auto* b = v->get_if<bool>()) return *b ? 1 : 0;
    if (const auto* d = v->get_if<double>()) {
        // Converting a double outside the int64 range is undefined, so the limit sits just below
        // 2^63. The cast truncates towards zero: -2.7 gives -2, while 1e19 and NaN give 0.
        if (std::isfinite(*d) && std::fabs(*d) < 9.2e18) return static_cast<std::int64_t>(*d);
    }
    return 0;
}

bool NSCoder::decodeBool(std::string_view key) const {
    auto v = decodeObject(key);
    if (!v) return false;
    if (const auto* b = v->get_if<bool>()) return *b;
    if (const auto* i = v->get_if<std::int64_t>()) return *i != 0;
    // No truncation happens first, so 0.5 is true here although decodeInteger returns 0 for it.
    if (const auto* d = v->get_if<double>()) return *d != 0;
    return false;
}

double NSCoder::decodeDouble(std::string_view key) const {
    auto v = decodeObject(key);
    if (!v) return 0;
    if (const auto* d = v->get_if<double>()) return *d;
    if (const auto* i = v->get_if<std::int64_t>()) return static_cast<double>(*i);
    if (const auto* b = v->get_if<bool>()) return *b ? 1 : 0;
    return 0;
}

}  // namespace platform
