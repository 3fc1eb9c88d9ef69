/*
 * Checks the table parser on text in memory, then the fallback chain and the placeholders on small
 * language folders written to a temporary directory. Each fixture test must write its tables
 * before it builds the Bundle that reads them.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "Localize.hpp"

namespace qpns {
namespace {

class LocalizeBundle : public ::testing::Test {
protected:
    void SetUp() override {
        // The test's name keeps the folders of different tests apart, and the removal clears what
        // an aborted run may have left.
        root = std::filesystem::temp_directory_path() /
               ("qpns-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        std::filesystem::remove_all(root);
    }
    void TearDown() override { std::filesystem::remove_all(root); }
    void table(const std::string& language, const std::string& text) {
        std::filesystem::create_directories(root / (language + ".lproj"));
        // The unnamed stream closes at the end of the statement, so the text is on disk before a
        // Bundle reads it.
        std::ofstream(root / (language + ".lproj") / "Localizable.strings") << text;
    }
    std::filesystem::path root;
};

TEST(StringsTableParse, KeepsGoodLinesAndSkipsMalformedOnes) {
    auto parsed = StringsTable::parse(
        "/* header\n"
        "   comment */\n"
        "\"a\" = \"A \\\"quoted\\\"\\n\";\n"
        "\"broken\" = \"no semicolon\"\n"
        "no quotes = here;\n"
        "// a line comment\n"
        "\"b\"=\"B\"; // trailing\n"
        "\"unclosed = \"x\";\n");
    EXPECT_EQ(parsed.table.size(), 2u);
    EXPECT_EQ(parsed.table.lookup("a"), "A \"quoted\"\n");
    EXPECT_EQ(parsed.table.lookup("b"), "B");
    EXPECT_EQ(parsed.skippedLines, (std::vector<std::size_t>{4, 5, 8}));
}

TEST_F(LocalizeBundle, MainTableThenEnglishThenKey) {
    table("en", "\"only.en\" = \"English\";\n\"both\" = \"English both\";\n");
    table("de", "\"both\" = \"Deutsch\";\n");
    Bundle german(root, "de");
    EXPECT_EQ(localize(german, "both"), "Deutsch");
    EXPECT_EQ(localize(german, "only.en"), "English");
    EXPECT_EQ(localize(german, "nowhere"), "nowhere");

    // A language without a table, and a bundle without an English folder.
    EXPECT_EQ(localize(Bundle(root, "fr"), "only.en"), "English");
    std::filesystem::remove_all(root / "en.lproj");
    // The German table is still in memory, but English is looked up on disk for each call, so
    // removing its folder takes effect at once.
    EXPECT_EQ(localize(german, "only.en"), "only.en");
}

TEST_F(LocalizeBundle, ReplacesEveryNumberedPlaceholder) {
    table("en", "\"greet\" = \"%2$@, %1$@ and %1$@ again; %3$@ stays\";\n");
    // There are two values, so the loop ends before "%3$@" and leaves it in the text.
    EXPECT_EQ(localize(Bundle(root, "en"), "greet", {"Ada", "Hi"}), "Hi, Ada and Ada again; %3$@ stays");
    // Values are substituted one after the other, so a value holding a later placeholder is replaced too.
    EXPECT_EQ(localize(Bundle(root, "en"), "greet", {"%2$@", "x"}), "x, x and x again; %3$@ stays");
}

}  // namespace
}  // namespace qpns
