/*
 * Checks how string tables are parsed and looked up in bundles. The parsing test feeds literal
 * texts to the lenient and the strict parser; the lookup tests build bundle folders on disk inside
 * a test world and query them through BundleStrings. Several of them change the folder between two
 * lookups on the same Bundle object, so an answer remembered from the first lookup would fail the
 * second.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/foundation/Bundle.hpp"
#include "platform/foundation/BundleStrings.hpp"
#include "platform/testing/World.hpp"

namespace {

namespace fs = std::filesystem;
using platform::BundleStrings;

TEST(BundleStringsLenientParsing, BadEntriesAreSkippedAndTheOthersKept) {
    struct Case {
        const char* name;
        const char* text;
        BundleStrings::Table table;
        // Line numbers expected in the skip report. An empty list means that the report is not
        // compared, not that nothing was skipped.
        std::vector<std::size_t> skippedLines;
    };
    const Case cases[] = {
        {"missing semicolon", "\"a\" = \"b\"\n\"c\" = \"d\";\n", {{"c", "d"}}, {2}},
        {"unterminated value", "\"a\" = \"b\n\"c\" = \"d\";\n", {{"c", "d"}}, {}},
        {"garbage line", "\"a\" = \"1\";\n= = =\n\"b\" = \"2\";", {{"a", "1"}, {"b", "2"}}, {2}},
        {"comments and escapes", "/* c */ \"k\" = \"a\\\"b\\n\\U00e9\"; // tail\n\"x\";", {{"k", "a\"b\n\xC3\xA9"}, {"x", "x"}}, {}},
        {"unterminated comment", "\"a\" = \"1\";\n/* open", {{"a", "1"}}, {2}},
        {"empty", "", {}, {}},
        {"runs between escapes", "\"long key\" = \"first run\\tsecond run\\\\third \\\"run\\\"\";",
         {{"long key", "first run\tsecond run\\third \"run\""}}, {}},
        {"a backslash at the end", "\"k\" = \"abc\\", {}, {}},
    };
    for (const auto& c : cases) {
        auto parsed = BundleStrings::parseSkippingBadEntries(c.text);
        EXPECT_EQ(parsed.table, c.table) << c.name;
        if (!c.skippedLines.empty()) {
            // ASSERT stops the test here, because the loop below indexes parsed.skipped by the
            // expected count.
            ASSERT_EQ(parsed.skipped.size(), c.skippedLines.size()) << c.name;
            for (std::size_t i = 0; i < c.skippedLines.size(); ++i) {
                EXPECT_EQ(parsed.skipped[i].line, c.skippedLines[i]) << c.name;
            }
        }
    }
    // The unterminated value swallows the rest of its line only.
    EXPECT_EQ(BundleStrings::parseSkippingBadEntries("\"a\" = \"b\n\"c\" = \"d\";\n").skipped.size(), 1u);
    // Strict parsing still fails the whole text at the first bad entry.
    EXPECT_FALSE(BundleStrings::parse("\"a\" = \"1\";\n= = =\n\"b\" = \"2\";"));
}

// A bad entry costs only its own key: neighbours before and after it still resolve, and the
// failure is written to the console.
TEST(BundleStringsLookup, ABadEntryAnswersItsKeyAndIsReported) {
    platform::test::World world;
    // Placed beside the container root, within the folder tree of the test world.
    const auto dir = world.containerRoot().parent_path() / "Strings.bundle";
    fs::create_directories(dir / "en.lproj");
    std::ofstream(dir / "en.lproj" / "Table.strings") << "\"good\" = \"Good\";\n\"bad\" = \"Bad\"\n\"later\" = \"Later\";\n";
    auto bundle = platform::Bundle::atPath(dir);
    ASSERT_TRUE(bundle);
    EXPECT_EQ(BundleStrings::localizedString(*bundle, "good", "", "Table"), "Good");
    // The entry was skipped, so the key itself comes back, as for a key that is not in the table.
    EXPECT_EQ(BundleStrings::localizedString(*bundle, "bad", "", "Table"), "bad");
    EXPECT_EQ(BundleStrings::localizedString(*bundle, "later", "", "Table"), "Later");
    // A fallback given by the caller wins over the key when the entry is absent.
    EXPECT_EQ(BundleStrings::localizedString(*bundle, "absent", "fallback", "Table"), "fallback");
    // A table with no file behaves like a missing key rather than an error.
    EXPECT_EQ(BundleStrings::localizedString(*bundle, "absent", "", "Other"), "absent");
    EXPECT_TRUE(world.console().contains("cannot be read (line 3"));
}

// A table is taken from the user's localization, else from the bundle's own
// folder, as the folder holds them at the lookup; a folder in a table's
// place is no table.
TEST(BundleStringsLookup, TheTableIsTheLocalizationsOrTheBundlesOwnAsTheFolderHoldsThemNow) {
    platform::test::World world;
    const auto dir = world.containerRoot().parent_path() / "Tables.bundle";
    fs::create_directories(dir);
    std::ofstream(dir / "Table.strings") << "\"key\" = \"Root\";\n";
    auto bundle = platform::Bundle::atPath(dir);
    ASSERT_TRUE(bundle);
    EXPECT_EQ(BundleStrings::localizedString(*bundle, "key", "", "Table"), "Root");
    // Creates a folder with the table's name in the localization, which must not hide the table in
    // the bundle's root.
    fs::create_directories(dir / "en.lproj" / "Table.strings");
    EXPECT_EQ(BundleStrings::localizedString(*bundle, "key", "", "Table"), "Root");
    // The folder has to go first, or the stream on the next line could not create a file at the
    // same path.
    fs::remove(dir / "en.lproj" / "Table.strings");
    std::ofstream(dir / "en.lproj" / "Table.strings") << "\"key\" = \"English\";\n";
    EXPECT_EQ(BundleStrings::localizedString(*bundle, "key", "", "Table"), "English");
    EXPECT_EQ(BundleStrings::localizedString(*bundle, "other", "", "Table"), "other");
}

// The bundle's localizations are its folder's ".lproj" folders as they are
// at the lookup: one added or removed since the last lookup counts at once.
TEST(BundleStringsLookup, TheLocalizationsAreTheFoldersTheBundleHoldsNow) {
    platform::test::World world;
    const auto dir = world.containerRoot().parent_path() / "Localized.bundle";
    fs::create_directories(dir / "en.lproj");
    // A regular file with the right suffix, which must not be listed as a localization.
    std::ofstream(dir / "notes.lproj") << "a file, not a localization";
    auto bundle = platform::Bundle::atPath(dir);
    ASSERT_TRUE(bundle);
    EXPECT_EQ(BundleStrings::localizations(*bundle), (std::vector<std::string>{"en"}));
    // Asked again with nothing changed: a repeated lookup gives the same list.
    EXPECT_EQ(BundleStrings::localizations(*bundle), (std::vector<std::string>{"en"}));
    fs::create_directories(dir / "fr.lproj");
    EXPECT_EQ(BundleStrings::localizations(*bundle), (std::vector<std::string>{"en", "fr"}));
    fs::remove_all(dir / "en.lproj");
    // Together with the removal above, this leaves "de" as the only folder, so both old names must
    // vanish from the answer.
    fs::rename(dir / "fr.lproj", dir / "de.lproj");
    EXPECT_EQ(BundleStrings::localizations(*bundle), (std::vector<std::string>{"de"}));
    fs::remove_all(dir);
    // The Bundle object outlives its folder; the lookup then gives an empty list instead of
    // failing.
    EXPECT_TRUE(BundleStrings::localizations(*bundle).empty());
}

}  // namespace
