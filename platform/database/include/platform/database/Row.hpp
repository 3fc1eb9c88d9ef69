#pragma once
// One row of a query: the column names of the statement and the values.
// Columns are looked up by name without regard to ASCII case, so a field
// "filetype" reads the column "fileType". The typed reads throw
// RowDecodingError for a missing column, for NULL where a value is required
// and for a value of another storage class; the optional reads give nothing
// for NULL.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/database/DatabaseCoding.hpp"
#include "platform/database/DatabaseValue.hpp"
#include "platform/foundation/Data.hpp"
#include "platform/foundation/Date.hpp"

namespace platform::db {

class Row {
public:
    using ColumnNames = std::shared_ptr<const std::vector<std::string>>;

    Row(ColumnNames columns, std::vector<DatabaseValue> values);

    std::size_t count() const noexcept { return values_.size(); }
    const std::vector<std::string>& columnNames() const noexcept { return *columns_; }
    const std::vector<DatabaseValue>& values() const noexcept { return values_; }
    const DatabaseValue& operator[](std::size_t index) const { return values_.at(index); }

    /// The value of the first column of that name (any case), or nullptr.
    const DatabaseValue* value(std::string_view column) const noexcept;
    bool hasColumn(std::string_view column) const noexcept { return value(column) != nullptr; }

    std::string text(std::string_view column) const;
    std::optional<std::string> optionalText(std::string_view column) const;
    std::int64_t integer(std::string_view column) const;
    std::optional<std::int64_t> optionalInteger(std::string_view column) const;
    double real(std::string_view column) const;
    std::optional<double> optionalReal(std::string_view column) const;
    Data blob(std::string_view column) const;
    std::optional<Data> optionalBlob(std::string_view column) const;
    Date date(std::string_view column) const;
    std::optional<Date> optionalDate(std::string_view column) const;

    /// A nested value stored as JSON (DatabaseCoding).
    template <class T>
    T json(std::string_view column) const {
        return DatabaseCoding::fromJSON<T>(required(column), column);
    }
    template <class T>
    std::optional<T> optionalJSON(std::string_view column) const {
        const DatabaseValue& v = present(column);
        if (v.isNull()) return std::nullopt;
        return DatabaseCoding::fromJSON<T>(v, column);
    }

    friend bool operator==(const Row& a, const Row& b) {
        return *a.columns_ == *b.columns_ && a.values_ == b.values_;
    }

private:
    /// The column's value; throws when there is no such column.
    const DatabaseValue& present(std::string_view column) const;
    /// The same, and throws for NULL.
    const DatabaseValue& required(std::string_view column) const;

    ColumnNames columns_;
    std::vector<DatabaseValue> values_;
};

}  // namespace platform::db
