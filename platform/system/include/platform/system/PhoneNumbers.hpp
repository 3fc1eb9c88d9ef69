#pragma once
// libphonenumber behind standard types, built as a loadable module of its
// own (libQuorvoPhoneNumbers.so) and loaded the first time a number is
// parsed or formatted: libphonenumber brings protobuf and a dozen abseil
// libraries, and a start that shows no phone number should not map,
// relocate and initialise them. The app's phone-number formatter and the
// sandbox's identity provider both read numbers through it. Only standard
// types cross this boundary.
#include <expected>
#include <optional>
#include <string>
#include <vector>

namespace platform::system::phonenumbers {

/// Bumped whenever a declaration below changes.
inline constexpr int interfaceVersion = 3;

/// The library's parse error (1 invalid country code ... 5 too long) or 100
/// (no text), with the message a user reads.
struct Failure {
    long code = 0;
    std::string message;
};

/// 0 E.164, 1 international, 2 national.
using Format = int;

/// The library's kinds of number, in its order.
enum class NumberType {
    fixedLine,
    mobile,
    fixedLineOrMobile,
    tollFree,
    premiumRate,
    sharedCost,
    voip,
    personalNumber,
    pager,
    uan,
    voicemail,
    unknown,
};

/// What the library reads in a number: its E.164 form (without the
/// extension), the extension when one was written, whether the number is
/// valid and of which kind, and whether its country code came after the
/// region's international prefix ("009 234 ..." in Nigeria).
struct Inspection {
    std::string e164;
    std::string extension;
    bool valid = false;
    NumberType type = NumberType::unknown;
    bool afterInternationalPrefix = false;
};

/// How the library reads one typed character: a decimal digit of any script
/// it normalises (with its value and the first digit of its run of ten, which
/// tells the scripts apart), a plus sign, punctuation it skips between
/// digits (its own list: spaces, dashes, dots, slashes, brackets, tildes and
/// their full-width forms; not the letter "x" it also lists for extensions),
/// or anything else.
struct TypedCharacter {
    enum class Kind { digit, plus, punctuation, other };
    Kind kind = Kind::other;
    int value = -1;
    char32_t zero = 0;
};

/// Regions are passed on as given (the library knows upper-case codes).
struct Module {
    int version = 0;
    /// Parses with `region` (upper case) as the default region and formats.
    std::expected<std::string, Failure> (*format)(const std::string& number, const std::string& region,
                                                  Format format) = nullptr;
    /// Parses with `region` and formats for dialling from `callingFrom`.
    std::expected<std::string, Failure> (*formatForMobileDialing)(const std::string& number, const std::string& region,
                                                                  const std::string& callingFrom) = nullptr;
    std::expected<bool, Failure> (*isValid)(const std::string& number, const std::string& region) = nullptr;
    std::expected<bool, Failure> (*isPremiumRate)(const std::string& number, const std::string& region) = nullptr;
    /// 0 when the library knows no calling code for the region.
    int (*countryCodeForRegion)(const std::string& region) = nullptr;
    void (*normalizeDigitsOnly)(std::string& number) = nullptr;
    /// The as-you-type formatter: made for a region, fed afresh, freed.
    void* (*makeTypingFormatter)(const std::string& region) = nullptr;
    std::string (*typeDigits)(void* formatter, const std::u32string& text) = nullptr;
    void (*freeTypingFormatter)(void* formatter) = nullptr;
    /// Parses with `region` as the default region and tells what it read.
    std::expected<Inspection, Failure> (*inspect)(const std::string& number, const std::string& region) = nullptr;
    TypedCharacter (*readCharacter)(char32_t scalar) = nullptr;
    /// The regions the library has rules for (upper case, sorted).
    std::vector<std::string> (*supportedRegions)() = nullptr;
};

/// The name of the module's one exported function, which answers its Module.
inline constexpr const char* entryPoint = "quorvo_phone_numbers_module";
using EntryPoint = const Module* (*)();

/// The loaded module, loaded on the first call (thread-safe); the reason when
/// it cannot be loaded.
std::expected<const Module*, std::string> module();

/// Tests: answers `replacement` from module() until called with none.
void replaceModuleForTesting(std::optional<std::expected<const Module*, std::string>> replacement);

}  // namespace platform::system::phonenumbers
