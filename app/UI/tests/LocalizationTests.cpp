/*
 * Checks text lookup with its fallbacks and placeholders, the parser for strings files, the app's
 * names and region, and the mapping of errors to codes. The fixture tests write small resource
 * files and change the simulated device's profile, and the next lookup must follow without any
 * reload call. The AppResources tests point the main bundle at the real resources instead. Two of
 * them scan the app's sources for image names and text keys, so a name used in code without its
 * resource fails here and not on a screen.
 */
#include <gmock/gmock.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <stdexcept>

#include "QuorvoLocalization/BundleStrings.hpp"
#include "QuorvoUI/ErrorCode.hpp"
#include "QuorvoLocalization/Localization.hpp"
#include "UITestFixture.hpp"
#include "platform/foundation/Error.hpp"
#include "platform/foundation/NSRegularExpression.hpp"
#include "platform/uikit/Image.hpp"

namespace quorvo::ui::test {
namespace {

// The two tables differ on purpose: "greeting" is in both, "only.english" and the placeholder
// texts are in English alone, and the German "same" merely repeats its key. Each fallback step
// thus has a key that reaches it.
class LocalizationTest : public UIKitTest {
protected:
    void SetUp() override {
        writeResource("en.lproj/Localizable.strings",
                      "/* English */\n"
                      "\"greeting\" = \"Hello\";\n"
                      "\"only.english\" = \"Only in English\";\n"
                      "\"same\" = \"Same in English\";\n"
                      "\"count\" = \"%1$@ of %2$@\";\n"
                      "\"twice\" = \"%1$@ and %1$@\";\n"
                      "\"markers\" = \"%@ %d %1$@\";\n");
        writeResource("de.lproj/Localizable.strings",
                      "// German\n"
                      "\"greeting\" = \"Hallo\";\n"
                      "\"same\" = \"same\";\n");
        world.updateProfile([](auto& p) {
            p.preferredLanguages = {"de-DE", "en-US"};
            p.localeIdentifier = "de_DE";
        });
    }
};

TEST_F(LocalizationTest, CurrentLanguageThenEnglishThenTheKey) {
    EXPECT_EQ(localized("greeting"), "Hallo");  // translated, although English has it too
    EXPECT_EQ(localized("only.english"), "Only in English");
    EXPECT_EQ(localized("same"), "Same in English");  // a text equal to its key counts as missing
    EXPECT_EQ(localized("nowhere"), "nowhere");

    // No table is named en-GB, so the regional variant has to find en.lproj by its language.
    world.updateProfile([](auto& p) { p.preferredLanguages = {"en-GB"}; });
    EXPECT_EQ(localized("greeting"), "Hello");
    world.updateProfile([](auto& p) { p.preferredLanguages = {"fr-FR"}; });  // no French: the development region
    EXPECT_EQ(localized("greeting"), "Hello");
}

// Arguments are put in one after the other, each replacing every occurrence of its own number. A
// number without an argument stays visible, and unnumbered markers such as %@ and %d are left
// alone.
TEST_F(LocalizationTest, NumberedPlaceholdersAreFilledInOrder) {
    struct Case {
        const char* key;
        std::vector<std::string> arguments;
        const char* expected;
    };
    const Case cases[] = {
        {"count", {"3", "10"}, "3 of 10"},
        {"count", {"3"}, "3 of %2$@"},
        {"count", {}, "%1$@ of %2$@"},
        {"twice", {"A"}, "A and A"},
        {"count", {"%2$@", "10"}, "10 of 10"},  // a value holding the next placeholder is filled in turn
        {"count", {"%1$@", "10"}, "%1$@ of 10"},  // but not the one being filled
        {"markers", {"x"}, "%@ %d x"},
    };
    // For {"%2$@", "10"} the first step gives "%2$@ of %2$@" and the second turns both into 10.
    // For {"%1$@", "10"} the inserted marker survives, because number 1 is not visited again.
    for (const auto& c : cases) EXPECT_EQ(localized(c.key, c.arguments), c.expected) << c.key;
    // The variadic form takes literals and std::string side by side and must give the same result
    // as the list form.
    EXPECT_EQ(localize("count", "3", std::string("10")), "3 of 10");
}

TEST_F(LocalizationTest, MissingOrBrokenResourcesAnswerTheKey) {
    writeResource("de.lproj/Localizable.strings", "\"greeting\" = \"Hallo\"\n\"broken");
    EXPECT_EQ(localized("greeting"), "Hello");  // the German table cannot be read: English
    EXPECT_TRUE(world.console().contains("cannot be read (line 2"));

    // The German table is still broken at this point, so removing the English folder leaves no
    // table at all and the key itself comes back.
    std::filesystem::remove_all(bundleFolder() / "en.lproj");
    EXPECT_EQ(localized("only.english"), "only.english");

    platform::Bundle::setMainBundlePath(bundleFolder() / "missing");
    EXPECT_EQ(localized("greeting"), "greeting");
}

TEST(BundleStringsParsing, TheStringsFormat) {
    // One input covers a byte-order mark, a comment, escapes, unquoted words, an entry without a
    // value, which takes its key as the text, and a closing comment with no line end.
    auto table = BundleStrings::parse(
        "\xEF\xBB\xBF/* comment */ \"a\" = \"line\\nbreak \\\"quoted\\\" \\U00e9\";\n"
        "unquoted_key = value.1;\n"
        "\"self\";\n"
        "\"emoji\" = \"\\UD83D\\UDE00 \\UD83D\";\n"
        "// trailing comment");
    ASSERT_TRUE(table);
    EXPECT_EQ(table->at("a"), "line\nbreak \"quoted\" \xC3\xA9");
    EXPECT_EQ(table->at("unquoted_key"), "value.1");
    EXPECT_EQ(table->at("self"), "self");
    EXPECT_EQ(table->at("emoji"), "\xF0\x9F\x98\x80 \xEF\xBF\xBD");  // a pair, then a lone surrogate

    // UTF-16 little endian with its byte-order mark: "k" = "v";
    const std::string utf16("\xFF\xFE\"\0k\0\"\0=\0\"\0v\0\"\0;\0", 18);
    // The length of 18 is spelled out because the text holds zero bytes: 2 for the mark and 8
    // characters of 2 bytes each.
    auto wide = BundleStrings::parse(utf16);
    ASSERT_TRUE(wide);
    EXPECT_EQ(wide->at("k"), "v");

    EXPECT_EQ(BundleStrings::parse("\"a\" = \"b\"\n\"c\" = \"d\";").error(),
              (BundleStrings::ParseError{2, "expected ';' after a value"}));
    EXPECT_FALSE(BundleStrings::parse("\"a\" = \"b"));
    EXPECT_FALSE(BundleStrings::parse("/* open"));
    // The bytes 00 D8 are the unit D800 with no partner. In the file's own encoding that fails the
    // parse, whereas the escaped lone surrogate above became a replacement character.
    EXPECT_FALSE(BundleStrings::parse(std::string("\xFF\xFE\x00\xD8", 4)));  // a lone surrogate
}

class AppFactsTest : public UIKitTest {};

// A name that is not a string counts as absent, so 7 and true fall through to CFBundleName. When
// that fails too, or the file is not JSON, the answer is an empty string and not an error.
TEST_F(AppFactsTest, NamesFromTheInformationDictionary) {
    struct Case {
        const char* info;
        const char* displayName;
        const char* shortName;
    };
    const Case cases[] = {
        {R"({"App Name Long": "Quorvo Recorder", "App Name Short": "Quorvo", "CFBundleName": "Q"})",
         "Quorvo Recorder", "Quorvo"},
        {R"({"App Name Long": 7, "App Name Short": true, "CFBundleName": "Q"})", "Q", "Q"},
        {R"({"CFBundleName": 3})", "", ""},
        {"not json", "", ""},
    };
    for (const auto& c : cases) {
        writeInfo(c.info);
        EXPECT_EQ(appDisplayName(), c.displayName) << c.info;
        EXPECT_EQ(appShortName(), c.shortName) << c.info;
        // The overload that takes a bundle has to agree with the one that reads the main bundle.
        EXPECT_EQ(appNameShort(*platform::Bundle::main()), c.shortName);
    }
}

// A locale without a region, such as "fr", answers US. The same locales run under 15.5 and 17.0 to
// show that the system version does not change the result, and "pt-BR" shows that a hyphen
// separates as well as an underscore.
TEST_F(AppFactsTest, RegionCodeOfTheCurrentLocale) {
    const std::tuple<const char*, const char*, const char*> cases[] = {
        {"17.0", "de_DE", "DE"}, {"15.5", "de_DE", "DE"}, {"17.0", "fr", "US"}, {"15.5", "fr", "US"},
        {"16.0", "pt-BR", "BR"},
    };
    for (const auto& [version, locale, expected] : cases) {
        world.updateProfile([&](auto& p) {
            p.systemVersion = version;
            p.localeIdentifier = locale;
        });
        EXPECT_EQ(currentRegionCode(), expected) << version << " " << locale;
    }
}

// Both entry points are covered, the exception itself and a pointer to it. Anything that is not a
// platform error becomes 1, even a thrown int, which has no exception type to inspect.
TEST(ErrorCodes, PlatformErrorsKeepTheirCodeOthersAreBridged) {
    EXPECT_EQ(nsErrorCode(platform::Error("NSURLErrorDomain", -1009)), -1009);
    EXPECT_EQ(nsErrorCode(std::runtime_error("boom")), 1);
    EXPECT_EQ(nsErrorCode(std::make_exception_ptr(platform::Error("D", 42))), 42);
    EXPECT_EQ(nsErrorCode(std::make_exception_ptr(5)), 1);
}

}  // namespace
}  // namespace quorvo::ui::test

namespace quorvo::ui::test {
namespace {

TEST(AppResources, TheShippedBundleLoads) {
    platform::test::World world;
    platform::Bundle::setMainBundlePath(QUORVO_APP_RESOURCES);
    EXPECT_EQ(localized("label.close"), "Close");
    EXPECT_EQ(appShortName(), "Quorvo");
    EXPECT_FALSE(appDisplayName().empty());
    // Also catches a table that was refused even though the texts asked for above came out right.
    EXPECT_FALSE(world.console().contains("cannot be read"));
}

}  // namespace
}  // namespace quorvo::ui::test

namespace quorvo::ui::test {
namespace {

// Every source file of the app (app/<area>/src and include).
std::vector<std::string> appSourceTexts() {
    namespace fs = std::filesystem;
    std::vector<std::string> texts;
    // Takes the folder that holds the resources as the app's root. The path must not end in a
    // slash, or parent_path() would return the resources folder itself.
    const fs::path app = fs::path(QUORVO_APP_RESOURCES).parent_path();
    for (const auto& entry : fs::recursive_directory_iterator(app)) {
        const auto path = entry.path().string();
        const bool source = entry.path().extension() == ".cpp" || entry.path().extension() == ".hpp";
        // Tests are left out because they use made-up names and keys, such as "only.english", that
        // no resource has.
        if (!source || path.find("/tests/") != std::string::npos) continue;
        std::ifstream in(entry.path());
        // Reads the raw bytes; a file that cannot be opened adds an empty text and no error.
        texts.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    return texts;
}

// Returns what the pattern's first group captured, so each pattern needs one. The set drops
// repeats across files.
std::set<std::string> literalsMatching(const std::vector<std::string>& texts, const std::string& pattern) {
    const platform::NSRegularExpression expression(pattern);
    std::set<std::string> found;
    for (const auto& text : texts) {
        for (const auto& match : expression.matches(text)) {
            const auto group = match.rangeAt(1);
            if (group) found.insert(text.substr(group->location, group->length));
        }
    }
    return found;
}

TEST(AppResources, EveryImageTheCodeNamesIsInTheCatalogueAndDrawn) {
    platform::test::World world;
    platform::Bundle::setMainBundlePath(QUORVO_APP_RESOURCES);
    auto names = literalsMatching(appSourceTexts(), std::string(R"re(Image::named\("([^"]+)"\))re"));
    // Names the code builds or passes through helpers.
    for (const char* name : {"Icon.Mic", "Icon.Calendar2", "recordButtonTab", "Emoji.QVO", "Emoji.Record",
                             "Emoji.Merge", "Emoji.Add", "Emoji.Call", "Emoji.Play", "Finger.Default",
                             "Finger.Clicked", "TutorialNew.Phone", "TutorialNew.Scene1_Outgoing", "Tutorial.Play",
                             "Flag.US", "Flag.DE", "closeIconCircle", "recordStopButton", "recordCallButton",
                             "recordVoiceButton", "recordDismiss", "button.Call", "button.Clear", "button.DeleteText",
                             "buttonPlay", "buttonPause", "iconPlayBack", "iconSkipForward", "iconDelete",
                             "iconRecordingsPulldown", "shareIcon", "Button.SkipBack", "Button.SkipForward"}) {
        names.insert(name);
    }
    // Guards against a scan that finds nothing. The list above holds 33 names, so more than 60 is
    // reached only if the sources really were read.
    EXPECT_GT(names.size(), 60u);
    for (const auto& name : names) {
        SCOPED_TRACE(name);
        const auto image = platform::ui::Image::named(name);
        ASSERT_TRUE(image) << name << " is not in app/resources/Assets.json (scripts/make-assets)";
        ASSERT_TRUE(image->bitmap());
        // Something is drawn: not every pixel is transparent.
        const auto& rgba = image->bitmap()->rgba;
        bool inked = false;
        // Looks at the alpha byte alone, the fourth of each pixel (3, 7, 11 and so on), and stops
        // at the first that is not zero.
        for (std::size_t i = 3; i < rgba.size() && !inked; i += 4) inked = rgba[i] > 0;
        EXPECT_TRUE(inked);
    }
    EXPECT_FALSE(world.console().contains("Assets.json"));
}

// Lookup answers the key itself when there is no text, and the checks below build on that. An
// English text equal to its key would therefore be reported as missing.
TEST(AppResources, EveryKeyTheCodeLocalisesHasAText) {
    platform::test::World world;
    platform::Bundle::setMainBundlePath(QUORVO_APP_RESOURCES);
    const auto texts = appSourceTexts();
    auto keys = literalsMatching(texts, std::string(R"re(localized\("([^"]+)")re"));
    // Finds keys that reach the lookup through a variable or a helper, by their prefix. The last
    // character must be a letter or digit, so "label.save_recording" matches while a bare "label."
    // does not.
    const auto dotted = literalsMatching(texts, std::string(R"re("((?:label|text|alert|error|cta|lable)[._][A-Za-z0-9_.]*[A-Za-z0-9])")re"));
    keys.insert(dotted.begin(), dotted.end());
    for (const auto& key : keys) {
        // A key the code completes at run time ("label.empty_state_title" + "_all").
        if (localized(key + "_all") != key + "_all" || localized(key + "recording") != key + "recording") continue;
        // The first pattern takes whatever literal stands in the call, so whole sentences used as
        // their own key turn up too; a space tells them apart.
        if (key.find(' ') != std::string::npos || key.front() == ' ') continue;  // a text, not a key
        EXPECT_NE(localized(key), key) << "no text for \"" << key << "\" in en.lproj/Localizable.strings";
    }
    // The raw keys the share menu and the memo's save prompt showed.
    EXPECT_EQ(localized("text.share_public_url"), "Share link");
    EXPECT_EQ(localized("label.save_recording"), "Save recording");
}

}  // namespace
}  // namespace quorvo::ui::test
