/*
 * Turns numbers into text and text into numbers through one ICU formatter that is opened on first
 * need and then kept. Setters record plain settings and close the kept handle; the next format,
 * parse or digit query opens a new one with those settings applied. One mutex guards both settings
 * and handle, because even a const call may open the handle. When ICU cannot open a formatter,
 * formatting gives an empty string, parsing gives nothing and the digit queries give 0.
 */
#include "platform/foundation/NumberFormatter.hpp"

#include <mutex>

#include <unicode/unum.h>

#include "ICUSupport.hpp"

namespace platform {

// The settings are what counts and the ICU handle is derived from them, so the handle can be
// dropped at will and rebuilt without loss.
struct NumberFormatter::State {
    Style style = Style::none;
    Locale locale = Locale::current();
    // An unset value leaves ICU's own default for the style and locale in force; a set one
    // overrides it in `get`.
    std::optional<int> minFraction, maxFraction, minInteger;
    std::optional<bool> grouping;
    RoundingMode rounding = RoundingMode::halfEven;
    std::string currency;

    // Mutable, like the handle below, so that const readers can lock and open lazily.
    mutable std::mutex mutex;
    mutable UNumberFormat* format = nullptr;

    State() = default;
    // Leaves out the mutex and the handle: the copy opens its own formatter later, and two states
    // never close the same handle.
    State(const State& o)
        : style(o.style),
          locale(o.locale),
          minFraction(o.minFraction),
          maxFraction(o.maxFraction),
          minInteger(o.minInteger),
          grouping(o.grouping),
          rounding(o.rounding),
          currency(o.currency) {}
    ~State() { invalidate(); }

    // Expects the mutex to be held, except in the destructor, where no other user may be left.
    void invalidate() const {
        if (format) unum_close(format);
        format = nullptr;
    }

    // Call with the mutex held, and keep it held while using the result, since a setter on another
    // thread would close the handle. A failed open leaves `format` null, so the next call tries
    // again.
    UNumberFormat* get() const {
        if (format) return format;
        UNumberFormatStyle s = UNUM_DECIMAL;
        switch (style) {
            case Style::none:
            case Style::decimal: s = UNUM_DECIMAL; break;
            case Style::percent: s = UNUM_PERCENT; break;
            case Style::currency: s = UNUM_CURRENCY; break;
            case Style::scientific: s = UNUM_SCIENTIFIC; break;
        }
        std::string loc = locale.icuIdentifier();
        UErrorCode status = U_ZERO_ERROR;
        format = unum_open(s, nullptr, 0, loc.c_str(), nullptr, &status);
        if (U_FAILURE(status)) {
            format = nullptr;
            return nullptr;
        }
        // The plain style is the decimal one without fraction or grouping. This must come before
        // the explicit settings below, so that a caller's own digits or grouping still win.
        if (style == Style::none) {
            unum_setAttribute(format, UNUM_MAX_FRACTION_DIGITS, 0);
            unum_setAttribute(format, UNUM_GROUPING_USED, 0);
        }
        if (style == Style::currency && !currency.empty()) {
            auto code = icu::toUTF16(currency);
            unum_setTextAttribute(format, UNUM_CURRENCY_CODE, icu::uchars(code), icu::ulen(code), &status);
        }
        if (minFraction) unum_setAttribute(format, UNUM_MIN_FRACTION_DIGITS, *minFraction);
        if (maxFraction) unum_setAttribute(format, UNUM_MAX_FRACTION_DIGITS, *maxFraction);
        if (minInteger) unum_setAttribute(format, UNUM_MIN_INTEGER_DIGITS, *minInteger);
        if (grouping) unum_setAttribute(format, UNUM_GROUPING_USED, *grouping ? 1 : 0);
        UNumberFormatRoundingMode mode = UNUM_ROUND_HALFEVEN;
        switch (rounding) {
            case RoundingMode::ceiling: mode = UNUM_ROUND_CEILING; break;
            case RoundingMode::floor: mode = UNUM_ROUND_FLOOR; break;
            case RoundingMode::down: mode = UNUM_ROUND_DOWN; break;
            case RoundingMode::up: mode = UNUM_ROUND_UP; break;
            case RoundingMode::halfEven: mode = UNUM_ROUND_HALFEVEN; break;
            case RoundingMode::halfDown: mode = UNUM_ROUND_HALFDOWN; break;
            case RoundingMode::halfUp: mode = UNUM_ROUND_HALFUP; break;
        }
        unum_setAttribute(format, UNUM_ROUNDING_MODE, mode);
        return format;
    }

    // Asks ICU rather than the stored optionals, so the answer includes the defaults of the style
    // and locale when nothing was set.
    int attribute(UNumberFormatAttribute a) const {
        std::lock_guard lock(mutex);
        UNumberFormat* f = get();
        return f ? unum_getAttribute(f, a) : 0;
    }

    // Runs a setter's edit and drops the stale handle under one lock. The edit must not call a
    // method that locks again, because std::mutex is not recursive.
    template <class F>
    void change(F&& f) {
        std::lock_guard lock(mutex);
        f();
        invalidate();
    }
};

NumberFormatter::NumberFormatter() : state_(std::make_unique<State>()) {}
NumberFormatter::NumberFormatter(const NumberFormatter& other) : state_(std::make_unique<State>(*other.state_)) {}
NumberFormatter& NumberFormatter::operator=(const NumberFormatter& other) {
    // The copy is complete before the old state is released, so a copy that throws leaves this
    // formatter as it was.
    if (this != &other) state_ = std::make_unique<State>(*other.state_);
    return *this;
}
NumberFormatter::~NumberFormatter() = default;

NumberFormatter::Style NumberFormatter::numberStyle() const {
    std::lock_guard lock(state_->mutex);
    return state_->style;
}
// Digit limits and grouping set earlier would override the new style's defaults, so they are
// cleared; set them after the style. Locale, rounding and currency code stay.
void NumberFormatter::setNumberStyle(Style style) {
    state_->change([&] {
        state_->style = style;
        state_->minFraction.reset();
        state_->maxFraction.reset();
        state_->minInteger.reset();
        state_->grouping.reset();
    });
}
Locale NumberFormatter::locale() const {
    std::lock_guard lock(state_->mutex);
    return state_->locale;
}
void NumberFormatter::setLocale(Locale locale) { state_->change([&] { state_->locale = std::move(locale); }); }
int NumberFormatter::minimumFractionDigits() const { return state_->attribute(UNUM_MIN_FRACTION_DIGITS); }
void NumberFormatter::setMinimumFractionDigits(int d) {
    state_->change([&] {
        state_->minFraction = d;
        // Keeps minimum <= maximum by letting the latest call win: with a maximum of 2, setting a
        // minimum of 4 raises the maximum to 4. An unset maximum is left to ICU.
        if (state_->maxFraction && *state_->maxFraction < d) state_->maxFraction = d;
    });
}
int NumberFormatter::maximumFractionDigits() const { return state_->attribute(UNUM_MAX_FRACTION_DIGITS); }
void NumberFormatter::setMaximumFractionDigits(int d) {
    state_->change([&] {
        state_->maxFraction = d;
        // The mirror case: with a minimum of 4, setting a maximum of 2 lowers the minimum to 2.
        if (state_->minFraction && *state_->minFraction > d) state_->minFraction = d;
    });
}
int NumberFormatter::minimumIntegerDigits() const { return state_->attribute(UNUM_MIN_INTEGER_DIGITS); }
void NumberFormatter::setMinimumIntegerDigits(int d) { state_->change([&] { state_->minInteger = d; }); }
bool NumberFormatter::usesGroupingSeparator() const { return state_->attribute(UNUM_GROUPING_USED) != 0; }
void NumberFormatter::setUsesGroupingSeparator(bool uses) { state_->change([&] { state_->grouping = uses; }); }
NumberFormatter::RoundingMode NumberFormatter::roundingMode() const {
    std::lock_guard lock(state_->mutex);
    return state_->rounding;
}
void NumberFormatter::setRoundingMode(RoundingMode mode) { state_->change([&] { state_->rounding = mode; }); }
std::string NumberFormatter::currencyCode() const {
    std::lock_guard lock(state_->mutex);
    return state_->currency;
}
void NumberFormatter::setCurrencyCode(std::string code) { state_->change([&] { state_->currency = std::move(code); }); }

std::string NumberFormatter::string(double value) const {
    std::lock_guard lock(state_->mutex);
    UNumberFormat* f = state_->get();
    if (!f) return {};
    // The lock stays held through this call, since the callback uses the shared handle.
    return icu::fillString([&](UChar* buf, int32_t cap, UErrorCode* st) {
        return unum_formatDouble(f, value, buf, cap, nullptr, st);
    });
}

std::string NumberFormatter::string(std::int64_t value) const {
    std::lock_guard lock(state_->mutex);
    UNumberFormat* f = state_->get();
    if (!f) return {};
    return icu::fillString([&](UChar* buf, int32_t cap, UErrorCode* st) {
        return unum_formatInt64(f, value, buf, cap, nullptr, st);
    });
}

std::optional<double> NumberFormatter::number(std::string_view text) const {
    auto u = icu::toUTF16(text);
    if (u.empty()) return std::nullopt;
    std::lock_guard lock(state_->mutex);
    UNumberFormat* f = state_->get();
    if (!f) return std::nullopt;
    int32_t pos = 0;
    UErrorCode status = U_ZERO_ERROR;
    double v = unum_parseDouble(f, icu::uchars(u), icu::ulen(u), &pos, &status);
    // The whole text must be a number. ICU stops at the first character it cannot use, so "12abc"
    // ends at position 2 of 5 and gives nothing. Both positions count UTF-16 units, which is why
    // the converted length is compared and not the byte length of `text`.
    if (U_FAILURE(status) || pos != icu::ulen(u)) return std::nullopt;
    return v;
}

}  // namespace platform
