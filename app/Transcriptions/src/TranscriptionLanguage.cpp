/*
 * Holds the fixed table of languages, turns a language into JSON and back, and works out the
 * selected language and whether transcription is offered. The selection travels through the user
 * defaults as JSON: one function writes it, another reads it and falls back on the locale. The
 * table keeps localisation keys rather than names, so names are looked up when the list is built.
 */
#include "QuorvoTranscriptions/TranscriptionLanguage.hpp"

#include <algorithm>
#include <array>
#include <cctype>

#include "QuorvoLocalization/Localization.hpp"
#include "QuorvoUI/TextHelpers.hpp"
#include "platform/core/DeviceProfile.hpp"
#include "platform/foundation/JSONNode.hpp"
#include "platform/foundation/JSONSerialization.hpp"
#include "platform/foundation/Locale.hpp"
#include "platform/foundation/UserDefaults.hpp"

namespace quorvo::transcriptions {
namespace {

// One table row: the localisation key of the display name and the code handed on unchanged as
// `langCode`.
struct Listed {
    std::string_view key;
    std::string_view code;
};

// The service codes are used as written: "en-AB" and "en-WL" are not regions.
constexpr std::array<Listed, 30> listed{{
    {"language.arabic", "ar-SA"},
    {"language.arabic_uae", "ar-AE"},
    {"language.chinese_simplified", "zh-CN"},
    {"language.dutch_netherlands", "nl-NL"},
    {"language.english_australia", "en-AU"},
    {"language.english_india", "en-IN"},
    {"language.english_ireland", "en-IE"},
    {"language.english_scotland", "en-AB"},
    {"language.english_uk", "en-GB"},
    {"language.english_us", "en-US"},
    {"language.english_welsh", "en-WL"},
    {"language.farsi_iran", "fa-IR"},
    {"language.french_canada", "fr-CA"},
    {"language.french", "fr-FR"},
    {"language.german", "de-DE"},
    {"language.german_switzerland", "de-CH"},
    {"language.hebrew_israel", "he-IL"},
    {"language.hindi_india", "hi-IN"},
    {"language.indonesian", "id-ID"},
    {"language.italian_italy", "it-IT"},
    {"language.japanese", "ja-JP"},
    {"language.korean", "ko-KR"},
    {"language.malay", "ms-MY"},
    {"language.portuguese_brazil", "pt-BR"},
    {"language.portuguese", "pt-PT"},
    {"language.russian", "ru-RU"},
    {"language.spanish", "es-ES"},
    {"language.tamil_india", "ta-IN"},
    {"language.telugu_india", "te-IN"},
    {"language.turkish", "tr-TR"},
}};

}  // namespace

std::string TranscriptionLanguage::toJSON() const {
    platform::JSONObject members;
    members.set("name", platform::JSONNode(name));
    members.set("langCode", platform::JSONNode(langCode));
    return std::string(platform::JSONSerialization::data(platform::JSONNode::object(std::move(members))).view());
}

// Malformed text, a value that is not an object, and a missing or non-string member all give
// nothing; parser exceptions derived from std::exception stop here.
std::optional<TranscriptionLanguage> TranscriptionLanguage::fromJSON(std::string_view json) {
    try {
        auto node = platform::JSONSerialization::jsonObject(json);
        if (!node.isObject()) return std::nullopt;
        const auto* name = node.find("name");
        const auto* code = node.find("langCode");
        if (!name || !code || !name->stringValue() || !code->stringValue()) return std::nullopt;
        return TranscriptionLanguage{*name->stringValue(), *code->stringValue()};
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

std::vector<TranscriptionLanguage> makeTranscriptionLanguages() {
    std::vector<TranscriptionLanguage> languages;
    languages.reserve(listed.size());
    for (const auto& l : listed) languages.push_back({ui::localized(l.key), std::string(l.code)});
    return languages;
}

TranscriptionLanguage selectedTranscriptionLanguage(const std::vector<TranscriptionLanguage>& languages) {
    if (auto data = platform::UserDefaults::standard()->data(transcriptionLanguageKey)) {
        // The stored language is returned as saved, name included, without being looked up in
        // `languages`. Bytes that do not decode fall through to the locale.
        if (auto stored = TranscriptionLanguage::fromJSON(data->view())) return *stored;
    }
    const std::string locale = ui::alphanumericLowercased(platform::Locale::current().identifier());
    for (const auto& language : languages) {
        // Stripping both sides makes the separator irrelevant: "en_GB" and "en-GB" both become
        // "engb". The whole text must match, so "fr_BE" becomes "frbe", finds no entry and ends at
        // the US English default.
        if (ui::alphanumericLowercased(language.langCode) == locale) return language;
    }
    return {"English (United States)", "en-US"};
}

void storeSelectedTranscriptionLanguage(const TranscriptionLanguage& language) {
    platform::UserDefaults::standard()->set(platform::PropertyList(platform::Data::fromString(language.toJSON())),
                                            transcriptionLanguageKey);
}

// Compares the language alone, unlike the selection above: for a locale "fr_BE" the code "fr"
// matches "fr-CA", so transcription is offered. A language code of three letters, such as "fil",
// cannot equal a two-character prefix.
bool transcriptionAvailableForCurrentLocale(const std::vector<TranscriptionLanguage>& languages) {
    if (platform::hasLaunchArgument(localeTranscriptionsAvailableArgument)) return true;
    auto code = platform::Locale::current().languageCode();
    // A locale without a language code matches nothing, so the answer is no.
    if (!code) return false;
    for (const auto& language : languages) {
        std::string prefix = language.langCode.substr(0, 2);
        // The parameter is an unsigned char because std::tolower is undefined for negative values
        // other than EOF.
        std::transform(prefix.begin(), prefix.end(), prefix.begin(), [](unsigned char c) { return std::tolower(c); });
        if (*code == prefix) return true;
    }
    return false;
}

}  // namespace quorvo::transcriptions
