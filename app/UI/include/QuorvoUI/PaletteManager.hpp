#pragma once
// The one colour palette of the application: about eighty named colours,
// the status-bar styles and the keyboard appearance that screens, cells and
// controls read when they style themselves.
//
// The palette is chosen once, when the shared instance is made, from the
// main bundle's information dictionary: a "Palette" text that lower-cases to
// "dark" selects the dark palette; anything else (no dictionary, no key, a
// value of another kind, any other text, spaces around it) the light one. It
// does not follow the system's light or dark appearance and never changes
// while the process runs (a reset of the world forgets the shared instance,
// as a new launch would).
#include <optional>

#include "platform/uikit/Color.hpp"
#include "platform/uikit/TextInputTraits.hpp"
#include "platform/uikit/ViewController.hpp"

namespace quorvo::ui {

class PaletteManager {
public:
    enum class Style { dark, light };

    /// Member names are spelled as the screens cite them.
    struct Palette {
        platform::ui::Color badgeBackgroundColor{};
        platform::ui::Color badgeTextColor{};
        platform::ui::Color audioPlayerIconColor{};
        platform::ui::Color audioPlayerTextColor{};
        platform::ui::Color audioPlayerMinTrackColor{};
        platform::ui::Color audioPlayerMaxTrackColor{};
        platform::ui::Color audioPlayerThumbColor{};
        platform::ui::Color audioPlayerRecordDateColor{};
        platform::ui::Color audioPlayerRecordNameColor{};
        platform::ui::Color audioPlayerThumbShadowColor{};
        platform::ui::Color audioPlayerDisabledColor{};
        platform::ui::Color audioPlayerWordIndicatorColor{};
        platform::ui::StatusBarStyle statusBarStyle{};
        platform::ui::StatusBarStyle altStatusBarStyle{};
        platform::ui::StatusBarStyle altStatusBarStyle2{};
        platform::ui::Color backgroundColor{};
        platform::ui::Color minorButtonColor{};
        platform::ui::Color navigationBarColor{};
        platform::ui::Color navigationBarTextColor{};
        platform::ui::Color navigationBarTintColor{};
        platform::ui::Color navigationBarDividerColor{};
        platform::ui::Color cellSelectedBackgroundColor{};
        platform::ui::Color cellSelectedColor{};
        platform::ui::Color cellTitleColor{};
        platform::ui::Color cellDetailsColor{};
        platform::ui::Color cellAltDetailsColor{};
        platform::ui::Color cellDisclosureIndicatorColor{};
        platform::ui::Color cellDividerColor{};
        platform::ui::Color textboxBackgroundColor{};
        platform::ui::Color textboxTextColor{};
        platform::ui::Color buttonBackgroundColor{};
        platform::ui::Color buttonTextColor{};
        platform::ui::Color altButtonBackgroundColor{};
        platform::ui::Color altButtonBorderColor{};
        platform::ui::Color altButtonTextColor{};
        platform::ui::Color textColor{};
        platform::ui::Color altTextColor{};
        platform::ui::Color tableHeaderTextColor{};
        platform::ui::Color tableHeaderBackgroundColor{};
        platform::ui::Color iconColor{};
        platform::ui::KeyboardAppearance keyboardAppearance{};
        platform::ui::Color largeAudioPlayerBackgroundColor{};
        platform::ui::Color audioViewControllerBackgroundColor{};
        platform::ui::Color audioViewControllerContentViewColor{};
        platform::ui::Color audioViewControllerFrameViewColor{};
        platform::ui::Color audioViewControllerSeparatorColor{};
        platform::ui::Color audioViewControllerNewViewColor{};
        platform::ui::Color audioViewControllerNewViewTextColor{};
        platform::ui::Color audioViewControllerButtonBackground{};
        platform::ui::Color audioViewControllerButtonForeground{};
        platform::ui::Color audioPlayerBackgroundColor{};
        platform::ui::Color audioPlayerProgressViewTrackTintColor{};
        platform::ui::Color audioPlayerProgressViewProgressColor{};
        platform::ui::Color audioPlayerTiteTextColor{};
        platform::ui::Color audioPlayerDurationTextColor{};
        platform::ui::Color audioPlayerFullScreenButtonTintColor{};
        platform::ui::Color playingIndicatorViewBackgroundColor{};
        platform::ui::Color shareButtonBackgroundColor{};
        platform::ui::Color shareButtonTitleColor{};
        platform::ui::Color transcriptionSearchBarTintColor{};
        platform::ui::Color transcriptioSearchBarBackgroundColor{};
        platform::ui::Color transcriptionSearchBarBarTintColor{};
        platform::ui::Color transcriptionTextTintColor{};
        platform::ui::Color transcriptionTextBackgroundColor{};
        platform::ui::Color transcriptionTitleTextColor{};
        platform::ui::Color transcriptionDateTextColor{};
        platform::ui::Color transcriptionSearchTextFieldBackgroundColor{};
        platform::ui::Color transcriptionSearchTextFieldTextColor{};
        platform::ui::Color transcriptionTextColor{};
        platform::ui::Color transcriptionTextHiglightBackgroundColor{};
        platform::ui::Color transcriptionBaseBackgroundColor{};
        platform::ui::Color transcriptionBaseTextColor{};
        platform::ui::Color transcriptionInfoLabelTextColor{};
        platform::ui::Color transcriptionEditStateBackegroundColor{};
        platform::ui::Color transcriptionSaveButtonTintColor{};
        platform::ui::Color transcriptionViewStateBackegroundColor{};
        platform::ui::Color transcriptionSearchBarActiveTextColor{};
        platform::ui::Color transcriptionShareButtonTintColor{};
        platform::ui::Color accentButtonColor{};
        platform::ui::Color accentButtonTextColor{};
        platform::ui::Color transcriptionPageControlBackground{};
        platform::ui::Color transcriptionPageControlActiveBackground{};

        static Palette light();
        static Palette dark();
        friend bool operator==(const Palette&, const Palette&) = default;
    };

    /// The process-wide instance, made on first use (once, also when first
    /// used from several threads).
    static PaletteManager& shared();

    /// Chooses and builds the palette from the main bundle (see above).
    PaletteManager();

    /// Set when made, never written again.
    std::optional<Palette> palette;
    /// The shared instance's palette, or the light one when none was chosen.
    static Palette current();
    /// The style whose palette was chosen.
    std::optional<Style> style;
};

}  // namespace quorvo::ui
