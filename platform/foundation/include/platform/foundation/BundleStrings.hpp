#pragma once
// The localised-string tables of a bundle: "<language>.lproj/<table>.strings"
// files in the platform's strings format ("key" = "value"; with comments and
// backslash escapes, UTF-8 or UTF-16 with a byte-order mark).
//
// Lookup (the platform's `localizedString(forKey:value:table:)`): the table
// of the bundle's localisation that best matches the device's preferred
// languages (exact identifier, then the language alone; otherwise the
// development region "CFBundleDevelopmentRegion", "en" by default), or a
// table at the bundle's top level (a bundle opened at an ".lproj" folder).
// A key the table lacks answers `value`, or the key itself when `value` is
// empty. A missing table answers the same way. In a table with lines that
// cannot be read, each bad entry is skipped (reading resumes on the line
// after the one where the entry began), reported on the console once, and
// its key answers as a missing one; the other entries are kept. Nothing
// here throws.
//
// A replacement of the main bundle's lookup (the localisation SDK installs
// one) answers first for lookups in the main bundle object; when it answers
// nothing, the bundle's own tables do, then a fallback table when one is set.
#include <expected>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/foundation/Bundle.hpp"

namespace platform {

class BundleStrings {
public:
    using Table = std::map<std::string, std::string, std::less<>>;

    struct ParseError {
        std::size_t line = 0;
        std::string reason;
        friend bool operator==(const ParseError&, const ParseError&) = default;
    };

    static std::string localizedString(const Bundle& bundle, std::string_view key,
                                       std::string_view value, std::string_view table = "Localizable");

    /// A text for a key of a table ("Localizable" when none is named), or
    /// nothing to let the bundle answer.
    using MainBundleReplacement =
        std::function<std::optional<std::string>(std::string_view key, std::string_view table)>;
    /// Installs (or, with an empty function, removes) the replacement of the
    /// main bundle's lookup; a reset removes it.
    static void setMainBundleReplacement(MainBundleReplacement replacement);

    /// A table that answers, for the main bundle's "Localizable" lookups,
    /// the keys its own tables do not (tests load the app's texts with it);
    /// nothing removes it, as does a reset.
    static void setMainBundleFallback(std::optional<Table> table);

    /// The bundle's localisations: the names of its ".lproj" folders, sorted.
    static std::vector<std::string> localizations(const Bundle& bundle);
    /// The localisation used for the device's preferred languages, if any.
    static std::optional<std::string> preferredLocalization(const Bundle& bundle);

    /// Reads the contents of a strings file; the first bad entry fails it.
    static std::expected<Table, ParseError> parse(std::string_view bytes);

    struct Lenient {
        Table table;
        /// One error per skipped entry, in file order.
        std::vector<ParseError> skipped;
    };
    /// Reads the contents of a strings file, skipping bad entries and
    /// keeping the others (how tables are read for lookups).
    static Lenient parseSkippingBadEntries(std::string_view bytes);
};

}  // namespace platform
