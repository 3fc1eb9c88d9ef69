#pragma once
// Number formatting and parsing through ICU (the platform's
// NumberFormatter). The default style `none` writes whole numbers without
// grouping, rounding half to even (2.5 -> "2", 3.5 -> "4"). Safe to use from
// several threads.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/foundation/Locale.hpp"

namespace platform {

class NumberFormatter {
public:
    enum class Style { none, decimal, percent, currency, scientific };
    enum class RoundingMode { ceiling, floor, down, up, halfEven, halfDown, halfUp };

    /// The device's locale, style none.
    NumberFormatter();
    NumberFormatter(const NumberFormatter& other);
    NumberFormatter& operator=(const NumberFormatter& other);
    ~NumberFormatter();

    Style numberStyle() const;
    /// Setting a style resets the digit settings to the style's own.
    void setNumberStyle(Style style);
    Locale locale() const;
    void setLocale(Locale locale);
    int minimumFractionDigits() const;
    void setMinimumFractionDigits(int digits);
    int maximumFractionDigits() const;
    void setMaximumFractionDigits(int digits);
    int minimumIntegerDigits() const;
    void setMinimumIntegerDigits(int digits);
    bool usesGroupingSeparator() const;
    void setUsesGroupingSeparator(bool uses);
    RoundingMode roundingMode() const;
    void setRoundingMode(RoundingMode mode);
    /// ISO 4217 code for the currency style ("USD"); empty: the locale's.
    std::string currencyCode() const;
    void setCurrencyCode(std::string code);

    /// `string(from:)`.
    std::string string(double value) const;
    std::string string(std::int64_t value) const;
    /// `number(from:)`: nothing unless the whole text is a number.
    std::optional<double> number(std::string_view text) const;

    struct State;

private:
    std::unique_ptr<State> state_;
};

}  // namespace platform
