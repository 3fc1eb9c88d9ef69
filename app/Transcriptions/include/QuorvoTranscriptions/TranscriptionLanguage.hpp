#pragma once
// A transcription language: a display name and the code sent to the app API
// and the speech recogniser. JSON {"name": .., "langCode": ..}, both
// required. Two languages are equal when their codes are.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quorvo::transcriptions {

struct TranscriptionLanguage {
    std::string name;
    std::string langCode;

    friend bool operator==(const TranscriptionLanguage& a, const TranscriptionLanguage& b) {
        return a.langCode == b.langCode;
    }

    std::string toJSON() const;
    /// Nothing when the text is not such an object.
    static std::optional<TranscriptionLanguage> fromJSON(std::string_view json);
};

/// The user-defaults key of the selected language (its JSON bytes).
inline constexpr std::string_view transcriptionLanguageKey = "kTranscriptionLanguageKey";
/// The launch argument that offers transcription whatever the locale.
inline constexpr std::string_view localeTranscriptionsAvailableArgument = "--uitesting-localeTranscriptionsAvailable";

/// The thirty languages, names localised now.
std::vector<TranscriptionLanguage> makeTranscriptionLanguages();

/// The stored selection when it decodes; else the listed language matching
/// the current locale's identifier (letters and digits, lower-cased); else
/// "English (United States)", "en-US".
TranscriptionLanguage selectedTranscriptionLanguage(const std::vector<TranscriptionLanguage>& languages);
/// Stores the language's JSON bytes under the key.
void storeSelectedTranscriptionLanguage(const TranscriptionLanguage& language);
/// The launch argument, or the locale's language code equal to the first
/// two characters of a listed code.
bool transcriptionAvailableForCurrentLocale(const std::vector<TranscriptionLanguage>& languages);

}  // namespace quorvo::transcriptions
