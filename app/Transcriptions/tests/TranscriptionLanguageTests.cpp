// The transcription languages: the list, the selection that falls back from
// the locale, stored selections (kept as stored, undecodable ones ignored)
// and whether transcription is offered for the device's language.
#include <gtest/gtest.h>

#include "QuorvoTranscriptions/TranscriptionsManager.hpp"
#include "platform/core/DeviceProfile.hpp"
#include "platform/foundation/UserDefaults.hpp"
#include "platform/testing/World.hpp"

namespace quorvo::transcriptions {
namespace {

// Uses a manager of its own in a fresh test world, with the locale and the stored bytes set by
// each test.
class TranscriptionLanguageTest : public ::testing::Test {
protected:
    // Replaces the launch arguments as well as the locale, so a call without arguments clears
    // those left by an earlier one.
    void setLocale(std::string identifier, std::vector<std::string> arguments = {}) {
        platform::updateDeviceProfile([&](platform::DeviceProfile& p) {
            p.localeIdentifier = identifier;
            p.launchArguments = arguments;
        });
    }
    // Writes raw bytes under the selection key, past setSelectedLanguage, so a test can plant data
    // the manager would not write itself.
    void store(std::string bytes) {
        platform::UserDefaults::standard()->set(platform::PropertyList(platform::Data::fromString(bytes)),
                                                transcriptionLanguageKey);
    }

    platform::test::World world;
    TranscriptionsManager manager;
};

TEST_F(TranscriptionLanguageTest, ThirtyLanguagesInOrderWithTheServiceCodesAsWritten) {
    const auto& all = manager.transcriptionLanguages();
    ASSERT_EQ(all.size(), 30u);
    EXPECT_EQ(all.front().langCode, "ar-SA");
    EXPECT_EQ(all[7].langCode, "en-AB");
    EXPECT_EQ(all[10].langCode, "en-WL");
    EXPECT_EQ(all.back().langCode, "tr-TR");
    for (const auto& l : all) EXPECT_FALSE(l.name.empty()) << l.langCode;
    // Equality is by code only.
    EXPECT_EQ((TranscriptionLanguage{"A", "en-US"}), (TranscriptionLanguage{"B", "en-US"}));
}

TEST_F(TranscriptionLanguageTest, SelectionFallsBackFromTheLocaleToUSEnglishUntilOneIsStored) {
    struct Case {
        const char* locale;
        const char* code;
    };
    // Underscore and hyphen forms both match a listed code: de_CH gives de-CH and pt-BR stays as
    // it is. A locale with no listed code ends at en-US, even when its language is English, as
    // with en_NZ.
    for (const Case c : {Case{"de_CH", "de-CH"}, Case{"en_GB", "en-GB"}, Case{"pt-BR", "pt-BR"},
                         Case{"en_NZ", "en-US"}, Case{"pl_PL", "en-US"}}) {
        setLocale(c.locale);
        EXPECT_EQ(manager.selectedLanguage().langCode, c.code) << c.locale;
    }
    setLocale("en_NZ");
    EXPECT_EQ(manager.selectedLanguage().name, "English (United States)");
    EXPECT_FALSE(platform::UserDefaults::standard()->object(transcriptionLanguageKey));  // reading stores nothing

    // Text that isn't JSON, a missing code, the wrong top-level type and a name of the wrong type.
    // The last carries a good fr-FR code, yet the entry is dropped as a whole and not used in
    // part.
    for (const char* junk : {"not json", "{\"name\":\"x\"}", "[1]", "{\"name\":1,\"langCode\":\"fr-FR\"}"}) {
        store(junk);
        EXPECT_EQ(manager.selectedLanguage().langCode, "en-US") << junk;
    }
    manager.setSelectedLanguage({"Klingon", "tlh-QO"});  // kept as stored, though not listed
    EXPECT_EQ(manager.selectedLanguage().name, "Klingon");
    EXPECT_EQ(manager.selectedLanguage().langCode, "tlh-QO");
    // Reads the stored bytes back through fromJSON, which shows that the setter writes the same
    // format the reader decodes.
    auto bytes = platform::UserDefaults::standard()->data(transcriptionLanguageKey);
    ASSERT_TRUE(bytes);
    EXPECT_EQ(TranscriptionLanguage::fromJSON(bytes->view())->name, "Klingon");
}

TEST_F(TranscriptionLanguageTest, OfferedForListedLanguagesOrWithTheLaunchArgument) {
    setLocale("pt_PT");
    EXPECT_TRUE(manager.isAvailableForCurrentLocale());
    // en_NZ is offered although its selection falls back to en-US, while pl_PL falls back the same
    // way and is not. The fallback therefore doesn't decide availability; the launch argument
    // overrides the refusal.
    setLocale("en_NZ");
    EXPECT_TRUE(manager.isAvailableForCurrentLocale());
    setLocale("pl_PL");
    EXPECT_FALSE(manager.isAvailableForCurrentLocale());
    setLocale("pl_PL", {"--uitesting-localeTranscriptionsAvailable"});
    EXPECT_TRUE(manager.isAvailableForCurrentLocale());
}

}  // namespace
}  // namespace quorvo::transcriptions
