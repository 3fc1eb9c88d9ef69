/*
 * Checks how PaletteManager turns the "Palette" value of the app's property list into a style, and
 * which colours and bar styles the two palettes hold. The choice is made when a manager is built,
 * so a test writes the property list first and then constructs a manager of its own. The shared
 * instance is tested apart, because it keeps its first choice. The remaining tests skip the
 * manager and read P::light() and P::dark() directly, first by sample values and then by walking a
 * table of member pointers over both palettes.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>
#include <string>

#include "QuorvoUI/PaletteManager.hpp"
#include "UITestFixture.hpp"

namespace quorvo::ui::test {
namespace {

using platform::ui::Color;
using platform::ui::KeyboardAppearance;
using platform::ui::StatusBarStyle;
using P = PaletteManager::Palette;
using Style = PaletteManager::Style;

class PaletteTest : public UIKitTest {};

// Light is the fallback for whatever is not the word "dark". Letter case is ignored, so "DaRk"
// selects dark, but spaces are not trimmed, so "dark " gives light. Values that are not strings, a
// missing key and a root that is an array also end in light and must not throw.
TEST_F(PaletteTest, ThePropertyListValueChoosesThePalette) {
    const std::pair<const char*, Style> cases[] = {
        {R"({"Palette": "dark"})", Style::dark},  {R"({"Palette": "DARK"})", Style::dark},
        {R"({"Palette": "DaRk"})", Style::dark},  {R"({"Palette": "dark "})", Style::light},
        {R"({"Palette": " dark"})", Style::light}, {R"({"Palette": "light"})", Style::light},
        {R"({"Palette": ""})", Style::light},      {R"({"Palette": true})", Style::light},
        {R"({"Palette": 1})", Style::light},       {R"({})", Style::light},
        {"[1, 2]", Style::light},
    };
    for (const auto& [info, style] : cases) {
        writeInfo(info);
        // A fresh manager is built after each write. The shared instance would keep the style of
        // the first case for all the others.
        PaletteManager manager;
        EXPECT_EQ(manager.style, style) << info;
        // This has to be an ASSERT, because the next line dereferences the palette.
        ASSERT_TRUE(manager.palette);
        // Style and palette are two separate fields, so the test checks that they agree and not
        // only that each is set.
        EXPECT_EQ(*manager.palette, style == Style::dark ? P::dark() : P::light()) << info;
    }
}

// No property list is written before the first access, so this also covers a missing value: the
// shared manager must come up light.
TEST_F(PaletteTest, TheSharedInstanceIsChosenOnceWithoutAnyBundle) {
    PaletteManager& shared = PaletteManager::shared();
    EXPECT_EQ(&shared, &PaletteManager::shared());
    EXPECT_EQ(shared.style, Style::light);
    // The palette is taken by reference, so the checks read the shared object itself and not a
    // copy.
    const P& light = *shared.palette;
    EXPECT_EQ(light.navigationBarColor, Color(0.97, 0.18, 0.20));
    EXPECT_EQ(light.backgroundColor, Color::white());
    EXPECT_EQ(light.statusBarStyle, StatusBarStyle::defaultStyle);
    EXPECT_EQ(light.keyboardAppearance, KeyboardAppearance::light);
    // Changing the value afterwards does not change the shared palette.
    writeInfo(R"({"Palette": "dark"})");
    EXPECT_EQ(PaletteManager::shared().style, Style::light);
}

// A sample of literal values for colours, status bar styles and keyboard appearance. The test
// after this one covers the colour members broadly but checks only ranges and opacity, so a wrong
// hue shows up only here.
TEST_F(PaletteTest, MembersOfEachKindOfValue) {
    const P light = P::light();
    const P dark = P::dark();
    EXPECT_EQ(dark.statusBarStyle, StatusBarStyle::lightContent);
    EXPECT_EQ(dark.altStatusBarStyle, StatusBarStyle::lightContent);
    EXPECT_EQ(dark.altStatusBarStyle2, StatusBarStyle::lightContent);
    EXPECT_EQ(dark.keyboardAppearance, KeyboardAppearance::dark);
    // The two alternative status bar styles agree in the dark palette but differ in the light one,
    // so neither can stand in for the other.
    EXPECT_EQ(light.altStatusBarStyle, StatusBarStyle::lightContent);
    EXPECT_EQ(light.altStatusBarStyle2, StatusBarStyle::defaultStyle);

    // The ".0" is needed: 202 / 255 in integers would be 0, while 202.0 / 255 is about 0.792. The
    // comparison is exact, which works because the palette's value comes out as the same double.
    EXPECT_EQ(light.audioPlayerMinTrackColor, Color(202.0 / 255, 12.0 / 255, 13.0 / 255));
    EXPECT_EQ(dark.badgeBackgroundColor, Color(0.90, 0, 0));
    EXPECT_EQ(dark.buttonBackgroundColor, Color(0.04, 0.70, 0.01));
    EXPECT_EQ(light.altTextColor, Color::darkGray());
    EXPECT_EQ(dark.altTextColor, Color::lightGray());
    EXPECT_EQ(light.transcriptionInfoLabelTextColor, Color::white(0.5, 1));
    // The alpha of 0.55 is why this member is also listed in translucentInLight below; changing
    // one means changing the other.
    EXPECT_EQ(light.transcriptionDateTextColor, Color::black().withAlphaComponent(0.55));
    EXPECT_EQ(dark.transcriptionSearchBarActiveTextColor, Color::white().withAlphaComponent(0.75));
    // The fourth argument is the alpha. At 0.12 the colour counts as translucent in the test
    // below.
    EXPECT_EQ(light.transcriptionSearchTextFieldBackgroundColor,
              Color(142.0 / 255, 142.0 / 255, 147.0 / 255, 0.12));
    EXPECT_EQ(dark.accentButtonColor, Color(11.0 / 255, 179.0 / 255, 3.0 / 255));
    EXPECT_EQ(light.audioPlayerTiteTextColor, Color::black());
    EXPECT_EQ(dark.transcriptioSearchBarBackgroundColor, Color::black());
    EXPECT_EQ(dark.transcriptionTextHiglightBackgroundColor, Color(202.0 / 255, 12.0 / 255, 13.0 / 255));
    EXPECT_EQ(dark.transcriptionEditStateBackegroundColor, Color(27.0 / 255, 27.0 / 255, 27.0 / 255));
    EXPECT_EQ(light.transcriptionViewStateBackegroundColor, Color::white());
}

// Every colour member: components within 0...1, and translucent only where
// the palette says so.
TEST_F(PaletteTest, EveryColourMemberIsAColourOfItsPalette) {
    // Pointers to members let one table be applied to both palettes. C++ cannot list the members
    // of a struct by itself, so a new colour has to be added here by hand or it goes unchecked.
    const Color P::*members[] = {
        &P::badgeBackgroundColor,
        &P::badgeTextColor,
        &P::audioPlayerIconColor,
        &P::audioPlayerTextColor,
        &P::audioPlayerMinTrackColor,
        &P::audioPlayerMaxTrackColor,
        &P::audioPlayerThumbColor,
        &P::audioPlayerRecordDateColor,
        &P::audioPlayerRecordNameColor,
        &P::audioPlayerThumbShadowColor,
        &P::audioPlayerDisabledColor,
        &P::audioPlayerWordIndicatorColor,
        &P::backgroundColor,
        &P::minorButtonColor,
        &P::navigationBarColor,
        &P::navigationBarTextColor,
        &P::navigationBarTintColor,
        &P::navigationBarDividerColor,
        &P::cellSelectedBackgroundColor,
        &P::cellSelectedColor,
        &P::cellTitleColor,
        &P::cellDetailsColor,
        &P::cellAltDetailsColor,
        &P::cellDisclosureIndicatorColor,
        &P::cellDividerColor,
        &P::textboxBackgroundColor,
        &P::textboxTextColor,
        &P::buttonBackgroundColor,
        &P::buttonTextColor,
        &P::altButtonBackgroundColor,
        &P::altButtonBorderColor,
        &P::altButtonTextColor,
        &P::textColor,
        &P::altTextColor,
        &P::tableHeaderTextColor,
        &P::tableHeaderBackgroundColor,
        &P::iconColor,
        &P::largeAudioPlayerBackgroundColor,
        &P::audioViewControllerBackgroundColor,
        &P::audioViewControllerContentViewColor,
        &P::audioViewControllerFrameViewColor,
        &P::audioViewControllerSeparatorColor,
        &P::audioViewControllerNewViewColor,
        &P::audioViewControllerNewViewTextColor,
        &P::audioViewControllerButtonBackground,
        &P::audioViewControllerButtonForeground,
        &P::audioPlayerBackgroundColor,
        &P::audioPlayerProgressViewTrackTintColor,
        &P::audioPlayerProgressViewProgressColor,
        &P::audioPlayerTiteTextColor,
        &P::audioPlayerDurationTextColor,
        &P::audioPlayerFullScreenButtonTintColor,
        &P::playingIndicatorViewBackgroundColor,
        &P::shareButtonBackgroundColor,
        &P::shareButtonTitleColor,
        &P::transcriptionSearchBarTintColor,
        &P::transcriptioSearchBarBackgroundColor,
        &P::transcriptionSearchBarBarTintColor,
        &P::transcriptionTextTintColor,
        &P::transcriptionTextBackgroundColor,
        &P::transcriptionTitleTextColor,
        &P::transcriptionDateTextColor,
        &P::transcriptionSearchTextFieldBackgroundColor,
        &P::transcriptionSearchTextFieldTextColor,
        &P::transcriptionTextColor,
        &P::transcriptionTextHiglightBackgroundColor,
        &P::transcriptionBaseBackgroundColor,
        &P::transcriptionBaseTextColor,
        &P::transcriptionInfoLabelTextColor,
        &P::transcriptionEditStateBackegroundColor,
        &P::transcriptionSaveButtonTintColor,
        &P::transcriptionViewStateBackegroundColor,
        &P::transcriptionSearchBarActiveTextColor,
        &P::transcriptionShareButtonTintColor,
        &P::accentButtonColor,
        &P::accentButtonTextColor,
        &P::transcriptionPageControlBackground,
        &P::transcriptionPageControlActiveBackground
    };
    // This must name exactly the members whose alpha is below 1 in the light palette. The dark
    // list differs: audioPlayerThumbShadowColor is translucent only in light, and
    // transcriptionSearchBarActiveTextColor, with its alpha of 0.75, only in dark.
    const std::vector<const Color P::*> translucentInLight = {
        &P::audioPlayerThumbShadowColor, &P::navigationBarDividerColor, &P::largeAudioPlayerBackgroundColor,
        &P::audioViewControllerBackgroundColor, &P::audioPlayerProgressViewTrackTintColor,
        &P::shareButtonBackgroundColor, &P::transcriptionDateTextColor,
        &P::transcriptionSearchTextFieldBackgroundColor, &P::transcriptionPageControlBackground};
    const std::vector<const Color P::*> translucentInDark = {
        &P::largeAudioPlayerBackgroundColor, &P::audioViewControllerBackgroundColor,
        &P::audioPlayerProgressViewTrackTintColor, &P::transcriptionDateTextColor,
        &P::transcriptionSearchTextFieldBackgroundColor, &P::transcriptionSearchBarActiveTextColor};
    // The count catches an entry lost from the table by accident. It has to be raised along with
    // the table when a colour is added.
    EXPECT_EQ(std::size(members), 78u);
    // Each palette is paired with its own list, so the same checks run twice with different
    // expectations.
    for (const auto& [palette, translucent] : {std::pair{P::light(), translucentInLight},
                                                std::pair{P::dark(), translucentInDark}}) {
        for (const auto member : members) {
            // `.*` reads the member that the pointer selects from this palette.
            const Color& c = palette.*member;
            // Alpha is checked along with the colour components. A NaN would fail too, since both
            // comparisons are false for it.
            for (double component : {c.red, c.green, c.blue, c.alpha}) {
                EXPECT_GE(component, 0);
                EXPECT_LE(component, 1);
            }
            // Comparing two booleans checks both directions: a translucent colour that is not
            // listed fails, and so does a listed colour that is opaque.
            EXPECT_EQ(c.alpha < 1, std::find(translucent.begin(), translucent.end(), member) != translucent.end());
        }
    }
    // The list check shows only that an alpha is below 1. These lines pin the exact values of two
    // members that are translucent in light and opaque in dark: 0.21 and 0.5 against 1.
    EXPECT_EQ(P::light().shareButtonBackgroundColor.alpha, 0.21);
    EXPECT_EQ(P::light().transcriptionPageControlBackground.alpha, 0.5);
    EXPECT_EQ(P::dark().shareButtonBackgroundColor.alpha, 1);
    EXPECT_EQ(P::dark().transcriptionPageControlBackground.alpha, 1);
}

}  // namespace
}  // namespace quorvo::ui::test
