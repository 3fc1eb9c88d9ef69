/*
 * Picks a light or dark set of colours from the main bundle's "Palette" entry and hands it out to
 * the UI. The set lives in a single manager, built on first use and guarded by a mutex: current()
 * goes through shared(), whose first call runs the constructor, which in turn calls
 * Palette::dark() or Palette::light(). A reset hook drops the manager, so the next call reads the
 * bundle entry again. The two builders assign the same fields in the same order, so a new field
 * needs a value in both.
 */
#include "QuorvoUI/PaletteManager.hpp"

#include <memory>
#include <mutex>

#include "platform/core/ResetHooks.hpp"
#include "platform/foundation/Bundle.hpp"
#include "platform/foundation/StringExtensions.hpp"

namespace quorvo::ui {
namespace {

using platform::ui::Color;
using platform::ui::KeyboardAppearance;
using platform::ui::StatusBarStyle;

// Keeps the manager together with the mutex that guards its creation and its reset. The pointer is
// null before the first shared() call and again after a reset.
struct SharedPalette {
    std::mutex mutex;
    std::unique_ptr<PaletteManager> instance;
};

// Holds the state in a function-local static, which the language initialises once and on first
// use, even with several threads calling. The second static exists for its side effect: its
// initialiser registers the reset hook a single time, however often this function runs.
SharedPalette& sharedPalette() {
    static SharedPalette s;
    static const bool registered = [] {
        // The hook needs no capture because s has static storage. It takes the same mutex as
        // shared(), so a reset can't run in the middle of building the manager.
        platform::registerResetHook("quorvo.ui.paletteManager", [] {
            std::lock_guard lock(s.mutex);
            s.instance.reset();
        });
        return true;
    }();
    (void)registered;
    return s;
}

}  // namespace

// Returns a reference into the unique_ptr, so it is good only until the reset hook runs. Callers
// should ask again instead of storing it across a reset.
PaletteManager& PaletteManager::shared() {
    auto& s = sharedPalette();
    std::lock_guard lock(s.mutex);
    // The constructor runs while the mutex is held, and std::mutex is not recursive. It must
    // therefore not call shared() or current(), which would try to lock the same mutex again on
    // the same thread.
    if (!s.instance) s.instance = std::make_unique<PaletteManager>();
    return *s.instance;
}

// Chooses the palette by a comparison that ignores case: "dark", "Dark" and "DARK" all give the
// dark set. A missing entry, one that isn't a string or any other text gives the light set. The
// palette and the style are set as a pair and must stay in step.
PaletteManager::PaletteManager() {
    const platform::PropertyList* value = platform::Bundle::main()->object("Palette");
    // The order of the tests matters: the entry and its string value may each be null, and both
    // are checked before the string is read.
    if (value && value->stringValue() && platform::lowercased(*value->stringValue()) == "dark") {
        palette = Palette::dark();
        style = Style::dark;
    } else {
        palette = Palette::light();
        style = Style::light;
    }
}

// Returns a copy, so a caller that keeps the result goes on using the old colours after a reset
// and has to call again for new ones. Light stands in when the manager holds no palette.
PaletteManager::Palette PaletteManager::current() {
    const auto& chosen = shared().palette;
    return chosen ? *chosen : Palette::light();
}

// Starts from a default-constructed Palette and assigns field by field. A field left out here
// would silently keep its default, without any compile error.
PaletteManager::Palette PaletteManager::Palette::light() {
    Palette p;
    p.badgeBackgroundColor = Color::black();
    p.badgeTextColor = Color::white();
    p.audioPlayerIconColor = Color::black();
    p.audioPlayerTextColor = Color::black();
    // Components run from 0 to 1, so values given out of 255 are divided: 202.0 / 255 is about
    // 0.79. The ".0" matters, as 202 / 255 in integers would be 0.
    p.audioPlayerMinTrackColor = Color(202.0 / 255, 12.0 / 255, 13.0 / 255);
    p.audioPlayerMaxTrackColor = Color::black();
    p.audioPlayerThumbColor = Color::black();
    p.audioPlayerRecordDateColor = Color::black();
    p.audioPlayerRecordNameColor = Color::black();
    // Clear means that the thumb shows no shadow here, whereas the dark palette gives it a black
    // one.
    p.audioPlayerThumbShadowColor = Color::clear();
    p.audioPlayerDisabledColor = Color::lightGray();
    p.audioPlayerWordIndicatorColor = Color(0.97, 0.18, 0.20);
    p.statusBarStyle = StatusBarStyle::defaultStyle;
    // The alternative style is light content in both palettes. The other two status bar styles
    // follow the palette: default here, light content in the dark one.
    p.altStatusBarStyle = StatusBarStyle::lightContent;
    p.altStatusBarStyle2 = StatusBarStyle::defaultStyle;
    p.backgroundColor = Color::white();
    p.minorButtonColor = Color::white();
    // The same red serves the navigation bar, the buttons and the word indicator in this palette.
    // The values are repeated, not shared, so a change of accent has to be made at each of them.
    p.navigationBarColor = Color(0.97, 0.18, 0.20);
    p.navigationBarTextColor = Color::white();
    p.navigationBarTintColor = Color::white();
    p.navigationBarDividerColor = Color::clear();
    p.cellSelectedBackgroundColor = Color(0.95, 0.95, 0.97);
    p.cellSelectedColor = Color::black();
    p.cellTitleColor = Color::black();
    p.cellDetailsColor = Color(0.54, 0.54, 0.57);
    p.cellAltDetailsColor = Color(0.54, 0.54, 0.57);
    p.cellDisclosureIndicatorColor = Color(0.43, 0.43, 0.43);
    p.cellDividerColor = Color(0.64, 0.64, 0.64);
    p.textboxBackgroundColor = Color(0.95, 0.95, 0.95);
    p.textboxTextColor = Color::black();
    p.buttonBackgroundColor = Color(0.97, 0.18, 0.20);
    p.buttonTextColor = Color::white();
    p.altButtonBackgroundColor = Color(0.97, 0.18, 0.20);
    p.altButtonBorderColor = Color::black();
    p.altButtonTextColor = Color::white();
    p.textColor = Color::black();
    p.altTextColor = Color::darkGray();
    p.tableHeaderTextColor = Color(0.54, 0.54, 0.57);
    p.tableHeaderBackgroundColor = Color(0.95, 0.95, 0.95);
    p.iconColor = Color(0.71, 0.72, 0.74);
    p.keyboardAppearance = KeyboardAppearance::light;
    p.largeAudioPlayerBackgroundColor = Color::clear();
    p.audioViewControllerBackgroundColor = Color::clear();
    // These content view, separator, new view and button colours are the same in both palettes, so
    // this area stays dark even in the light one. Of the group, only the frame view colour
    // differs.
    p.audioViewControllerContentViewColor = Color(15.0 / 255, 15.0 / 255, 15.0 / 255);
    p.audioViewControllerFrameViewColor = Color(231.0 / 255, 231.0 / 255, 231.0 / 255);
    p.audioViewControllerSeparatorColor = Color(65.0 / 255, 65.0 / 255, 65.0 / 255);
    p.audioViewControllerNewViewColor = Color::white();
    p.audioViewControllerNewViewTextColor = Color(11.0 / 255, 165.0 / 255, 4.0 / 255);
    p.audioViewControllerButtonBackground = Color(54.0 / 255, 56.0 / 255, 62.0 / 255);
    p.audioViewControllerButtonForeground = Color::white();
    p.audioPlayerBackgroundColor = Color(231.0 / 255, 231.0 / 255, 231.0 / 255);
    p.audioPlayerProgressViewTrackTintColor = Color::clear();
    p.audioPlayerProgressViewProgressColor = Color(202.0 / 255, 12.0 / 255, 13.0 / 255);
    p.audioPlayerTiteTextColor = Color::black();
    p.audioPlayerDurationTextColor = Color(37.0 / 255, 37.0 / 255, 37.0 / 255);
    p.audioPlayerFullScreenButtonTintColor = Color::black();
    p.playingIndicatorViewBackgroundColor = Color::black();
    // The fourth component is the opacity: 0.21 lets most of what lies behind show through. The
    // dark palette uses the same grey without it.
    p.shareButtonBackgroundColor = Color(59.0 / 255, 59.0 / 255, 59.0 / 255, 0.21);
    p.shareButtonTitleColor = Color::black();
    p.transcriptionSearchBarTintColor = Color::black();
    p.transcriptioSearchBarBackgroundColor = Color::white();
    p.transcriptionSearchBarBarTintColor = Color::white();
    p.transcriptionTextTintColor = Color(202.0 / 255, 12.0 / 255, 13.0 / 255);
    p.transcriptionTextBackgroundColor = Color::white();
    p.transcriptionTitleTextColor = Color::black();
    // Takes the title's black at 55 % opacity, so the date looks weaker than the title on whatever
    // background it is drawn.
    p.transcriptionDateTextColor = Color::black().withAlphaComponent(0.55);
    p.transcriptionSearchTextFieldBackgroundColor = Color(142.0 / 255, 142.0 / 255, 147.0 / 255, 0.12);
    p.transcriptionSearchTextFieldTextColor = Color::white();
    p.transcriptionTextColor = Color::black();
    p.transcriptionTextHiglightBackgroundColor = Color(202.0 / 255, 12.0 / 255, 13.0 / 255);
    p.transcriptionBaseBackgroundColor = Color::white();
    p.transcriptionBaseTextColor = Color::black();
    p.transcriptionInfoLabelTextColor = Color::gray();
    p.transcriptionEditStateBackegroundColor = Color(231.0 / 255, 231.0 / 255, 231.0 / 255);
    p.transcriptionSaveButtonTintColor = Color::white();
    p.transcriptionViewStateBackegroundColor = Color::white();
    p.transcriptionSearchBarActiveTextColor = Color::black();
    p.transcriptionShareButtonTintColor = Color::black();
    p.accentButtonColor = Color(62.0 / 255, 97.0 / 255, 252.0 / 255);
    p.accentButtonTextColor = Color::white();
    p.transcriptionPageControlBackground = Color(85.0 / 255, 85.0 / 255, 85.0 / 255, 0.5);
    p.transcriptionPageControlActiveBackground = Color::black();
    return p;
}

// The dark counterpart of light(), assigning the same fields so that neither palette leaves one at
// its default.
PaletteManager::Palette PaletteManager::Palette::dark() {
    Palette p;
    p.badgeBackgroundColor = Color(0.90, 0.00, 0.00);
    p.badgeTextColor = Color::white();
    p.audioPlayerIconColor = Color::white();
    p.audioPlayerTextColor = Color::white();
    p.audioPlayerMinTrackColor = Color(0.80, 0.04, 0.04);
    p.audioPlayerMaxTrackColor = Color::white();
    p.audioPlayerThumbColor = Color::white();
    p.audioPlayerRecordDateColor = Color::white();
    p.audioPlayerRecordNameColor = Color::white();
    p.audioPlayerThumbShadowColor = Color::black();
    p.audioPlayerDisabledColor = Color::darkGray();
    p.audioPlayerWordIndicatorColor = Color(0.80, 0.04, 0.04);
    p.statusBarStyle = StatusBarStyle::lightContent;
    p.altStatusBarStyle = StatusBarStyle::lightContent;
    p.altStatusBarStyle2 = StatusBarStyle::lightContent;
    p.backgroundColor = Color::black();
    p.minorButtonColor = Color(0.67, 0.67, 0.67);
    p.navigationBarColor = Color::black();
    p.navigationBarTextColor = Color::white();
    p.navigationBarTintColor = Color::white();
    p.navigationBarDividerColor = Color(0.25, 0.25, 0.25);
    p.cellSelectedBackgroundColor = Color(0.17, 0.17, 0.17);
    p.cellSelectedColor = Color::white();
    p.cellTitleColor = Color::white();
    p.cellDetailsColor = Color(0.68, 0.68, 0.68);
    p.cellAltDetailsColor = Color(0.68, 0.68, 0.68);
    p.cellDisclosureIndicatorColor = Color(0.43, 0.43, 0.43);
    p.cellDividerColor = Color(0.25, 0.25, 0.25);
    p.textboxBackgroundColor = Color(0.24, 0.24, 0.24);
    p.textboxTextColor = Color::white();
    // Buttons are green here, while the navigation bar is black; in the light palette both share
    // one red. The accent button below has a slightly different green.
    p.buttonBackgroundColor = Color(0.04, 0.70, 0.01);
    p.buttonTextColor = Color::white();
    p.altButtonBackgroundColor = Color::white();
    p.altButtonBorderColor = Color::white();
    p.altButtonTextColor = Color::black();
    p.textColor = Color::white();
    p.altTextColor = Color::lightGray();
    p.tableHeaderTextColor = Color(0.68, 0.68, 0.68);
    p.tableHeaderBackgroundColor = Color(0.17, 0.17, 0.17);
    p.iconColor = Color::white();
    p.keyboardAppearance = KeyboardAppearance::dark;
    p.largeAudioPlayerBackgroundColor = Color::clear();
    p.audioViewControllerBackgroundColor = Color::clear();
    p.audioViewControllerContentViewColor = Color(15.0 / 255, 15.0 / 255, 15.0 / 255);
    // Equal to the content view colour above, so the frame and the content merge into one surface
    // here; in the light palette the frame is a pale grey.
    p.audioViewControllerFrameViewColor = Color(15.0 / 255, 15.0 / 255, 15.0 / 255);
    p.audioViewControllerSeparatorColor = Color(65.0 / 255, 65.0 / 255, 65.0 / 255);
    p.audioViewControllerNewViewColor = Color::white();
    p.audioViewControllerNewViewTextColor = Color(11.0 / 255, 165.0 / 255, 4.0 / 255);
    p.audioViewControllerButtonBackground = Color(54.0 / 255, 56.0 / 255, 62.0 / 255);
    p.audioViewControllerButtonForeground = Color::white();
    p.audioPlayerBackgroundColor = Color(22.0 / 255, 22.0 / 255, 22.0 / 255);
    p.audioPlayerProgressViewTrackTintColor = Color::clear();
    p.audioPlayerProgressViewProgressColor = Color(202.0 / 255, 12.0 / 255, 13.0 / 255);
    p.audioPlayerTiteTextColor = Color::white();
    p.audioPlayerDurationTextColor = Color(65.0 / 255, 65.0 / 255, 65.0 / 255);
    p.audioPlayerFullScreenButtonTintColor = Color::white();
    p.playingIndicatorViewBackgroundColor = Color(205.0 / 255, 205.0 / 255, 205.0 / 255);
    p.shareButtonBackgroundColor = Color(59.0 / 255, 59.0 / 255, 59.0 / 255);
    p.shareButtonTitleColor = Color::white();
    p.transcriptionSearchBarTintColor = Color::white();
    p.transcriptioSearchBarBackgroundColor = Color::black();
    p.transcriptionSearchBarBarTintColor = Color::black();
    p.transcriptionTextTintColor = Color(202.0 / 255, 12.0 / 255, 13.0 / 255);
    p.transcriptionTextBackgroundColor = Color::black();
    p.transcriptionTitleTextColor = Color::white();
    // Mirrors the light palette: the title's colour at 55 % opacity, here white.
    p.transcriptionDateTextColor = Color::white().withAlphaComponent(0.55);
    p.transcriptionSearchTextFieldBackgroundColor = Color(142.0 / 255, 142.0 / 255, 147.0 / 255, 0.12);
    p.transcriptionSearchTextFieldTextColor = Color::white();
    p.transcriptionTextColor = Color::white();
    p.transcriptionTextHiglightBackgroundColor = Color(202.0 / 255, 12.0 / 255, 13.0 / 255);
    p.transcriptionBaseBackgroundColor = Color::black();
    p.transcriptionBaseTextColor = Color::white();
    p.transcriptionInfoLabelTextColor = Color::gray();
    p.transcriptionEditStateBackegroundColor = Color(27.0 / 255, 27.0 / 255, 27.0 / 255);
    p.transcriptionSaveButtonTintColor = Color(202.0 / 255, 12.0 / 255, 13.0 / 255);
    p.transcriptionViewStateBackegroundColor = Color::black();
    p.transcriptionSearchBarActiveTextColor = Color::white().withAlphaComponent(0.75);
    p.transcriptionShareButtonTintColor = Color::white();
    p.accentButtonColor = Color(11.0 / 255, 179.0 / 255, 3.0 / 255);
    p.accentButtonTextColor = Color::white();
    p.transcriptionPageControlBackground = Color(85.0 / 255, 85.0 / 255, 85.0 / 255);
    p.transcriptionPageControlActiveBackground = Color::white();
    return p;
}

}  // namespace quorvo::ui
