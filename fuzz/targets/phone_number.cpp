// Phone numbers as typed or received: formatting, validation and the
// as-you-type formatter, the characters as the library reads them (input: "<region>\0<number>", or a number alone).
#include "FuzzSupport.hpp"
#include "QuorvoManagers/PhoneFormat.hpp"
#include "platform/foundation/StringExtensions.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto input = fuzz::text(data, size);
    auto split = input.find('\0');
    // Only the first NUL separates: "GB\0123" gives region "GB" and number "123", and later NULs
    // stay in the number. With no NUL the whole input is a number in "US", whereas a leading NUL
    // gives an empty region, not "US".
    std::string region = split == std::string_view::npos ? "US" : std::string(input.substr(0, split));
    std::string number(split == std::string_view::npos ? input : input.substr(split + 1));
    using quorvo::managers::PhoneNumberFormat;
    auto phone = quorvo::managers::PhoneFormat::shared();
    // All calls share one block, so a typed error from one of them skips those after it for this
    // input.
    fuzz::refusable([&] {
        (void)phone->normalizeDigitsOnly(number);
        (void)phone->formatE164(number, region);
        (void)phone->formatNational(number, region);
        (void)phone->formatInternational(number);
        (void)phone->formatForMobileDialing(number, region);
        (void)phone->isValid(number, region);
        (void)phone->isPremiumRate(number, region);
        (void)phone->inspect(number, region);
        (void)phone->format(number, region, PhoneNumberFormat::national);
        (void)phone->countryCallingCode(region);
        (void)phone->digitMask(number);
        // Feeds the reader one Unicode scalar at a time, so a character of several bytes arrives
        // whole.
        for (char32_t scalar : platform::unicodeScalars(number)) (void)phone->readCharacter(scalar);
        quorvo::managers::AsYouTypeFormatter typing(region);
        (void)typing.inputStringAndRememberPosition(number);
    });
    return 0;
}
