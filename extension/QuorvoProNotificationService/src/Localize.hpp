#pragma once
// The extension's own localisation: string tables read from its bundle, the
// main table first, then the English one, then the key itself.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace qpns {

/// One ".strings" table: lines of `"key" = "value";`, with C and line
/// comments. A line that is not such an entry is skipped; the rest are kept.
class StringsTable {
public:
    struct Parsed;
    static Parsed parse(std::string_view text);
    /// The table in the file; none when the file cannot be read.
    static std::optional<StringsTable> load(const std::filesystem::path& file);

    std::optional<std::string> lookup(std::string_view key) const;
    std::size_t size() const { return entries_.size(); }

private:
    std::unordered_map<std::string, std::string> entries_;
};

struct StringsTable::Parsed {
    StringsTable table;
    /// 1-based numbers of the lines that were skipped as malformed.
    std::vector<std::size_t> skippedLines;
};

/// A folder of localisations ("<language>.lproj/Localizable.strings").
class Bundle {
public:
    Bundle(std::filesystem::path root, std::string preferredLanguage);

    /// The text for the key in the preferred language's table; the key
    /// itself when that table or its entry is missing.
    std::string localizedString(std::string_view key) const;
    /// The bundle of one language folder; none when the folder is missing.
    std::optional<Bundle> localization(std::string_view language) const;

    const std::filesystem::path& root() const { return root_; }

private:
    std::filesystem::path root_;
    std::string language_;
    std::optional<StringsTable> table_;
};

/// The text for `key` (the main table, then "en", then the key) with every
/// "%N$@" replaced by the N-th value, counted from 1.
std::string localize(const Bundle& bundle, std::string_view key, const std::vector<std::string>& values = {});

}  // namespace qpns
