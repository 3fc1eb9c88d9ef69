/*
 * Checks how a text key becomes the text on screen. A lookup finds the library's resource bundle
 * inside the main bundle, reads the entry from its string table and passes it through a format
 * step; a key without a usable entry comes back as the text itself. Most tests write a small table
 * of their own, and the last one reads the shipped table. Texts without arguments are kept after
 * first use, yet one test expects a title to be the bare key and another expects real wording, so
 * in a shared process kept texts must not outlive their test's world.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "LegalTestBundle.hpp"
#include "ZNTLegal/Localizable.hpp"
#include "platform/core/Fatal.hpp"

namespace zntlegal::test {
namespace {

namespace L = zntlegal::Localizable;

// "legal_screen.title" and "calendar.up_to_n_years" are left out on purpose to show the fallback
// to the key. The pp_tos entry has three placeholders too many: given "x", they vanish and leave
// the two spaces between them, hence "(  )".
constexpr std::string_view kTable =
    "/* test table */\n"
    "\"legal_screen.loading_label\" = \"Loading 100%% done\";\n"
    "\"calendar.n_years\" = \"%lld years\";\n"
    "\"calendar.up_to_n_months\" = \"up to %lld months\";\n"
    "\"legal_screen.update.text.tos\" = \"Terms from %@\";\n"
    "\"legal_screen.update.text.pp_tos\" = \"Both from %@ (%@ %d %s)\";\n"
    "\"trackers.profiling.generic.description\" = \"%s shows ads\";\n"
    "\"privacy_settings.title\" = \"Privacy\"\n"  // no semicolon: this entry is skipped
    "\"privacy_settings.close\" = \"Close\";\n";

TEST(LegalStrings, TextsComeFromTheLibraryTableThroughTheFormatStep) {
    // Has to exist before the first lookup, because it writes the table and points the main bundle
    // at it.
    LegalBundleWorld bundle(kTable);
    EXPECT_EQ(L::LegalScreen::loadingLabel(), "Loading 100% done");
    EXPECT_EQ(L::LegalScreen::title(), "legal_screen.title");  // missing: the key
    EXPECT_EQ(L::PrivacySettings::title(), "privacy_settings.title");  // bad entry: the key
    EXPECT_EQ(L::PrivacySettings::close(), "Close");  // the entries after it are kept

    // Each argument kind fills its own placeholder.
    EXPECT_EQ(L::Calendar::nYears(3), "3 years");
    // The number is passed as signed, so a negative value keeps its sign.
    EXPECT_EQ(L::Calendar::upToNMonths(-13), "up to -13 months");
    // With no entry there is no format to fill, so the number is dropped and the plain key
    // returned.
    EXPECT_EQ(L::Calendar::upToNYears(2), "calendar.up_to_n_years");
    EXPECT_EQ(L::LegalScreen::Update::Text::tos("1 May 2024"), "Terms from 1 May 2024");
    // An integer is accepted for `%@` just like a string.
    EXPECT_EQ(L::LegalScreen::Update::Text::tos(42), "Terms from 42");
    EXPECT_EQ(L::Trackers::Profiling::Generic::description("Vungle"), "Vungle shows ads");
    // Placeholders beyond the one argument read nothing.
    EXPECT_EQ(L::LegalScreen::Update::Text::ppTos(std::string("x")), "Both from x (  )");
}

TEST(LegalStrings, ConstantTextsAreKeptForTheRun) {
    LegalBundleWorld bundle(kTable);
    // Keeps the reference as well as the text, so that the address can be compared after the table
    // has changed.
    const std::string& first = L::LegalScreen::loadingLabel();
    // Overwrites the file on disk; a second read would now yield "Changed".
    bundle.writeTable("\"legal_screen.loading_label\" = \"Changed\";\n\"calendar.n_years\" = \"%lld yrs\";\n");
    EXPECT_EQ(L::LegalScreen::loadingLabel(), "Loading 100% done");
    EXPECT_EQ(&L::LegalScreen::loadingLabel(), &first);
}

TEST(LegalStrings, TheBundleIsFoundInTheMainBundleOrStopsTheProcess) {
    {
        // The inner scope ends this world before `LegalBundleWorld` sets up another one.
        platform::test::World world;
        platform::Bundle::setMainBundlePath(world.containerRoot().parent_path() / "Empty.app");
        // The main bundle folder does exist, which leaves the absent resource bundle inside it as
        // the cause of the error.
        std::filesystem::create_directories(world.containerRoot().parent_path() / "Empty.app");
        try {
            (void)L::LegalScreen::title();
            // Reached only if the lookup returned; under test the fatal stop arrives as an
            // exception that can be caught.
            FAIL() << "no fatal error";
        } catch (const platform::FatalError& error) {
            EXPECT_EQ(error.message(), "unable to find bundle named ZNTLegal_ZNTLegal");
        }
    }
    LegalBundleWorld bundle(kTable);
    // Succeeds after the failed lookup above, so a failure must not be remembered.
    EXPECT_EQ(resourceBundle()->bundleURL().path(),
              (bundle.mainFolder() / "ZNTLegal_ZNTLegal.bundle").string());
}

TEST(LegalStrings, TheShippedTableHasEveryKeyWithItsPlaceholder) {
    platform::test::World world;
    // Uses the shipped resources in place of a table written by the test.
    platform::Bundle::setMainBundlePath(ZNTLEGAL_RESOURCES);
    const std::string_view constantKeys[] = {
        "legal_screen.loading_label", "legal_screen.title", "legal_screen.alert.cancel",
        "legal_screen.alert.message", "legal_screen.alert.retry", "legal_screen.alert.title",
        "legal_screen.intro.text", "legal_screen.update.text.data_controller", "legal_screen.update.text.pp",
        "privacy_banner.accept_and_continue", "privacy_banner.refuse", "privacy_banner.customize",
        "privacy_banner.description", "privacy_banner.description_with_profiling",
        "privacy_banner.description_with_profiling_refuse_button_present", "privacy_banner.title",
        "privacy_settings.accept", "privacy_settings.close", "privacy_settings.deny", "privacy_settings.description",
        "privacy_settings.retention", "privacy_settings.third_party_pp", "privacy_settings.title",
        "privacy_settings.analytics.subtitle", "privacy_settings.analytics.title",
        "privacy_settings.profiling.subtitle", "privacy_settings.profiling.title",
        "privacy_settings.technical.subtitle", "privacy_settings.technical.title", "retention.third_party",
        "trackers.privacy_policy_link_label", "trackers.analytics.firebase.description",
        "trackers.profiling.adjust.description", "trackers.profiling.znt.description",
        "trackers.profiling.firebase.description"};
    // A text equal to its key means that the lookup failed. A remaining percent sign would be a
    // placeholder in a text that takes no argument, or an escape left unreduced.
    for (auto key : constantKeys) {
        const auto& text = detail::constantText(key);
        EXPECT_NE(text, key);
        EXPECT_EQ(text.find('%'), std::string::npos) << key;
    }
    EXPECT_EQ(L::Calendar::nYears(3), "3 years");
    EXPECT_EQ(L::Calendar::upToNMonths(13), "Up to 13 months");
    EXPECT_EQ(L::Calendar::upToNYears(2), "Up to 2 years");
    // The wording may change freely; what matters is that the argument appears in it, which fails
    // if the placeholder is lost.
    EXPECT_NE(L::LegalScreen::Update::Text::tos("DATE").find("DATE"), std::string::npos);
    EXPECT_NE(L::LegalScreen::Update::Text::ppTos("DATE").find("DATE"), std::string::npos);
    // Searching backwards from position 0 can match only at the very start, so this is a prefix
    // test.
    EXPECT_EQ(L::Trackers::Profiling::Generic::description("Vungle").rfind("Vungle ", 0), 0u);
    // An unreadable entry is skipped during parsing, so the console is checked for a complaint as
    // well.
    EXPECT_FALSE(world.console().contains("cannot be read"));
}

}  // namespace
}  // namespace zntlegal::test
