#pragma once
// How records put values the database has no type for into columns, and read
// them back unchanged:
//  - a date is a REAL (or INTEGER) of seconds since 2001-01-01 UTC (the
//    reference date the platform keeps dates in): columns
//    order by the instant, and the double reads back bit for bit;
//  - a nested value (a list, a record) is the compact JSON text of the
//    project's encoder; reading decodes it with the project's decoder (text
//    or a blob of UTF-8 text).
// Absent optionals are NULL.
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>

#include "platform/database/DatabaseValue.hpp"
#include "platform/database/RowDecodingError.hpp"
#include "platform/foundation/Date.hpp"
#include "platform/foundation/DecodingError.hpp"
#include "platform/foundation/JSONDecoder.hpp"
#include "platform/foundation/JSONEncoder.hpp"

namespace platform::db {

class DatabaseCoding {
public:
    static DatabaseValue date(Date value) { return DatabaseValue(value.timeIntervalSinceReferenceDate()); }
    static DatabaseValue date(const std::optional<Date>& value) {
        return value ? date(*value) : DatabaseValue();
    }
    /// The date of a non-NULL value; throws RowDecodingError for another kind.
    static Date date(const DatabaseValue& value, std::string_view column);

    /// The JSON text of `value`; throws the encoder's EncodingError.
    template <class T>
        requires Encodable<T>
    static DatabaseValue json(const T& value) {
        if constexpr (detail::IsOptional<T>::value) {
            if (!value) return DatabaseValue();
            return json(*value);
        } else {
            return DatabaseValue(JSONEncoder().encodeToString(value));
        }
    }

    /// Decodes the JSON of a non-NULL text or blob value; throws
    /// RowDecodingError (with the decoding error underneath).
    template <class T>
        requires Decodable<T>
    static T fromJSON(const DatabaseValue& value, std::string_view column) {
        std::string_view text = jsonText(value, column);
        try {
            return JSONDecoder().decode<T>(text);
        } catch (const DecodingError& error) {
            throw RowDecodingError(std::string(column), "the JSON value does not decode",
                                   std::make_shared<DecodingError>(error));
        }
    }

    DatabaseCoding() = delete;

private:
    static std::string_view jsonText(const DatabaseValue& value, std::string_view column);
};

}  // namespace platform::db
