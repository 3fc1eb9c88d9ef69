#pragma once
// One row of a query: the column names of the statement and the values.
// Columns are looked up by name without regard to ASCII case, so a field
// "filetype" reads the column "fileType". The typed reads throw
// RowDecodingError for a missing column, for NULL where a value is required
// and for a value of another storage class; the optional reads give nothing
// for NULL.
//
// A reader of many rows of one statement keeps a Column for each name it
// reads: the first row finds the column's position and the rest read it
// there, without comparing names again.
//
//   Column id("id"), label("label");
//   db.forEachRow(sql, args, [&](const Row& row) { use(row.text(id), row.optionalText(label)); });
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

class Row;

/// A column named once and found once per statement: the position found in
/// one row's columns is used again for every row that shares them. The
/// name is not copied: it outlives the Column (a literal, or a name given
/// for one read).
class Column {
public:
    Column(std::string_view name) noexcept : name_(name) {}
    Column(const char* name) noexcept : name_(name) {}
    Column(const std::string& name) noexcept : name_(name) {}

    std::string_view name() const noexcept { return name_; }

private:
    friend class Row;
    std::string_view name_;
    /// The columns the position was found in (held, so that another
    /// statement's columns never take their place at the same address).
    mutable std::shared_ptr<const std::vector<std::string>> resolvedIn_;
    mutable std::size_t index_ = 0;
    mutable bool found_ = false;
};

class Row {
public:
    using ColumnNames = std::shared_ptr<const std::vector<std::string>>;

    Row(ColumnNames columns, std::vector<DatabaseValue> values);

    std::size_t count() const noexcept { return values_.size(); }
    const std::vector<std::string>& columnNames() const noexcept { return *columns_; }
    const std::vector<DatabaseValue>& values() const noexcept { return values_; }
    const DatabaseValue& operator[](std::size_t index) const { return values_.at(index); }

    /// The value of the first column of that name (any case), or nullptr.
    const DatabaseValue* value(const Column& column) const noexcept {
        if (column.resolvedIn_ != columns_) resolve(column);
        return column.found_ && column.index_ < values_.size() ? &values_[column.index_] : nullptr;
    }
    bool hasColumn(const Column& column) const noexcept { return value(column) != nullptr; }

    std::string text(const Column& column) const;
    std::optional<std::string> optionalText(const Column& column) const;
    std::int64_t integer(const Column& column) const;
    std::optional<std::int64_t> optionalInteger(const Column& column) const;
    double real(const Column& column) const;
    std::optional<double> optionalReal(const Column& column) const;
    Data blob(const Column& column) const;
    std::optional<Data> optionalBlob(const Column& column) const;
    Date date(const Column& column) const;
    std::optional<Date> optionalDate(const Column& column) const;

    /// A nested value stored as JSON (DatabaseCoding).
    template <class T>
    T json(const Column& column) const {
        return DatabaseCoding::fromJSON<T>(required(column), column.name());
    }
    template <class T>
    std::optional<T> optionalJSON(const Column& column) const {
        const DatabaseValue& v = present(column);
        if (v.isNull()) return std::nullopt;
        return DatabaseCoding::fromJSON<T>(v, column.name());
    }

    friend bool operator==(const Row& a, const Row& b) {
        return *a.columns_ == *b.columns_ && a.values_ == b.values_;
    }

private:
    // A statement's rows are read into one Row in turn (Database::forEachRow).
    friend class Database;

    /// Finds `column` in this row's columns.
    void resolve(const Column& column) const noexcept;
    /// The column's value; throws when there is no such column.
    const DatabaseValue& present(const Column& column) const {
        const DatabaseValue* v = value(column);
        if (!v) missing(column);
        return *v;
    }
    /// The same, and throws for NULL.
    const DatabaseValue& required(const Column& column) const {
        const DatabaseValue& v = present(column);
        if (v.isNull()) null(column);
        return v;
    }
    [[noreturn]] static void missing(const Column& column);
    [[noreturn]] static void null(const Column& column);

    ColumnNames columns_;
    std::vector<DatabaseValue> values_;
};

}  // namespace platform::db
