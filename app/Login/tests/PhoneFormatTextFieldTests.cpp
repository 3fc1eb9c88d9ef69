// The phone-number text field: United States numbers reformat as they are
// typed (from the typed digits), other countries stay as typed, and deleting
// a trailing space removes only the space.
#include <gtest/gtest.h>

#include "QuorvoLogin/PhoneFormatTextField.hpp"
#include "platform/uikit/ViewController.hpp"
#include "platform/uikit/Window.hpp"
#include "platform/uikit/testing/ScreenTest.hpp"

using quorvo::login::PhoneFormatTextField;
using platform::ui::test::byId;
namespace ui = platform::ui;

namespace {

class PhoneFieldTest : public ui::test::ScreenTest {
protected:
    void SetUp() override {
        field = PhoneFormatTextField::make({16, 100, 300, 44});
        field->setAccessibilityIdentifier("phone");
        screen->view()->addSubview(field);
        window = show(screen);
    }
    std::string typeOneByOne(const std::string& digits) {
        std::vector<std::string> seen;
        for (char c : digits) {
            ui.type(byId("phone"), std::string(1, c));
            seen.push_back(field->text());
        }
        return seen.back();
    }
    std::shared_ptr<ui::ViewController> screen = std::make_shared<ui::ViewController>();
    std::shared_ptr<PhoneFormatTextField> field;
    std::shared_ptr<ui::Window> window;
};

TEST_F(PhoneFieldTest, AUSNumberIsInNationalFormAfterEveryKeystroke) {
    EXPECT_EQ(field->countryCode, "US");
    EXPECT_TRUE(field->shouldCheckValidationForInputText);
    ui.type(byId("phone"), "2");
    EXPECT_EQ(field->text(), "2");
    ui.type(byId("phone"), "01");
    EXPECT_EQ(field->text(), "201");
    ui.type(byId("phone"), "5");
    EXPECT_EQ(field->text(), "201-5");
    EXPECT_EQ(typeOneByOne("550123"), "(201) 555-0123");
}

// Typed with its country code, a number keeps it under the US formatting:
// its national form would lose "+44".
TEST_F(PhoneFieldTest, ANumberWithItsCountryCodeKeepsIt) {
    const auto typed = typeOneByOne("+442079460958");
    EXPECT_TRUE(typed.starts_with("+44 ")) << typed;
    EXPECT_EQ(quorvo::managers::PhoneFormat::shared()->normalizeDigitsOnly(typed), "442079460958");
    field->setText("");
    EXPECT_EQ(typeOneByOne("00442079460958"), "00442079460958");
}

// The formatter is fed the digits typed, whatever grouping it showed: a
// deletion takes a digit off the typed ones (with the grouping before it,
// if that was all the key removed), and another country shows them as
// typed.
TEST_F(PhoneFieldTest, EditsOfTheShownTextAreEditsOfTheTypedDigits) {
    EXPECT_EQ(typeOneByOne("6502530000"), "(650) 253-0000");
    ui.deleteBackward(byId("phone"));
    EXPECT_EQ(field->text(), "(650) 253-000");
    EXPECT_EQ(field->typedText(), "650253000");
    EXPECT_EQ(typeOneByOne("0"), "(650) 253-0000");
    for (int i = 0; i < 4; ++i) ui.deleteBackward(byId("phone"));
    EXPECT_EQ(field->text(), "650-253");
    field->countryCode = "GB";
    field->phoneNumberFormatter = std::make_shared<quorvo::managers::AsYouTypeFormatter>("GB");
    field->reformat();
    EXPECT_EQ(field->text(), "650253");
    field->countryCode = "US";
    field->phoneNumberFormatter = std::make_shared<quorvo::managers::AsYouTypeFormatter>("US");
    field->reformat();
    EXPECT_EQ(field->text(), "650-253");
    field->setCursor(4);
    ui.deleteBackward(byId("phone"));
    EXPECT_EQ(field->typedText(), "65253") << "the dash went with the 0 before it";
    EXPECT_EQ(field->text(), "652-53");
}

TEST_F(PhoneFieldTest, OtherCountriesStayAsTyped) {
    field->countryCode = "GB";
    field->phoneNumberFormatter = std::make_shared<quorvo::managers::AsYouTypeFormatter>("GB");
    typeOneByOne("2079460000");
    EXPECT_EQ(field->text(), "2079460000");
}

TEST_F(PhoneFieldTest, DeletingATrailingSpaceRemovesOnlyTheSpace) {
    field->countryCode = "GB";
    field->setText("020 ");
    ui.deleteBackward(byId("phone"));
    EXPECT_EQ(field->text(), "020");
    ui.deleteBackward(byId("phone"));
    EXPECT_EQ(field->text(), "02");
    field->setText("");
    ui.deleteBackward(byId("phone"));
    EXPECT_EQ(field->text(), "");
}

TEST_F(PhoneFieldTest, LettersEmojiAndLongTextNeverBreakTheField) {
    ui.type(byId("phone"), "abc😀");
    EXPECT_FALSE(field->text().empty());
    ui.type(byId("phone"), std::string(30, '9'));
    EXPECT_FALSE(field->text().empty());
}

}  // namespace
