/*
 * Adjusts the navigation bar, places buttons, formats numbers and measures text for the login
 * screens. The two bar functions form a pair, and both leave a screen outside a navigation
 * controller alone.
 */
#include "LoginSupport.hpp"

#include "platform/uikit/NavigationController.hpp"

namespace quorvo::login::detail {

using namespace platform::ui;

void clearNavigationBar(ViewController& screen) {
    auto* navigation = screen.navigationController();
    if (!navigation) return;
    auto& bar = navigation->navigationBar();
    // An empty image, not nullopt: nullopt is what brings the standard background back in
    // restoreNavigationBar.
    bar.setBackgroundImage(Image());
    bar.shadowImage = Image();
    bar.isTranslucent = true;
    bar.setTintColor(Color::black());
}

void restoreNavigationBar(ViewController& screen) {
    auto* navigation = screen.navigationController();
    if (!navigation) return;
    auto& bar = navigation->navigationBar();
    bar.setBackgroundImage(std::nullopt);
    bar.shadowImage = std::nullopt;
    bar.setTintColor(Color::white());
}

void placeAboveBottom(View& button, View& root, double distance) {
    const double limit = root.bounds().size.height - root.safeAreaInsets().bottom;
    // With a root 800 high, a bottom inset of 34, a distance of 20 and a button 50 high, the
    // center lands at 766 - 20 - 25 = 721.
    button.setCenter({button.center().x, limit - distance - button.bounds().size.height / 2});
}

std::string numberIn(const std::string& number, managers::PhoneNumberFormat form) {
    const auto& format = *managers::PhoneFormat::shared();
    const auto region = managers::PhoneFormat::defaultRegionCode();
    if (auto text = format.format(number, region, form)) return *text;
    if (auto text = format.format(number, region, managers::PhoneNumberFormat::international)) return *text;
    return number;
}

Color errorRed() { return Color(0xD3 / 255.0, 0x2E / 255.0, 0x20 / 255.0); }

long utf16Length(const std::string& text) {
    long length = 0;
    for (std::size_t i = 0; i < text.size();) {
        const auto byte = static_cast<unsigned char>(text[i]);
        // The lead byte gives the width, which holds for well-formed UTF-8 only. A 4-byte
        // character such as U+1F600 needs a surrogate pair and counts 2; shorter ones count 1.
        const std::size_t width = byte < 0x80 ? 1 : byte < 0xE0 ? 2 : byte < 0xF0 ? 3 : 4;
        length += width == 4 ? 2 : 1;
        i += width;
    }
    return length;
}

}  // namespace quorvo::login::detail
