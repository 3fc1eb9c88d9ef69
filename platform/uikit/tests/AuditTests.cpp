// The audit of the visible screen on small fixtures: one screen per kind of
// finding, a clean screen, and texts a layout must survive.
#include <gmock/gmock.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "UITestSupport.hpp"
#include "platform/foundation/Bundle.hpp"
#include "platform/uikit/AlertController.hpp"
#include "platform/uikit/BarButtonItem.hpp"
#include "platform/uikit/Button.hpp"
#include "platform/uikit/Image.hpp"
#include "platform/uikit/ImageView.hpp"
#include "platform/uikit/Keyboard.hpp"
#include "platform/uikit/Label.hpp"
#include "platform/uikit/NavigationController.hpp"
#include "platform/uikit/NavigationItem.hpp"
#include "platform/uikit/Screen.hpp"
#include "platform/uikit/ScrollView.hpp"
#include "platform/uikit/SearchBar.hpp"
#include "platform/uikit/SegmentedControl.hpp"
#include "platform/uikit/Switch.hpp"
#include "platform/uikit/TableView.hpp"
#include "platform/uikit/TableViewCell.hpp"
#include "platform/uikit/TextField.hpp"
#include "platform/uikit/TextMetrics.hpp"
#include "platform/uikit/TextView.hpp"
#include "platform/uikit/TouchInjector.hpp"

namespace uitest {
namespace {

using platform::ui::test::AuditFinding;
using platform::ui::test::AuditIssue;
using ::testing::HasSubstr;

// A white screen whose content a test builds.
class FixtureScreen : public ViewController {
public:
    // The builder runs when the view loads, not here, so whatever its lambda captures by reference
    // must live until the screen has been shown.
    explicit FixtureScreen(std::function<void(View&)> build) : build_(std::move(build)) {}
    void viewDidLoad() override {
        // White goes on before the builder runs, so a builder can put its own colour on the root,
        // as the dark fixtures below do.
        view()->setBackgroundColor(Color::white());
        build_(*view());
    }

private:
    std::function<void(View&)> build_;
};

// A label left without an identifier shows up in `kinds` as a bare "#", so the texts that a test
// expects in a finding are given one. Number of lines, font and colour stay at the label's
// defaults unless a test sets them.
std::shared_ptr<Label> auditLabel(Rect frame, std::string text, std::string id = {}) {
    auto label = std::make_shared<Label>(frame);
    label->setText(std::move(text));
    label->setAccessibilityIdentifier(std::move(id));
    return label;
}

// Makes an opaque square of one colour; the alpha of `colour` is not used. The image is registered
// and looked up again because the audit reports an image that the bundle lacks, or that has no
// pixels, and a fixture about something else must not bring that finding with it.
Image pixelImage(std::string name, Color colour, int side = 4) {
    Bitmap bitmap{side, side, {}};
    for (int i = 0; i < side * side; ++i) {
        bitmap.rgba.insert(bitmap.rgba.end(), {std::uint8_t(colour.red * 255), std::uint8_t(colour.green * 255),
                                               std::uint8_t(colour.blue * 255), 255});
    }
    auto image = Image::fromBitmap(std::move(bitmap));
    Image::registerNamed(name, image);
    return *Image::named(name);
}

class AuditTest : public UITest {
protected:
    // Holds the window of the latest `audit` call, since a screen has to be kept while it is
    // tested. The next call replaces it, so a loop over cases gets a new window each time; the
    // tests also present further screens from its root.
    std::shared_ptr<Window> window;

    // Shows the built screen, which settles it, and returns what the audit finds there. Tests that
    // change the screen afterwards, by a keyboard or a presented screen, call `ui.audit()` again
    // instead, because this would build a new one.
    std::vector<AuditFinding> audit(std::function<void(View&)> build) {
        window = show(std::make_shared<FixtureScreen>(std::move(build)));
        return ui.audit();
    }

    // "issue #identifier" of each finding, for comparisons.
    static std::vector<std::string> kinds(const std::vector<AuditFinding>& findings) {
        std::vector<std::string> out;
        for (const auto& f : findings) out.push_back(std::string(auditIssueName(f.issue)) + " #" + f.identifier);
        return out;
    }
};

TEST_F(AuditTest, ACleanScreenHasNoFindings) {
    const auto findings = audit([](View& root) {
        root.addSubview(auditLabel({16, 100, 300, 21}, "Recordings", "title"));
        // One line in a frame a little lower than the line: drawn whole.
        root.addSubview(auditLabel({200, 60, 100, 18}, "0:42", "time"));
        auto subtitle = auditLabel({16, 130, 300, 60}, "Every call you record\nis kept here.", "subtitle");
        // Zero lines means no limit. With the default the text after the line feed would not be
        // drawn and the label would count as clipped.
        subtitle->setNumberOfLines(0);
        subtitle->setTextColor(Color::darkGray());
        root.addSubview(subtitle);
        // A height of 44 is the least that a button may have without a finding.
        auto button = std::make_shared<Button>(Rect{16, 200, 120, 44});
        button->setTitle("Record");
        button->setTitleColor(Color{0, 0.4, 0.85});
        button->setAccessibilityIdentifier("record");
        root.addSubview(button);
        auto icon = std::make_shared<ImageView>(pixelImage("Icon.Mic", Color::black()));
        icon->setFrame({16, 260, 24, 24});
        root.addSubview(icon);
        // At 51 x 31 the switch is lower than 44 points and still brings no finding, unlike the
        // 30-point button in the test of small targets.
        auto toggle = std::make_shared<Switch>();
        toggle->setFrame({16, 300, 51, 31});
        root.addSubview(toggle);
        // A background covering the whole row, and a text on it: meant to overlap.
        auto plate = std::make_shared<ImageView>(pixelImage("Plate", Color::white(0.9, 1)));
        // Contains the label's frame completely. Had the label stuck out on one side, the two
        // siblings would be reported as overlapping.
        plate->setFrame({0, 400, 393, 60});
        root.addSubview(plate);
        root.addSubview(auditLabel({16, 420, 200, 21}, "On a plate", "onPlate"));
    });
    // The message asks for the first finding only when there is one, since `front()` of an empty
    // vector is undefined. The same guard comes back in the tests below.
    EXPECT_TRUE(findings.empty()) << (findings.empty() ? "" : findings.front().description());
}

TEST_F(AuditTest, ContrastIsMeasuredAgainstWhatIsDrawnBehindTheText) {
    struct Case {
        const char* name;
        Color text;
        Color back;
        double size;
        bool finding;
    };
    // The limit depends on the size and weight of the text. Mid grey on white is about 3.98:1,
    // which is a finding at 15 points but not at 20, nor at 14 in semibold. White at 0.35 alpha
    // over black has to be blended first: it is drawn as a dark grey of about 3:1, while unblended
    // white would pass at 21:1.
    const Case cases[] = {
        {"black on #1C1C1E", Color::black(), Color{28 / 255.0, 28 / 255.0, 30 / 255.0}, 15, true},
        {"white on light grey", Color::white(), Color::white(0.83, 1), 17, true},
        {"grey 4:1, body text", Color::gray(), Color::white(), 15, true},
        {"grey 4:1, large text", Color::gray(), Color::white(), 20, false},
        {"grey 4:1, semibold 14 points", Color::gray(), Color::white(), 14, false},
        {"white on blue", Color::white(), Color{0, 0.35, 0.8}, 15, false},
        {"half-transparent white on black", Color::white(1, 0.35), Color::black(), 15, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto findings = audit([&](View& root) {
            // The colour behind comes from an ancestor, not the label itself.
            auto box = std::make_shared<View>(Rect{0, 100, 393, 100});
            box->setBackgroundColor(c.back);
            auto label = auditLabel({16, 30, 300, 30}, "0:42", "time");
            // The size also picks the weight: the case of 14 points is the semibold one, the
            // others are regular.
            label->setFont(Font::systemFont(c.size, c.size == 14 ? FontWeight::semibold : FontWeight::regular));
            label->setTextColor(c.text);
            box->addSubview(label);
            root.addSubview(box);
        });
        // An assertion rather than an expectation, because the lines below read `findings[0]`.
        ASSERT_EQ(findings.size(), c.finding ? 1u : 0u) << (findings.empty() ? "" : findings.front().description());
        if (c.finding) {
            EXPECT_EQ(findings[0].issue, AuditIssue::contrast);
            // The frame is given in the window's coordinates: the label's y of 30 inside a box at
            // 100 becomes 130.
            EXPECT_THAT(findings[0].description(), HasSubstr("contrast Label #time \"0:42\" (16,130,300,30): "));
        }
    }
}

// The colour that counts is the one the field would draw at that moment: the system's grey for a
// plain placeholder, the attribute's for an attributed one, and the text's own once something is
// typed.
TEST_F(AuditTest, AnEmptyFieldsPlaceholderIsReadInTheColourItIsDrawnIn) {
    // A field on a dark sheet: the system's grey of either appearance is
    // too faint there; an attributed placeholder is read in its own colour,
    // held to 3:1; a field with text shows no placeholder.
    const Color sheet{39 / 255.0, 39 / 255.0, 42 / 255.0};
    const Color readable = Color::white(179 / 255.0, 1);
    struct Case {
        const char* name;
        UserInterfaceStyle style;
        std::optional<Color> own;
        std::string typed;
        bool finding;
    };
    // On this sheet #B3B3B3 comes to about 7:1 and a white of 0.4 to about 2.6:1, on either side
    // of the 3:1 that placeholders are held to. The last case has the faint system grey too, but
    // its typed text hides it.
    const Case cases[] = {
        {"the light appearance's grey", UserInterfaceStyle::unspecified, std::nullopt, "", true},
        {"the dark appearance's grey", UserInterfaceStyle::dark, std::nullopt, "", true},
        {"an attributed #B3B3B3", UserInterfaceStyle::unspecified, readable, "", false},
        {"an attributed grey at 3:1 and less", UserInterfaceStyle::dark, Color::white(0.4, 1), "", true},
        {"typed text over a faint placeholder", UserInterfaceStyle::unspecified, std::nullopt, "Work", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto findings = audit([&](View& root) {
            auto box = std::make_shared<View>(Rect{0, 100, 393, 100});
            box->setBackgroundColor(sheet);
            box->setOverrideUserInterfaceStyle(c.style);
            auto field = std::make_shared<TextField>(Rect{16, 30, 300, 44});
            field->setAccessibilityIdentifier("name");
            // White text is readable on the sheet, so the case with typed text can bring no
            // finding of its own.
            field->textColor = Color::white();
            // Without a colour of its own the placeholder is set as a plain string, which leaves
            // the choice of the grey to the field and its appearance.
            if (c.own) {
                TextAttributes attributes;
                attributes.foregroundColor = *c.own;
                field->setAttributedPlaceholder(AttributedString("List name", attributes));
            } else {
                field->setPlaceholder(std::string("List name"));
            }
            field->setText(c.typed);
            box->addSubview(field);
            root.addSubview(box);
        });
        ASSERT_EQ(findings.size(), c.finding ? 1u : 0u) << (findings.empty() ? "" : findings.front().description());
        if (c.finding) {
            EXPECT_THAT(findings[0].description(),
                        HasSubstr("contrast TextField #name (16,130,300,44): the placeholder: "));
            EXPECT_THAT(findings[0].description(), HasSubstr("below 3:1"));
        }
    }
}

TEST_F(AuditTest, TextsOfInactivePartsAreExemptFromContrast) {
    // A day outside the range, grey on the dark calendar: exempt when the
    // label, its cell or a control around it is marked inactive.
    enum class Mark { none, disabledLabel, cellNotEnabled, disabledControl };
    // The same faint grey, about 2.8:1 on the dark root, is drawn in each round, so a missing
    // finding can come from the mark alone. The first round proves that the colours do fail
    // without one.
    for (auto mark : {Mark::none, Mark::disabledLabel, Mark::cellNotEnabled, Mark::disabledControl}) {
        SCOPED_TRACE(int(mark));
        const auto findings = audit([&](View& root) {
            root.setBackgroundColor(Color{28 / 255.0, 28 / 255.0, 30 / 255.0});
            // The cell is a real `Control` in one round only, and the cast on the next line is
            // valid just because it tests for that same round.
            std::shared_ptr<View> cell = mark == Mark::disabledControl ? std::make_shared<Control>(Rect{0, 400, 56, 50})
                                                                       : std::make_shared<View>(Rect{0, 400, 56, 50});
            if (mark == Mark::disabledControl) static_cast<Control&>(*cell).setEnabled(false);
            // The trait is put on the cell, not on the label, so the audit has to look at the
            // views around a text to exempt it.
            if (mark == Mark::cellNotEnabled) cell->setAccessibilityTraits(AccessibilityTrait::notEnabled);
            auto day = auditLabel({0, 0, 56, 50}, "18", "day");
            day->textAlignment = TextAlignment::center;
            day->setTextColor(Color{99 / 255.0, 99 / 255.0, 102 / 255.0});
            day->isEnabled = mark != Mark::disabledLabel;
            cell->addSubview(day);
            root.addSubview(cell);
        });
        if (mark == Mark::none) EXPECT_THAT(kinds(findings), ::testing::ElementsAre("contrast #day"));
        else EXPECT_TRUE(findings.empty()) << (findings.empty() ? "" : findings.front().description());
    }
}

TEST_F(AuditTest, ContrastReadsTheImageAndTheButtonTitleBehindTheText) {
    const auto findings = audit([](View& root) {
        auto photo = std::make_shared<ImageView>(pixelImage("Dark", Color::white(0.1, 1)));
        photo->setFrame({0, 100, 393, 80});
        root.addSubview(photo);
        // The label has no colour of its own and so draws in black. The view behind it has no
        // background colour either: the dark comes from the image's pixels.
        root.addSubview(auditLabel({16, 120, 200, 30}, "Hidden in the dark", "onPhoto"));
        // A title drawn white on a light grey button: the tutorial's "Continue".
        auto button = std::make_shared<Button>(Rect{16, 300, 200, 50});
        button->setTitle("Continue");
        // The label that draws the title belongs to the button. The finding is reported under the
        // button's class, identifier and text, as the last two checks show.
        button->setTitleColor(Color::white());
        button->setBackgroundColor(Color::white(0.85, 1));
        button->setAccessibilityIdentifier("continue");
        root.addSubview(button);
        // A disabled button's title is exempt.
        auto disabled = std::make_shared<Button>(Rect{16, 400, 200, 50});
        disabled->setTitle("Later");
        disabled->setTitleColor(Color::white(0.9, 1));
        disabled->setEnabled(false);
        root.addSubview(disabled);
        // A white button whose attributed title is black all through: the
        // title colour of its state is not what is drawn.
        auto create = std::make_shared<Button>(Rect{16, 500, 200, 50});
        TextAttributes black;
        black.foregroundColor = Color::black();
        // No title colour is set for the button's state, so the black comes from the string's
        // attributes alone.
        create->setAttributedTitle(AttributedString("Create", black));
        create->setBackgroundColor(Color::white());
        create->setAccessibilityIdentifier("create");
        root.addSubview(create);
        // One word of its own colour among the label's: both are read.
        auto mixed = auditLabel({16, 600, 300, 30}, "", "mixed");
        AttributedString text("Tap Remove now", black);
        TextAttributes pale;
        pale.foregroundColor = Color::white(0.9, 1);
        // The pale colour is laid over the range of one word and the rest stays black. Reading the
        // colour of the first character would miss it, as "Tap" passes.
        text.addAttributes(pale, text.range("Remove"));
        mixed->setAttributedText(text);
        root.addSubview(mixed);
    });
    // The disabled button and the one with the black attributed title are absent, and the rest
    // stand in the order in which they were added.
    ASSERT_THAT(kinds(findings), ::testing::ElementsAre("contrast #onPhoto", "contrast #continue", "contrast #mixed"));
    EXPECT_EQ(findings[1].viewClass, "Button");
    EXPECT_EQ(findings[1].text, "Continue");
}

// Three ways of losing content are built here: a text too wide for its line, a text with more
// lines than its frame is high, and a view reaching past the screen or past its superview.
TEST_F(AuditTest, TextCutByItsFrameOrRunningOutsideIsClipped) {
    const auto findings = audit([](View& root) {
        root.addSubview(auditLabel({16, 100, 80, 21}, "A name far too long for this label", "cut"));
        auto twoLines = auditLabel({16, 140, 120, 21}, "Three lines of text in a label one line high", "short");
        // The text may wrap as often as it needs, but the frame of 21 points has the height of one
        // line, so here it is the height that cuts.
        twoLines->setNumberOfLines(0);
        root.addSubview(twoLines);
        // Shrinking to half its size lets this one fit.
        auto shrinks = auditLabel({16, 180, 100, 21}, "Fits when shrunk", "shrinks");
        // Both settings matter. The text is wider than 100 points at full size and is drawn
        // smaller until it fits, but not below the factor of 0.5.
        shrinks->adjustsFontSizeToFitWidth = true;
        shrinks->minimumScaleFactor = 0.5;
        root.addSubview(shrinks);
        // The chevron of a row laid out for a narrower screen.
        auto row = std::make_shared<View>(Rect{0, 220, 393, 44});
        auto chevron = std::make_shared<ImageView>(pixelImage("Chevron", Color::black()));
        // Starts at x = 400 on a screen 393 wide, so no part of it can be seen, although its row
        // itself fits the screen.
        chevron->setFrame({400, 10, 16, 24});
        chevron->setAccessibilityIdentifier("chevron");
        row->addSubview(chevron);
        root.addSubview(row);
        auto box = std::make_shared<View>(Rect{0, 300, 100, 40});
        // The label starts at 50 in a box 100 wide, and its text alone is wider than the 50 points
        // left. The box is well inside the screen, so the finding names the superview.
        box->addSubview(auditLabel({50, 10, 120, 21}, "Runs over", "over"));
        root.addSubview(box);
    });
    ASSERT_THAT(kinds(findings), ::testing::ElementsAre("clipped #cut", "clipped #short", "clipped #chevron", "clipped #over"));
    EXPECT_THAT(findings[0].detail, HasSubstr("the frame is 80 x 21"));
    EXPECT_THAT(findings[2].detail, HasSubstr("runs outside the screen (0,0,393,852)"));
    EXPECT_THAT(findings[3].detail, HasSubstr("runs outside its superview View (0,300,100,40)"));
}

TEST_F(AuditTest, AButtonsAttributedTitleIsMeasuredInItsOwnFont) {
    // The title label's own font is 15 points; these titles carry theirs.
    auto titled = [](Rect frame, double size, std::string id) {
        auto button = std::make_shared<Button>(ButtonType::custom);
        button->setFrame(frame);
        button->contentHorizontalAlignment = ContentHorizontalAlignment::left;
        TextAttributes attributes;
        attributes.font = Font::systemFont(size);
        attributes.foregroundColor = Color{0.1, 0.45, 0.2};
        button->setAttributedTitle(AttributedString("+ Create a new list", attributes));
        button->setAccessibilityIdentifier(std::move(id));
        return button;
    };
    const auto findings = audit([&](View& root) {
        // 19 characters of 14 points take 133 points: the line holds them.
        root.addSubview(titled({50, 56, 293, 44}, 14, "fits"));
        // At 30 points they need 285 and the button is 150 wide.
        root.addSubview(titled({50, 156, 150, 44}, 30, "large"));
    });
    ASSERT_THAT(kinds(findings), ::testing::ElementsAre("clipped #large"));
    EXPECT_THAT(findings[0].detail, HasSubstr("the title (50,160,285,36) runs outside the button"));
}

TEST_F(AuditTest, SmallAndCoveredTargets) {
    const auto findings = audit([](View& root) {
        // At 30 points each way it is below the 44 x 44 that a target needs. Nothing lies over it,
        // so its size is the one thing reported.
        auto tiny = std::make_shared<Button>(Rect{16, 100, 30, 30});
        tiny->setTitle("x");
        tiny->setTitleColor(Color::black());
        tiny->setAccessibilityIdentifier("tiny");
        root.addSubview(tiny);
        auto play = std::make_shared<Button>(Rect{16, 200, 60, 60});
        play->setTitle("Play");
        play->setTitleColor(Color::black());
        play->setAccessibilityIdentifier("play");
        root.addSubview(play);
        // A bar in front of the button's centre: it cannot be tapped.
        auto bar = std::make_shared<View>(Rect{0, 220, 393, 83});
        bar->setBackgroundColor(Color::white(0.97, 1));
        bar->setAccessibilityIdentifier("tabBar");
        root.addSubview(bar);
        // A button on a page hidden whole behind an opaque panel is out of
        // sight with its page.
        auto page = std::make_shared<View>(Rect{0, 480, 393, 100});
        // Small, and white on white as well, so it would bring findings if the audit did not leave
        // out what the panel hides.
        auto hidden = std::make_shared<Button>(Rect{16, 20, 20, 20});
        hidden->setTitle("h");
        hidden->setTitleColor(Color::white());
        page->addSubview(hidden);
        root.addSubview(page);
        auto panel = std::make_shared<View>(Rect{0, 480, 393, 100});
        panel->setBackgroundColor(Color::white());
        root.addSubview(panel);
        // A box hidden whole behind a round button laid over its row: the
        // box is still the row's, and a tap at its centre takes the button.
        auto row = std::make_shared<View>(Rect{24, 600, 272, 56});
        // In the row at (24, 600) this box lies at (248, 600) on the screen and reaches to (296,
        // 648). The round button spans (240, 590) to (304, 654) and hides it completely, and the
        // box's centre at (272, 624) falls on the round button.
        auto box = std::make_shared<Button>(Rect{224, 0, 48, 48});
        box->setTitle("6");
        box->setTitleColor(Color::black());
        box->setAccessibilityIdentifier("box");
        row->addSubview(box);
        root.addSubview(row);
        auto round = std::make_shared<Button>(Rect{240, 590, 64, 64});
        round->setBackgroundColor(Color{0, 0.4, 0.85});
        round->setTitle(">");
        round->setTitleColor(Color::white());
        round->setAccessibilityIdentifier("round");
        root.addSubview(round);
        // A button that takes no touches is no target.
        auto inert = std::make_shared<Button>(Rect{16, 400, 20, 20});
        inert->setTitle("i");
        inert->setTitleColor(Color::black());
        // At 20 x 20 it would be a small target if it took touches.
        inert->setUserInteractionEnabled(false);
        root.addSubview(inert);
    });
    // The round button accounts for two entries: the box under it is covered, and the button
    // itself overlaps the row without covering it whole. The button behind the panel and the inert
    // one do not appear.
    ASSERT_THAT(kinds(findings),
                ::testing::ElementsAre("small #tiny", "covered #play", "covered #box", "overlap #round"));
    EXPECT_THAT(findings[0].detail, HasSubstr("30 x 30, smaller than 44 x 44"));
    EXPECT_THAT(findings[1].detail, HasSubstr("reaches View #tabBar"));
    EXPECT_THAT(findings[2].detail, HasSubstr("reaches Button #round"));
}

// A control under the keyboard in a scroll view is covered unless the scroll
// view can move it above the keys: its content inset makes room for them.
TEST_F(AuditTest, AControlInAScrollViewUnderTheKeyboardIsCoveredUnlessTheViewMakesRoom) {
    // Set before the window is made, so the screen and the keyboard are laid out for the small
    // size from the start.
    world.updateProfile([](platform::DeviceProfile& profile) {
        profile.screenWidth = 320;
        profile.screenHeight = 568;
    });
    for (const bool room : {false, true}) {
        SCOPED_TRACE(room);
        std::shared_ptr<TextField> field;
        // The findings of this call are dropped, because the keyboard is not up yet. It is used to
        // show the screen; the audit that counts follows once the field has the focus.
        audit([&](View& root) {
            auto page = std::make_shared<ScrollView>(Rect{0, 0, 320, 568});
            // Keeps the scroll view from adding insets of its own, so that the one set below is
            // the only room it has.
            page->contentInsetAdjustmentBehavior = ContentInsetAdjustmentBehavior::never;
            // The content is exactly as large as the view. Without an inset there is nothing to
            // scroll, and the lower button stays where the keys cover it.
            page->setContentSize({320, 568});
            field = std::make_shared<TextField>(Rect{24, 100, 272, 44});
            field->setAccessibilityIdentifier("code");
            page->addSubview(field);
            auto resend = std::make_shared<Button>(Rect{24, 354, 220, 44});
            resend->setTitle("Didn't receive the code?");
            resend->setTitleColor(Color::black());
            resend->setAccessibilityIdentifier("resend");
            page->addSubview(resend);
            // The third value is the bottom inset. As high as the keyboard, it lets the whole
            // content move up above the keys.
            if (room) page->setContentInset({0, 0, Keyboard::height(), 0});
            root.addSubview(page);
        });
        ASSERT_TRUE(field->becomeFirstResponder());
        ui.settle();
        ASSERT_TRUE(Keyboard::isVisible());
        const auto findings = ui.audit();
        const std::vector<std::string> expected = room ? std::vector<std::string>{} : std::vector<std::string>{"covered #resend"};
        EXPECT_EQ(kinds(findings), expected);
        if (!findings.empty()) {
            EXPECT_THAT(findings[0].detail, HasSubstr("cannot move it above the keys"));
        }
        // Gives up the focus so that the keyboard is down again before the next round shows its
        // screen.
        field->resignFirstResponder();
        ui.settle();
    }
}

// A control that runs past the side of the screen in a list that scrolls
// only up and down never comes into sight; in one that scrolls sideways it
// does.
TEST_F(AuditTest, AControlPastTheSideOfTheScreenInAListIsClippedUnlessTheListScrollsSideways) {
    // The button spans x = 330 to 450 and the screen ends at 393. Its centre, 390, can still be
    // touched, so the finding is about what cannot be seen. A content 600 wide lets the list bring
    // the rest into view; one of 393 does not.
    for (const double contentWidth : {393.0, 600.0}) {
        SCOPED_TRACE(contentWidth);
        const auto findings = audit([&](View& root) {
            auto list = std::make_shared<ScrollView>(Rect{0, 100, 393, 600});
            list->contentInsetAdjustmentBehavior = ContentInsetAdjustmentBehavior::never;
            // The height of 1200 makes the list scroll up and down in both rounds, which shows
            // that vertical scrolling does not excuse a control cut at the side.
            list->setContentSize({contentWidth, 1200});
            auto rate = std::make_shared<Button>(Rect{330, 100, 120, 44});
            rate->setTitle("Rate");
            rate->setTitleColor(Color::black());
            rate->setAccessibilityIdentifier("rate");
            list->addSubview(rate);
            root.addSubview(list);
        });
        const std::vector<std::string> expected =
            contentWidth > 393 ? std::vector<std::string>{} : std::vector<std::string>{"clipped #rate"};
        EXPECT_EQ(kinds(findings), expected);
        if (!findings.empty()) {
            EXPECT_THAT(findings[0].detail, HasSubstr("runs past the side of the screen"));
        }
    }
}

TEST_F(AuditTest, ARowUnderABarOverItsListsFootIsCoveredUnlessTheListScrollsItClear) {
    // The list and its content are both 600 high, so without an inset nothing scrolls. The button
    // lies at 600 to 644 on the screen and its centre, 622, is under the bar that begins at 615.
    // An inset of 85 lets it rise to 515 to 559, clear of the bar.
    for (const double inset : {0.0, 85.0}) {
        SCOPED_TRACE(inset);
        const auto findings = audit([&](View& root) {
            auto list = std::make_shared<ScrollView>(Rect{0, 100, 393, 600});
            list->contentInsetAdjustmentBehavior = ContentInsetAdjustmentBehavior::never;
            list->setContentSize({393, 600});
            list->setContentInset({0, 0, inset, 0});
            list->setAccessibilityIdentifier("list");
            // The last row's button near the content's foot, its lower
            // part under the bar.
            auto button = std::make_shared<Button>(Rect{256, 500, 44, 44});
            button->setTitle("+");
            button->setTitleColor(Color::black());
            button->setAccessibilityIdentifier("row");
            list->addSubview(button);
            root.addSubview(list);
            // A player bar over the list's last 85 points.
            auto bar = std::make_shared<View>(Rect{0, 615, 393, 85});
            bar->setBackgroundColor(Color::white(0.9, 1));
            bar->setAccessibilityIdentifier("bar");
            root.addSubview(bar);
        });
        EXPECT_EQ(kinds(findings), inset == 0 ? std::vector<std::string>{"covered #row"} : std::vector<std::string>{});
        // As a person finds it: the list scrolls the row clear of the bar
        // only as far as its inset makes room.
        ui.scroll(byId("list"), {0, 200});
        ui.settle();
        View& row = ui.element(byId("row"));
        // The centre of the 44-point button, converted to the window's coordinates by the null
        // target. The hit test then confirms the audit's verdict by the touch itself: the point
        // reaches the row exactly when there was an inset.
        const View* hit = TouchInjector::hitTest(row.convert(Point{22, 22}, nullptr));
        EXPECT_EQ(hit && hit->accessibilityIdentifier() == "row", inset > 0);
    }
}

// A fixed footer laid over the list's foot: a row whose lower part is under
// it is covered (its centre takes a touch), unless the list's inset makes
// room to scroll it clear.
TEST_F(AuditTest, ARowPartlyUnderAFixedFooterIsCoveredUnlessTheListMakesRoom) {
    for (const double inset : {0.0, 94.0}) {
        SCOPED_TRACE(inset);
        const auto findings = audit([&](View& root) {
            auto list = std::make_shared<ScrollView>(Rect{0, 100, 393, 600});
            list->contentInsetAdjustmentBehavior = ContentInsetAdjustmentBehavior::never;
            // With 1200 points of content in 600 the list can scroll without any inset, and yet
            // the row is reported at inset 0. What the audit asks for is the room at the foot,
            // here the footer's 94 points.
            list->setContentSize({393, 1200});
            list->setContentInset({0, 0, inset, 0});
            // On screen 520 to 640: its centre clear, its foot under the footer.
            auto row = std::make_shared<Button>(Rect{0, 420, 393, 120});
            row->setTitle("Transcription language");
            row->setTitleColor(Color::black());
            row->setAccessibilityIdentifier("row");
            list->addSubview(row);
            root.addSubview(list);
            auto footer = std::make_shared<View>(Rect{0, 606, 393, 94});
            footer->setBackgroundColor(Color::white(0.9, 1));
            footer->setAccessibilityIdentifier("footer");
            root.addSubview(footer);
        });
        EXPECT_EQ(kinds(findings), inset == 0 ? std::vector<std::string>{"covered #row"} : std::vector<std::string>{});
        if (!findings.empty()) {
            // The wording differs from the covered buttons above, whose centre reaches another
            // view. Here the centre, at 580, is still the row's own, and the part from 606 to 640
            // is under the footer.
            EXPECT_THAT(findings[0].detail, HasSubstr("is under View #footer"));
        }
    }
}

// Both screens hold a button that is too low, so the result shows which of the two was audited:
// the one behind would bring "small #behind".
TEST_F(AuditTest, WhatAModalScreenDimsIsNotAudited) {
    audit([](View& root) {
        auto tiny = std::make_shared<Button>(Rect{16, 100, 30, 30});
        tiny->setTitle("x");
        tiny->setTitleColor(Color::black());
        tiny->setAccessibilityIdentifier("behind");
        root.addSubview(tiny);
    });
    auto modal = std::make_shared<FixtureScreen>([](View& root) {
        // Black at 0.4 over the white screen gives a grey of 0.6, on which the black title has
        // more than 7:1, so the height of 30 remains the single finding.
        root.setBackgroundColor(Color::white(0, 0.4));
        auto ok = std::make_shared<Button>(Rect{16, 400, 200, 30});
        ok->setTitle("OK");
        ok->setTitleColor(Color::black());
        ok->setAccessibilityIdentifier("ok");
        root.addSubview(ok);
    });
    // This style leaves the screen beneath in place and visible through the dimmed background,
    // which is what makes the case worth testing.
    modal->modalPresentationStyle = ModalPresentationStyle::overFullScreen;
    window->rootViewController()->present(modal, false);
    ui.settle();
    ASSERT_THAT(kinds(ui.audit()), ::testing::ElementsAre("small #ok"));
}

TEST_F(AuditTest, AnAlertReadsInEitherAppearanceAndItsFieldsTakeAFinger) {
    for (auto style : {UserInterfaceStyle::light, UserInterfaceStyle::dark}) {
        SCOPED_TRACE(style == UserInterfaceStyle::dark ? "dark" : "light");
        // Presents over an empty screen made anew for each appearance, so whatever is found
        // belongs to the alert.
        audit([](View&) {});
        auto alert = AlertController::make("Rename", "A new name for the list", AlertControllerStyle::alert);
        alert->overrideUserInterfaceStyle = style;
        alert->addTextField([](TextField& field) { field.setText("Work"); });
        alert->addAction(AlertAction::make("Delete", AlertActionStyle::destructive));
        alert->addAction(AlertAction::make("Save", AlertActionStyle::defaultStyle));
        auto later = AlertAction::make("Later", AlertActionStyle::cancel);
        // The faint title of a disabled action is exempt from the contrast check, like that of a
        // disabled button.
        later->setEnabled(false);
        alert->addAction(later);
        window->rootViewController()->present(alert, false);
        ui.settle();
        const auto findings = ui.audit();
        EXPECT_TRUE(findings.empty()) << (findings.empty() ? "" : findings.front().description());
        ASSERT_EQ(alert->textFields().size(), 1u);
        // The audit reports small targets by itself; this check pins the height of the field
        // directly. The drawn colour below it must follow the alert's own style, as nothing sets a
        // text colour on the field.
        EXPECT_GE(alert->textFields()[0]->frame().height(), 44);
        EXPECT_EQ(alert->textFields()[0]->drawnTextColor(),
                  style == UserInterfaceStyle::dark ? Color::white() : Color::black());
    }
}

// The keyboard stands in front of every window: a button under it cannot be
// tapped, and an alert with a text field moves up into the room above it.
TEST_F(AuditTest, TheKeyboardCoversWhatIsUnderItAndAnAlertWithAFieldStandsAboveIt) {
    // The smallest screen, where the alert centred on it would reach under
    // the keys.
    world.updateProfile([](platform::DeviceProfile& profile) {
        profile.screenWidth = 320;
        profile.screenHeight = 568;
    });
    const auto findings = audit([](View& root) {
        auto low = std::make_shared<Button>(Rect{16, 500, 120, 44});
        low->setTitle("Done");
        low->setTitleColor(Color::black());
        low->setAccessibilityIdentifier("low");
        root.addSubview(low);
    });
    // The button at 500 to 544 fits the screen of 568, so what is found at the end is the
    // keyboard's doing.
    EXPECT_TRUE(findings.empty()) << "no keyboard yet";
    auto alert = AlertController::make("Save the memo", "A name for it", AlertControllerStyle::alert);
    alert->addTextField([](TextField& field) { field.setText("Memo"); });
    alert->addAction(AlertAction::make("Cancel", AlertActionStyle::cancel));
    alert->addAction(AlertAction::make("Save", AlertActionStyle::defaultStyle));
    window->rootViewController()->present(alert, false);
    ui.settle();
    ASSERT_TRUE(alert->textFields()[0]->becomeFirstResponder());
    ui.settle();
    ASSERT_TRUE(Keyboard::isVisible());
    const double keysTop = Keyboard::frame().minY();
    for (const char* title : {"Cancel", "Save"}) {
        const View& button = ui.element(byText(title));
        // Converting the bounds to a null target gives window coordinates, which can be compared
        // with the keyboard's frame. At least 8 points must stay free between each button and the
        // keys.
        EXPECT_LE(button.convert(button.bounds(), nullptr).maxY(), keysTop - 8) << title << " above the keys";
    }
    // The low button is under the keys by now as well, but the alert in front of it takes its
    // screen out of the audit.
    EXPECT_TRUE(ui.audit().empty()) << "the alert's controls all reach a finger";
    alert->dismiss(false);
    ui.settle();
    // Raises the keyboard without a field, as this screen has none to take the focus. The button
    // that passed at the start is now covered.
    Keyboard::show();
    ASSERT_THAT(kinds(ui.audit()), ::testing::ElementsAre("covered #low"));
    EXPECT_THAT(ui.audit()[0].detail, HasSubstr("reaches the keyboard"));
}

// A screen presented over a field being edited: the field gives up the
// keyboard, so that the keys do not hide the new screen's buttons, and takes
// it back when that screen goes.
TEST_F(AuditTest, APresentedScreenTakesTheKeyboardAwayFromTheFieldUnderItUntilItGoes) {
    // Declared outside the builder, so that the test can ask the field about its focus after
    // another screen has been put over it.
    std::shared_ptr<TextField> field;
    audit([&](View& root) {
        field = std::make_shared<TextField>(Rect{16, 100, 300, 44});
        field->setAccessibilityIdentifier("code");
        root.addSubview(field);
    });
    ASSERT_TRUE(field->becomeFirstResponder());
    ui.settle();
    ASSERT_TRUE(Keyboard::isVisible());
    auto sheet = std::make_shared<FixtureScreen>([](View& root) {
        // At 760 to 812 on a screen 852 high the button stands where the keys would be. If the
        // keyboard stayed up, it would be found covered.
        auto send = std::make_shared<Button>(Rect{24, 760, 345, 52});
        send->setTitle("Send SMS");
        send->setTitleColor(Color::black());
        send->setAccessibilityIdentifier("send");
        root.addSubview(send);
    });
    sheet->modalPresentationStyle = ModalPresentationStyle::overFullScreen;
    window->rootViewController()->present(sheet, false);
    ui.settle();
    EXPECT_FALSE(Keyboard::isVisible());
    // The streamed message is evaluated only when the check fails, and then there is a first
    // finding to describe.
    EXPECT_TRUE(ui.audit().empty()) << ui.audit().front().description();
    sheet->dismiss(false);
    ui.settle();
    // Nothing in the test gives the focus back: the dismissal does it, and the keyboard returns
    // with it.
    EXPECT_TRUE(field->isFirstResponder());
    EXPECT_TRUE(Keyboard::isVisible());
}

TEST_F(AuditTest, ANavigationBarDrawsItsTintBehindItsTitle) {
    for (const bool tinted : {true, false}) {
        SCOPED_TRACE(tinted ? "tinted bar" : "bar without a tint");
        auto screen = std::make_shared<FixtureScreen>([](View&) {});
        screen->navigationItem().setTitle("Account");
        auto navigation = std::make_shared<NavigationController>(screen);
        auto& bar = navigation->navigationBar();
        TextAttributes white;
        white.foregroundColor = Color::white();
        bar.titleTextAttributes = white;
        // The white title is readable on the dark tint. Without the tint the same title stands on
        // the bar's own background, where it is too faint, so one finding is expected there. That
        // round proves that the title is being read at all.
        if (tinted) bar.barTintColor = Color{0.11, 0.11, 0.12};
        // The fixture's `audit` builds a plain screen, so a test with a navigation controller
        // shows its own window and keeps it in the same member.
        window = show(navigation);
        EXPECT_EQ(kinds(ui.audit()).size(), tinted ? 0u : 1u);
    }
}

TEST_F(AuditTest, BarButtonsAreTargetsOfAFingerAndABackButtonHoldsItsChevron) {
    for (const std::string backTitle : {"FAQ", ""}) {
        SCOPED_TRACE("back titled \"" + backTitle + "\"");
        auto first = std::make_shared<FixtureScreen>([](View&) {});
        first->navigationItem().setTitle("List");
        // A back item of its own: "" leaves the chevron alone.
        first->navigationItem().setBackBarButtonItem(BarButtonItem::withTitle(backTitle, BarButtonItemStyle::plain, {}));
        auto second = std::make_shared<FixtureScreen>([](View&) {});
        auto close = BarButtonItem::withImage(Image("close", {24, 24}), BarButtonItemStyle::plain, [] {});
        close->setAccessibilityIdentifier("close");
        second->navigationItem().setRightBarButtonItem(close);
        auto navigation = std::make_shared<NavigationController>(first);
        navigation->pushViewController(second, false);
        window = show(navigation);
        // Looks for small targets alone. The image "close" has no pixels and may be reported for
        // that, which is not the matter here.
        EXPECT_THAT(kinds(ui.audit()), ::testing::Not(::testing::Contains(::testing::StartsWith("small"))));
        // A margin of 8, a chevron of 16, the title and another margin of 8. An empty title needs
        // just 32 points, so the floor of 44 decides there; the check allows half a point for
        // rounding.
        const double needed = 8 + 16 + TextMetrics::measure(backTitle, Font::systemFont(17)).width + 8;
        EXPECT_GE(ui.element(byId("BackButton")).frame().width(), std::max(44.0, needed - 0.5));
        EXPECT_GE(ui.element(byId("close")).frame().width(), 44);
    }
}

TEST_F(AuditTest, ASearchBarsCancelIsATargetOfAFinger) {
    struct Cancels : SearchBarDelegate {
        int taps = 0;
        void cancelButtonClicked(SearchBar&) override { ++taps; }
    };
    auto cancels = std::make_shared<Cancels>();
    // Both bars are kept outside the builder, because the frames of their Cancel buttons are
    // measured after the audit.
    std::shared_ptr<SearchBar> high, low;
    const auto findings = audit([&](View& root) {
        high = std::make_shared<SearchBar>();
        high->setFrame({0, 100, 393, 56});
        // A bar 40 high, as some screens make theirs.
        low = std::make_shared<SearchBar>();
        low->setFrame({16, 300, 361, 40});
        for (const auto& bar : {high, low}) {
            bar->setShowsCancelButton(true, false);
            bar->delegate = cancels;
            root.addSubview(bar);
        }
    });
    EXPECT_THAT(kinds(findings), ::testing::Not(::testing::Contains(::testing::StartsWith("small"))));
    // Finds the Cancel among the bar's direct subviews by the text it shows and returns its frame
    // in the window. Without one the result is the null rectangle, which fails the size checks
    // that follow.
    const auto frameIn = [](SearchBar& bar) {
        for (const auto& sub : bar.subviews())
            if (sub->displayText() == "Cancel") return sub->convert(sub->bounds(), nullptr);
        return Rect::null();
    };
    const Rect roomy = frameIn(*high);
    EXPECT_GE(roomy.width(), 44);
    EXPECT_GE(roomy.height(), 44);
    // Leaves a margin of at least 8 points to the right end of the bar, which is as wide as the
    // screen.
    EXPECT_LE(roomy.maxX(), 393 - 8);
    // In the low bar the Cancel is drawn 40 high and takes touches 44 high:
    // 1.5 points above and below the bar, not 3.
    const Rect drawn = frameIn(*low);
    EXPECT_EQ(drawn.height(), 40);
    // The low bar spans 300 to 340. A touch area of 44 around its middle reaches from 298 to 342,
    // so these two points are half a point inside it, and 297 and 343 further down are a point
    // outside.
    for (const double y : {298.5, 341.5}) {
        ui.tapAt({drawn.midX(), y});
        ui.settle();
    }
    // One call for each tap, so the delegate was told by touches above and below the drawn button
    // alike.
    EXPECT_EQ(cancels->taps, 2);
    for (const double y : {297.0, 343.0}) {
        // Asks for the view at the point instead of tapping, so the count of taps is left alone.
        const View* hit = TouchInjector::hitTest({drawn.midX(), y});
        EXPECT_TRUE(hit && hit->displayText() != "Cancel") << y;
    }
}

TEST_F(AuditTest, NamedColoursComeFromTheBundlesCatalogue) {
    const auto bundle = world.containerRoot() / "Colours.app";
    std::filesystem::create_directories(bundle);
    // An entry is either one colour for both appearances or an object with "any" and, if wanted,
    // "dark". The word "white" is no colour in this notation, so "Broken" reads as missing.
    std::ofstream(bundle / "Assets.json") << R"({"colors": {"Color.LegacyLabel": "#FFFFFF", "Broken": "white",
        "Label": {"any": "#000000", "dark": "#FFFFFF"}, "Plain": {"any": "#FF0000"}}})";
    platform::Bundle::setMainBundlePath(bundle);
    EXPECT_EQ(Color::named("Color.LegacyLabel"), Color::white());
    EXPECT_EQ(Color::named("Color.LegacyLabel", UserInterfaceStyle::dark), Color::white());
    EXPECT_EQ(Color::named("Broken"), std::nullopt);
    // A colour with appearances answers for the style asked for.
    EXPECT_EQ(Color::named("Label"), Color::black());
    EXPECT_EQ(Color::named("Label", UserInterfaceStyle::light), Color::black());
    EXPECT_EQ(Color::named("Label", UserInterfaceStyle::dark), Color::white());
    // Without a "dark" value the entry falls back on "any", here pure red.
    EXPECT_EQ(Color::named("Plain", UserInterfaceStyle::dark), Color(1, 0, 0));
    EXPECT_EQ(Color::named("Missing"), std::nullopt);
    // A registered colour answers first.
    Color::registerNamed("Color.LegacyLabel", Color::black());
    // The name is still in the catalogue as white, so black shows that the registered colour takes
    // precedence.
    EXPECT_EQ(Color::named("Color.LegacyLabel"), Color::black());
}

TEST_F(AuditTest, ALabelWithoutAColourTakesTheAppearancesLabelColour) {
    const auto findings = audit([](View& root) {
        root.setBackgroundColor(Color{0.11, 0.11, 0.12});
        // Set on the root alone; the label, the field and the text view take the dark appearance
        // from it. If they kept the light one, their black text would fail on this background.
        root.setOverrideUserInterfaceStyle(UserInterfaceStyle::dark);
        root.addSubview(auditLabel({16, 100, 300, 21}, "1", "key"));
        // Typed text without a colour of its own reads the same way.
        auto field = std::make_shared<TextField>(Rect{16, 200, 300, 44});
        field->setText("Dana");
        root.addSubview(field);
        auto notes = std::make_shared<TextView>(Rect{16, 300, 300, 80});
        notes->setText("Call back on Monday");
        root.addSubview(notes);
    });
    EXPECT_TRUE(findings.empty()) << (findings.empty() ? "" : findings.front().description());
    auto label = std::make_shared<Label>();
    EXPECT_EQ(label->textColor(), Color::black());
    // The default colour is worked out when it is asked for: the same label answers black before
    // this line and white after it. A colour set explicitly, as below, is kept whatever the
    // appearance.
    label->setOverrideUserInterfaceStyle(UserInterfaceStyle::dark);
    EXPECT_EQ(label->textColor(), Color::white());
    label->setTextColor(Color::gray());
    EXPECT_EQ(label->textColor(), Color::gray());
}

TEST_F(AuditTest, SegmentTitlesAreReadOnTheTrackAndPlateOfTheirAppearance) {
    for (auto style : {UserInterfaceStyle::light, UserInterfaceStyle::dark}) {
        SCOPED_TRACE(style == UserInterfaceStyle::dark ? "dark" : "light");
        std::shared_ptr<SegmentedControl> segments;
        const auto findings = audit([&](View& root) {
            root.setOverrideUserInterfaceStyle(style);
            // In the light round the root keeps the fixture's white, so each appearance is read on
            // a background that suits it.
            if (style == UserInterfaceStyle::dark) root.setBackgroundColor(Color{28 / 255.0, 28 / 255.0, 30 / 255.0});
            segments = std::make_shared<SegmentedControl>(std::vector<std::string>{"Week", "Month", "Year"});
            segments->setFrame({16, 162, 361, 32});
            segments->setAccessibilityIdentifier("range");
            segments->setSelectedSegmentIndex(2);
            root.addSubview(segments);
        });
        EXPECT_TRUE(findings.empty()) << (findings.empty() ? "" : findings.front().description());
        // The plate under the selected title is the system's: grey in dark
        // mode, white in light.
        EXPECT_EQ(segments->selectedPlateColor(),
                  style == UserInterfaceStyle::dark ? Color(99 / 255.0, 99 / 255.0, 102 / 255.0) : Color::white());
        // Three segments share 361 points, about 120 each, so the selected third one begins near
        // 241. In the control's own coordinates x = 300 is on its plate, and x = 60 is in the
        // first segment.
        EXPECT_TRUE(segments->selectedPlateRect().contains({300, 16}));
        EXPECT_FALSE(segments->selectedPlateRect().contains({60, 16}));
    }
}

// Two rows "<prefix>0" and "<prefix>1", the first `labelled` of them with a text.
class FixtureTable : public TableViewDataSource {
public:
    // `labelled` counts rows from the top. The default of 1 leaves the second row empty, which is
    // the one a test expects to be reported.
    explicit FixtureTable(std::string prefix = "row", long labelled = 1)
        : prefix_(std::move(prefix)), labelled_(labelled) {}
    long numberOfRows(TableView&, long) override { return 2; }
    std::shared_ptr<TableViewCell> cellForRow(TableView& table, IndexPath path) override {
        auto cell = std::make_shared<TableViewCell>();
        // The text goes into the cell's content view, while the identifier below is set on the
        // cell, so a finding about an empty row can be told by its row number.
        if (path.row < labelled_) cell->contentView().addSubview(auditLabel({16, 10, 200, 24}, path.row == 0 ? "Work" : "Home"));
        cell->setAccessibilityIdentifier(prefix_ + std::to_string(path.row));
        return cell;
    }

private:
    std::string prefix_;
    long labelled_;
};

TEST_F(AuditTest, ButtonsImagesAndCellsWithNothingToShowAreUnlabelled) {
    auto source = std::make_shared<FixtureTable>();
    // Both rows of this table have a text, so a finding about its cut-off second row could only
    // come from the text being out of view.
    auto cutSource = std::make_shared<FixtureTable>("cut", 2);
    const auto findings = audit([&](View& root) {
        auto blank = std::make_shared<Button>(Rect{16, 100, 44, 44});
        blank->setAccessibilityIdentifier("close");
        root.addSubview(blank);
        auto named = std::make_shared<Button>(Rect{80, 100, 44, 44});
        // The button shows neither title nor image; the accessibility label is enough to keep it
        // out of the findings.
        named->setAccessibilityLabel("Share");
        root.addSubview(named);
        auto empty = std::make_shared<ImageView>(Rect{16, 160, 24, 24});
        empty->setAccessibilityIdentifier("checkmark");
        root.addSubview(empty);
        auto table = std::make_shared<TableView>();
        table->setFrame({0, 300, 393, 200});
        table->setDataSource(source);
        root.addSubview(table);
        // A row at the table's end shows a sliver; its text, out of view,
        // scrolls into it.
        auto cut = std::make_shared<TableView>();
        cut->setFrame({0, 520, 393, 50});
        cut->setDataSource(cutSource);
        root.addSubview(cut);
    });
    // The two views without content and the one empty row are reported. The table with the cut-off
    // row adds nothing.
    EXPECT_THAT(kinds(findings), ::testing::ElementsAre("unlabelled #close", "unlabelled #checkmark", "unlabelled #row1"));
}

TEST_F(AuditTest, ImagesTheBundleLacksOrThatHaveNoPixels) {
    // Registered but without pixels, so the name is found and there is still nothing to draw. The
    // image of the first view is never registered. Both cases share one kind of finding and differ
    // in the detail.
    Image::registerNamed("Icon.Grey", Image("Icon.Grey", {24, 24}));
    const auto findings = audit([](View& root) {
        auto missing = std::make_shared<ImageView>(Image("Icon.CircleCheckmark", {24, 24}));
        missing->setFrame({16, 100, 24, 24});
        missing->setAccessibilityIdentifier("check");
        root.addSubview(missing);
        auto grey = std::make_shared<ImageView>(*Image::named("Icon.Grey"));
        grey->setFrame({16, 140, 24, 24});
        grey->setAccessibilityIdentifier("grey");
        root.addSubview(grey);
        auto play = std::make_shared<Button>(Rect{16, 200, 44, 44});
        // A button's image is checked like that of an image view, and the finding names the
        // button.
        play->setImage(Image("play", {30, 30}));
        play->setAccessibilityIdentifier("play");
        root.addSubview(play);
    });
    ASSERT_THAT(kinds(findings), ::testing::ElementsAre("missing-image #check", "missing-image #grey", "missing-image #play"));
    EXPECT_THAT(findings[0].detail, HasSubstr("the bundle has no image \"Icon.CircleCheckmark\""));
    EXPECT_THAT(findings[1].detail, HasSubstr("no pixels"));
}

TEST_F(AuditTest, KeysOfTheStringsTableShownInsteadOfTheirTexts) {
    const auto bundle = world.containerRoot() / "Audit.app";
    std::filesystem::create_directories(bundle / "en.lproj");
    // The table needs both sorts of entry: two whose text differs from the key, and "Done", where
    // showing the key and showing the text look the same.
    std::ofstream(bundle / "en.lproj" / "Localizable.strings")
        << "\"label.save_recording\" = \"Save recording\";\n\"hello\" = \"Hello\";\n\"Done\" = \"Done\";\n";
    platform::Bundle::setMainBundlePath(bundle);
    const auto findings = audit([](View& root) {
        root.addSubview(auditLabel({16, 100, 300, 21}, "label.save_recording", "key"));
        // An ordinary word that would pass for a text. It is recognised because the table has it
        // as a key with a different value.
        root.addSubview(auditLabel({16, 130, 300, 21}, "hello", "plainKey"));
        // This one and the next are not in the table; their form alone, lower-case words joined by
        // dots or underscores, gives them away. The file name and the host further down come close
        // to that form and must not be taken for keys.
        root.addSubview(auditLabel({16, 160, 300, 21}, "text.share_public_url", "lookalike"));
        root.addSubview(auditLabel({16, 190, 300, 21}, "label_save_recording_msg", "underscored"));
        // Texts that are no keys: a value equal to its key, a file, a host.
        root.addSubview(auditLabel({16, 220, 300, 21}, "Done"));
        root.addSubview(auditLabel({16, 250, 300, 21}, "memo_2026.m4a"));
        root.addSubview(auditLabel({16, 280, 300, 21}, "quorvo.app"));
    });
    ASSERT_THAT(kinds(findings), ::testing::ElementsAre("raw-key #key", "raw-key #plainKey", "raw-key #lookalike",
                                                        "raw-key #underscored"));
    // The detail quotes the text that the table holds for the key.
    EXPECT_THAT(findings[0].detail, HasSubstr("\"Save recording\""));
}

TEST_F(AuditTest, SiblingsOverlapUnlessOneCoversTheOtherWhole) {
    const auto findings = audit([](View& root) {
        root.addSubview(auditLabel({16, 100, 200, 21}, "Access number", "first"));
        // The frames share the strip from y = 110 to 121 and neither contains the other. The
        // finding goes to the label added later and names the earlier one.
        root.addSubview(auditLabel({16, 110, 200, 21}, "+1 888 555 0142", "second"));
        // Badge inside an icon's frame: meant.
        auto icon = std::make_shared<ImageView>(pixelImage("Avatar", Color::white(0.5, 1)));
        icon->setFrame({16, 200, 40, 40});
        root.addSubview(icon);
        auto badge = std::make_shared<ImageView>(pixelImage("Badge", Color{1, 0, 0}));
        // Ends at x = 56, exactly where the icon ends, and so lies wholly inside the icon's frame.
        badge->setFrame({40, 200, 16, 16});
        root.addSubview(badge);
        // Two labels in frames that overlap, with texts that do not.
        root.addSubview(auditLabel({16, 300, 300, 21}, "Left"));
        root.addSubview(auditLabel({100, 300, 200, 21}, "Right"));
        // A picture with a clear band along its foot (the lower quarter):
        // a caption over the band overlaps nothing drawn, one higher up does.
        Bitmap banded{4, 4, {}};
        // Rows run from the top, four pixels each, so the first 12 pixels are opaque and the last
        // row is clear. Drawn 200 points high, the picture is clear over its lowest 50.
        for (int i = 0; i < 16; ++i) banded.rgba.insert(banded.rgba.end(), {90, 90, 90, std::uint8_t(i < 12 ? 255 : 0)});
        Image::registerNamed("Banded", Image::fromBitmap(std::move(banded)));
        for (const double top : {400.0, 600.0}) {
            auto picture = std::make_shared<ImageView>(*Image::named("Banded"));
            picture->setFrame({100, top, 200, 200});
            root.addSubview(picture);
        }
        // The picture at 400 is clear from 550 down, so a caption at 560 to 581 meets nothing
        // drawn. The one at 600 is clear from 750, and the caption at 740 begins 10 points above
        // that. Both start left of the picture, so neither is covered whole.
        root.addSubview(auditLabel({40, 560, 300, 21}, "On the clear band", "clear"));
        root.addSubview(auditLabel({40, 740, 300, 21}, "On the picture", "drawn"));
    });
    ASSERT_THAT(kinds(findings), ::testing::ElementsAre("overlap #second", "overlap #drawn"));
    EXPECT_THAT(findings[0].detail, HasSubstr("overlaps Label #first \"Access number\""));
}

// Texts of siblings side by side on one line with less than a space between
// them read as one word, each in a view of its own with its texts' width;
// with a gap between them they do not.
TEST_F(AuditTest, TextsSideBySideThatTouchReadAsOne) {
    for (const double gap : {0.0, 12.0}) {
        SCOPED_TRACE(gap);
        const auto findings = audit([&](View& root) {
            auto footer = std::make_shared<View>(Rect{0, 600, 393, 44});
            double x = 16;
            for (const char* word : {"Like", "Follow", "Rate"}) {
                // Measured in the same font as the label draws with, so the view ends exactly
                // where its text ends and the gap below is the true distance between two words.
                const double width = TextMetrics::measure(word, Font::systemFont(17)).width;
                // Each word sits in a view of its own, so the labels are not siblings. The audit
                // has to compare the texts across the neighbouring views.
                auto button = std::make_shared<View>(Rect{x, 0, width, 44});
                button->addSubview(auditLabel({0, 12, width, 21}, word, word));
                button->setAccessibilityIdentifier(std::string("button.") + word);
                footer->addSubview(button);
                x += width + gap;
            }
            root.addSubview(footer);
            // Dots laid right after their text are joined to it.
            const double loading = TextMetrics::measure("Loading", Font::systemFont(17)).width;
            auto line = std::make_shared<View>(Rect{16, 700, 300, 21});
            // The width is the measured one, so the dots start right where the word ends, with no
            // gap in either round. They still bring no finding.
            line->addSubview(auditLabel({0, 0, loading, 21}, "Loading", "loading"));
            line->addSubview(auditLabel({loading, 0, 30, 21}, "...", "dots"));
            root.addSubview(line);
        });
        // The later of two touching texts is the one reported, so "Like", with nothing to its
        // left, is absent.
        const std::vector<std::string> expected =
            gap > 0 ? std::vector<std::string>{} : std::vector<std::string>{"overlap #Follow", "overlap #Rate"};
        EXPECT_EQ(kinds(findings), expected);
        if (!findings.empty()) {
            EXPECT_THAT(findings[0].detail, HasSubstr("touches the text of Label #Like \"Like\""));
        }
    }
}

TEST_F(AuditTest, LongRightToLeftEmojiAndMultiLineTexts) {
    std::string long5000;
    for (int i = 0; i < 1000; ++i) long5000 += "word ";
    ASSERT_EQ(long5000.size(), 5000u);
    std::vector<AuditFinding> findings;
    findings = audit([&](View& root) {
        // Sized by its content in a scroll view: nothing cut, nothing outside.
        auto scroll = std::make_shared<ScrollView>(Rect{0, 100, 393, 600});
        auto all = auditLabel({16, 0, 361, 0}, long5000, "long");
        all->setNumberOfLines(0);
        // The frame takes its height from the text at this width, so the label is exactly as high
        // as its lines need. The line limit has to be lifted first, or a single line would be
        // measured.
        all->setFrame({16, 0, 361, all->sizeThatFits({361, 0}).height});
        scroll->addSubview(all);
        // All of it in one label: long, right-to-left, emoji and a line feed.
        auto mixed = auditLabel({16, all->frame().maxY(), 361, 0},
                                "مرحبا 📞 " + long5000.substr(0, 2000) + "\nبالعالم 👍🏽 " + long5000.substr(2000), "mixed");
        mixed->setNumberOfLines(0);
        mixed->setFrame({16, all->frame().maxY(), 361, mixed->sizeThatFits({361, 0}).height});
        scroll->addSubview(mixed);
        // The content must reach down to the foot of the second label. Whatever lay beyond it
        // could not be scrolled into view.
        scroll->setContentSize({393, mixed->frame().maxY()});
        root.addSubview(scroll);
        // The first entry spells out `std::tuple` because it fixes the element type; the braced
        // entries after it are converted to that type.
        for (auto [text, id, y] : {std::tuple{"مرحبا بالعالم", "rtl", 720.0}, {"Call 📞 ended 👍", "emoji", 750.0},
                                   {"First line\nsecond line", "lines", 780.0}}) {
            auto label = auditLabel({16, y, 0, 0}, text, id);
            label->setNumberOfLines(0);
            // The label starts without a size and grows to fit its text, with as many lines as the
            // text has.
            label->sizeToFit();
            root.addSubview(label);
        }
    });
    EXPECT_TRUE(findings.empty()) << (findings.empty() ? "" : findings.front().description());

    // The same texts squeezed into one short line are cut, and the finding
    // shows them on one line, shortened.
    findings = audit([&](View& root) {
        root.addSubview(auditLabel({16, 100, 200, 21}, long5000, "long"));
        root.addSubview(auditLabel({16, 130, 40, 21}, "مرحبا بالعالم", "rtl"));
        // The line limit is left at its default here, so the part after the line feed has no
        // place, although the first line would fit.
        root.addSubview(auditLabel({16, 160, 200, 21}, "First line\nsecond line", "lines"));
    });
    ASSERT_THAT(kinds(findings), ::testing::ElementsAre("clipped #long", "clipped #rtl", "clipped #lines"));
    EXPECT_THAT(findings[0].description(), HasSubstr("\"word word word word word word word word word word word word ...\""));
    // The text in the finding has a backslash and an n where the label has its line feed, which
    // keeps each description on one line.
    EXPECT_THAT(findings[2].description(), HasSubstr("\"First line\\nsecond line\""));
}

TEST_F(AuditTest, TheLargestTextSizeGrowsPreferredFontsAndCutsFixedLabels) {
    // An unknown category is refused and leaves the current one, "large", in force, as the next
    // two checks show.
    EXPECT_FALSE(Screen::setPreferredContentSizeCategory("huge"));
    EXPECT_EQ(Screen::preferredContentSizeCategory(), "large");
    EXPECT_EQ(Font::preferredFont(TextStyle::body).pointSize(), 17);
    ASSERT_TRUE(Screen::setPreferredContentSizeCategory("accessibilityExtraExtraExtraLarge"));
    EXPECT_EQ(Font::preferredFont(TextStyle::body).pointSize(), 53);
    EXPECT_EQ(Font::preferredFont(TextStyle::headline), Font::systemFont(53, FontWeight::semibold));
    EXPECT_EQ(Font::preferredFont(TextStyle::caption2).pointSize(), 40);

    const auto findings = audit([](View& root) {
        // Wrapping and sized by its text: it grows with the text size.
        auto grows = auditLabel({16, 100, 361, 0}, "Allow notifications to hear about new recordings", "grows");
        grows->setFont(Font::preferredFont(TextStyle::body));
        grows->setNumberOfLines(0);
        // Font and line limit are set before the height is asked for. Measured earlier, the frame
        // would fit the smaller text and cut the large one.
        grows->setFrame({16, 100, 361, grows->sizeThatFits({361, 0}).height});
        root.addSubview(grows);
        // One line of a fixed height: cut at this size.
        auto fixed = auditLabel({16, 600, 361, 21}, "Allow notifications", "fixed");
        // The preferred font grows with the category while the frame stays 21 points high, so the
        // line no longer fits. At the fixed width and height nothing in the layout can make up for
        // it.
        fixed->setFont(Font::preferredFont(TextStyle::callout));
        root.addSubview(fixed);
    });
    ASSERT_THAT(kinds(findings), ::testing::ElementsAre("clipped #fixed"));
}

}  // namespace
}  // namespace uitest
