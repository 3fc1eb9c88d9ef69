/*
 * Keyboard settings held by value, with TextField and TextView each carrying their own copy as
 * `traits`.
 */
#pragma once
// Keyboard settings of text inputs (raw values as the platform's).
namespace platform::ui {

enum class KeyboardType { defaultType = 0, asciiCapable = 1, numbersAndPunctuation = 2, url = 3, numberPad = 4,
                          phonePad = 5, namePhonePad = 6, emailAddress = 7, decimalPad = 8, twitter = 9,
                          webSearch = 10, asciiCapableNumberPad = 11 };
enum class KeyboardAppearance { defaultAppearance = 0, dark = 1, light = 2 };
enum class AutocapitalizationType { none = 0, words = 1, sentences = 2, allCharacters = 3 };
enum class AutocorrectionType { defaultType = 0, no = 1, yes = 2 };
// Values after the first count up implicitly, from go = 1 to continueKey = 11. Add new keys at the
// end, since inserting one earlier shifts the raw values behind it.
enum class ReturnKeyType { defaultKey = 0, go, google, join, next, route, search, send, yahoo, done, emergencyCall, continueKey };
enum class SmartInsertDeleteType { defaultType = 0, no = 1, yes = 2 };

struct TextInputTraits {
    KeyboardType keyboardType = KeyboardType::defaultType;
    KeyboardAppearance keyboardAppearance = KeyboardAppearance::defaultAppearance;
    // The one enum field here whose default is not zero (sentences is 2), so a zero-filled struct
    // does not equal a default-constructed one.
    AutocapitalizationType autocapitalizationType = AutocapitalizationType::sentences;
    AutocorrectionType autocorrectionType = AutocorrectionType::defaultType;
    ReturnKeyType returnKeyType = ReturnKeyType::defaultKey;
    SmartInsertDeleteType smartInsertDeleteType = SmartInsertDeleteType::defaultType;
    bool isSecureTextEntry = false;
    bool enablesReturnKeyAutomatically = false;
};

}  // namespace platform::ui
