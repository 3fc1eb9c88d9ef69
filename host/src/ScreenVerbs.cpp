// The screen: what is on it, and what a person does on it (touches, typing,
// alerts, the share sheet, web pages).
#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>

#include "Console.hpp"
#include "DriverVerbs.hpp"
#include "ScreenAuditLog.hpp"
#include "QuorvoManagers/PhoneAuthManager.hpp"
#include "platform/foundation/URL.hpp"
#include "platform/screenshot/Screenshot.hpp"
#include "platform/uikit/ActivityViewController.hpp"
#include "platform/uikit/AlertController.hpp"
#include "platform/uikit/NavigationController.hpp"
#include "platform/uikit/TabBarController.hpp"
#include "platform/uikit/Screen.hpp"
#include "platform/uikit/ScrollView.hpp"
#include "platform/uikit/SearchBar.hpp"
#include "platform/uikit/TextField.hpp"
#include "platform/uikit/TextView.hpp"
#include "platform/uikit/View.hpp"
#include "platform/uikit/Window.hpp"
#include "platform/webkit/WebView.hpp"

namespace quorvo::host {
namespace {

using platform::ui::test::DriverError;

// press checks this bound before it narrows the count to int, so the cast cannot change the
// number.
constexpr long maxFingers = 10;

// --- Reading the screen ----------------------------------------------------

// " (in front: ClassName)", the screen a failure met, for its message.
std::string frontScreenName(Console& c) {
    // Starts at the driver's top controller and steps into navigation and tab bar controllers
    // until neither applies. With a tab bar whose selected tab is a navigation controller, the
    // name is that of the controller on top of the navigation. An empty container is named itself.
    auto* top = verbs::topViewController(c.ui);
    // The screen a container shows, not the container.
    for (bool inner = true; top && inner;) {
        // Cleared on every round and set only when a step inward was made, so the loop ends at the
        // first controller that is not a filled container.
        inner = false;
        if (auto* navigation = dynamic_cast<platform::ui::NavigationController*>(top); navigation && navigation->topViewController()) {
            top = navigation->topViewController();
            inner = true;
        } else if (auto* tabs = dynamic_cast<platform::ui::TabBarController*>(top); tabs && tabs->selectedViewController()) {
            top = tabs->selectedViewController();
            inner = true;
        }
    }
    return top ? fmt::format(" (in front: {})", top->className()) : std::string(" (no screen is shown)");
}

Outcome screen(Console& c, Arguments& args) {
    if (!args.atEnd()) return Outcome::invalid;
    c.out << c.screenText() << std::flush;
    return Outcome::done;
}

Outcome screenshot(Console& c, Arguments& args) {
    auto file = args.text();
    if (!file || file->empty()) return Outcome::invalid;
    std::string extension = std::filesystem::path(*file).extension().string();
    // Only the copy used for the comparison is lowered: "Shot.PNG" passes and is written under
    // that name. The parameter is unsigned char because tolower is undefined for negative char
    // values.
    std::ranges::transform(extension, extension.begin(), [](unsigned char ch) { return char(std::tolower(ch)); });
    if (extension != ".png") {
        args.error = fmt::format("{} does not end in .png", *file);
        return Outcome::invalid;
    }
    // Only ScreenshotError becomes a failed outcome here; any other exception goes on to the
    // caller.
    try {
        platform::screenshot::writeScreenPng(*file);
    } catch (const platform::screenshot::ScreenshotError& e) {
        args.error = fmt::format("screenshot: {}", e.what());
        return Outcome::failed;
    }
    const auto size = platform::ui::Screen::bounds().size;
    c.out << fmt::format("screenshot: {} ({} x {})", *file, platform::ui::formatNumber(size.width),
                         platform::ui::formatNumber(size.height))
          << std::endl;
    return Outcome::done;
}

// The design list `audit design` named, else this checkout's lists.
bool projectDesign(Console& c, Arguments& args) {
    // The first design loaded stays for the console's life or until `audit design` replaces it, so
    // a later edit to the lists is not picked up.
    if (c.auditDesign) return true;
    // A failed read leaves c.auditDesign unset, so the next audit tries the files again.
    auto design = AuditDesign::read(AuditDesign::listsIn(AuditDesign::projectFolder()));
    if (!design) {
        args.error = "audit: " + design.error();
        return false;
    }
    c.auditDesign = std::make_shared<AuditDesign>(std::move(*design));
    return true;
}

// Three forms: `audit design FILE...` only loads lists, `audit screens` turns on the running log,
// and no word at all audits the screen now. Only the last one fails because of findings.
Outcome audit(Console& c, Arguments& args) {
    if (auto mode = args.word()) {
        if (*mode == "design") {
            std::vector<std::filesystem::path> files;
            while (auto file = args.word()) files.emplace_back(*file);
            if (files.empty()) return Outcome::invalid;
            auto design = AuditDesign::read(files);
            if (!design) {
                args.error = "audit: " + design.error();
                return Outcome::failed;
            }
            // The new lists replace the earlier design and are not added to it. This happens only
            // once all files have been read, so a bad file leaves the earlier design in use.
            c.auditDesign = std::make_shared<AuditDesign>(std::move(*design));
            return Outcome::done;
        }
        if (*mode != "screens" || !args.atEnd()) return Outcome::invalid;
        if (!projectDesign(c, args)) return Outcome::failed;
        // The log is made once, so repeating the command keeps what has been reported. It holds
        // the design it was made with, so `audit design` has to come before the first `audit
        // screens` to apply to it.
        if (!c.screenAudits) c.screenAudits = std::make_shared<ScreenAuditLog>(c.auditDesign, c.out);
        return Outcome::done;
    }
    if (!projectDesign(c, args)) return Outcome::failed;
    auto look = auditAgainstDesign(c.ui, c.auditDesign.get());
    // Printed before the outcome is decided, so a passing audit also says how much the design list
    // covered.
    if (!look.setAsideLine.empty()) c.out << look.setAsideLine << "\n" << std::flush;
    if (look.faults.empty()) return Outcome::done;
    args.error = std::move(look.failure);
    return Outcome::failed;
}

// The identifiers a script names views by, on the screen in front: each
// with its kind and what it shows; an identifier that rows repeat once,
// with how many views carry it.
Outcome ids(Console& c, Arguments& args) {
    if (!args.atEnd()) return Outcome::invalid;
    // Work still pending could add or remove views, so the screen is brought to idle before its
    // identifiers are collected.
    verbs::runUntilIdle(c.ui);
    // found keeps the order in which the identifiers are met, which the map would lose by sorting;
    // the map only counts.
    std::vector<std::pair<std::string, std::string>> found;  // identifier, first view's line
    std::map<std::string, int> repeats;
    verbs::visitFrontScreen([&](platform::ui::View& view) {
        const auto& id = view.accessibilityIdentifier();
        if (id.empty()) return;
        // The old count is compared, so only the first view with an identifier adds a line while
        // later ones raise the number.
        if (repeats[id]++ == 0) found.emplace_back(id, view.dumpLine());
    });
    c.out << fmt::format("ids: {} identifiers on the screen in front{} (tap ID, expect ID, type ID TEXT; a view "
                         "without one is named by its text):\n",
                         found.size(), frontScreenName(c));
    for (const auto& [id, line] : found) {
        const int n = repeats[id];
        // An identifier carried by 3 views called cell ends in "(3 views: cell#1 to cell#3)"; one
        // carried by a single view gets no suffix.
        c.out << fmt::format("  {:<40} {}{}\n", id, line, n > 1 ? fmt::format("  ({} views: {}#1 to {}#{})", n, id, id, n) : "");
    }
    c.out << std::flush;
    return Outcome::done;
}

Outcome screens(Console& c, Arguments& args) {
    if (!args.atEnd()) return Outcome::invalid;
    // Screens are noted once more before printing, so that what is visible now is in the list.
    c.noteScreens();
    for (const auto& s : c.screensSeen) c.out << "screen seen: " << s << "\n";
    c.out << std::flush;
    return Outcome::done;
}

Outcome expect(Console& c, Arguments& args) {
    auto id = args.word();
    if (!id) return Outcome::invalid;
    auto expected = args.text();
    // An error left by reading TEXT is tested before going on. Without this, a TEXT that could not
    // be read would pass for none given, and only the presence of the view would be checked.
    if (!args.error.empty()) return Outcome::invalid;
    if (!verbs::exists(c.ui, *id)) {
        args.error = fmt::format("expect: {} is not on screen.{}", *id, c.around(*id));
        return Outcome::failed;
    }
    if (expected) {
        const auto actual = verbs::text(c.ui, *id);
        // The whole text has to match, including case; a part of it is not enough. The failure
        // shows the view itself and then what is around the expected text, in case another view
        // holds it.
        if (actual != *expected) {
            args.error = fmt::format("expect: {} reads \"{}\", not \"{}\": {}{}", *id, actual, *expected,
                                     verbs::element(c.ui, *id).dumpLine(), c.around(*expected));
            return Outcome::failed;
        }
    }
    return Outcome::done;
}

Outcome count(Console& c, Arguments& args) {
    auto id = args.word();
    // Each word is read only when the one before it was there, so testing the last one covers them
    // all. Other verbs here read their arguments the same way.
    auto expected = id ? args.word() : std::nullopt;
    if (!expected || !args.atEnd()) return Outcome::invalid;
    const auto wanted = parseIndex(*expected);
    if (!wanted) {
        args.error = "N is a number from 0";
        return Outcome::invalid;
    }
    verbs::runUntilIdle(c.ui);
    const auto held = verbs::rowCount(c.ui, *id);
    // This tests whether there is a count, not whether it is 0: an empty table passes `count ID
    // 0`, while a view of another kind fails here.
    if (!held) {
        args.error = fmt::format("count: {} is not a table or a collection: {}", *id,
                                 verbs::element(c.ui, *id).dumpLine());
        return Outcome::failed;
    }
    if (*held != *wanted) {
        args.error = fmt::format("count: {} holds {} rows, not {}", *id, *held, *wanted);
        return Outcome::failed;
    }
    return Outcome::done;
}

// --- Touches -----------------------------------------------------------------

std::optional<unsigned> parseDirection(std::string_view text) {
    namespace D = platform::ui::SwipeDirection;
    // The words are matched exactly, so "Up" is refused. An optional is returned so that an
    // unknown word is not mistaken for one of the direction values.
    if (text == "up") return D::up;
    if (text == "down") return D::down;
    if (text == "left") return D::left;
    if (text == "right") return D::right;
    return std::nullopt;
}

// A failed look at the screen for `query`: the driver's reason, then the
// views around what was asked for rather than the whole tree.
Outcome notFound(Console& c, Arguments& args, std::string_view query, const DriverError& e) {
    // The view points into the exception's own text, so it is good only while e lives, which
    // covers this function.
    const std::string_view message = e.what();
    args.error = fmt::format("{}: {}", args.verb, withoutScreen(message));
    // The surroundings are added only when the driver's message carried a dump of the screen; they
    // take the place of the dump that withoutScreen leaves out.
    if (message.find("Screen:\n") != std::string_view::npos) args.error += c.around(query);
    return Outcome::failed;
}

// A view in a scroll view is scrolled into view first (DriverVerbs.hpp).
Outcome tap(Console& c, Arguments& args) {
    std::string id;
    if (!args.words(id)) return Outcome::invalid;
    try {
        // A DriverError becomes a failed outcome here, with the views around the name. Verbs
        // without such a catch, longPress among them, let it pass to their caller.
        verbs::tap(c.ui, id);
    } catch (const DriverError& e) {
        return notFound(c, args, id, e);
    }
    return Outcome::done;
}

Outcome longPress(Console& c, Arguments& args) {
    auto id = args.word();
    if (!id) return Outcome::invalid;
    Clock::duration held = std::chrono::seconds(1);
    if (auto w = args.word()) {
        // parseSeconds is given args.error to explain a bad number. The time is checked in full
        // before the view is touched, so a bad command has no effect on the screen.
        auto parsed = parseSeconds(*w, args.error);
        if (!parsed || !args.atEnd()) return Outcome::invalid;
        held = *parsed;
    }
    verbs::longPress(c.ui, *id, held);
    return Outcome::done;
}

// Several fingers held together, as a UI test's multi-finger press: on a
// view (side by side around its centre) or, with `window`, around the
// middle of the key window, whatever is on top there.
Outcome press(Console& c, Arguments& args) {
    const auto count = args.word();
    const auto target = count ? args.word() : std::nullopt;
    if (!target) return Outcome::invalid;
    const auto fingers = parseIndex(*count);
    // The range is checked on the parsed value: 0 and 11 are refused, 1 and 10 accepted. The
    // message repeats the word as it was typed.
    if (!fingers || *fingers < 1 || *fingers > maxFingers) {
        args.error = fmt::format("{} is not a number of fingers (1 to {})", *count, maxFingers);
        return Outcome::invalid;
    }
    Clock::duration held = std::chrono::seconds(1);
    if (auto w = args.word()) {
        auto parsed = parseSeconds(*w, args.error);
        if (!parsed || !args.atEnd()) return Outcome::invalid;
        held = *parsed;
    }
    // "window" is taken as the key window before any view is looked up, so a view with that
    // identifier cannot be reached through this verb.
    if (*target != "window") {
        verbs::longPress(c.ui, *target, held, static_cast<int>(*fingers));
        return Outcome::done;
    }
    const auto* window = platform::ui::Window::keyWindow();
    if (!window) {
        args.error = "press: no window is key";
        return Outcome::failed;
    }
    // The press is centred on the window's frame: one of 390 by 844 at the origin is pressed
    // around (195, 422).
    const auto frame = window->frame();
    verbs::longPressAt(c.ui, {frame.midX(), frame.midY()}, held, static_cast<int>(*fingers));
    return Outcome::done;
}

Outcome swipe(Console& c, Arguments& args) {
    std::string id, to;
    if (!args.words(id, to)) return Outcome::invalid;
    // The direction is settled before the driver is called, so a misspelt one leaves the screen as
    // it was.
    auto direction = parseDirection(to);
    if (!direction) {
        args.error = fmt::format("no direction {} (up, down, left or right)", to);
        return Outcome::invalid;
    }
    verbs::swipe(c.ui, id, *direction);
    return Outcome::done;
}

Outcome scroll(Console& c, Arguments& args) {
    auto id = args.word();
    auto to = id ? args.word() : std::nullopt;
    if (!to || !args.atEnd()) return Outcome::invalid;
    // TO: top, bottom, Y or X,Y (X stays when not given).
    std::optional<double> x, y;
    // "200" sets only y, and "10,200" sets x to 10 and y to 200. When the part before the comma is
    // not a number, the part after it is not read, so y stays empty.
    if (*to != "top" && *to != "bottom") {
        const std::string_view target = *to;
        const auto comma = target.find(',');
        if (comma == std::string_view::npos) {
            y = finiteNumber(target);
        } else if ((x = finiteNumber(target.substr(0, comma)))) {
            y = finiteNumber(target.substr(comma + 1));
        }
        // Testing y alone is enough, since a bad x leaves y empty as well.
        if (!y) {
            args.error = fmt::format("no offset {} (top, bottom, Y or X,Y)", *to);
            return Outcome::invalid;
        }
    }
    platform::ui::ScrollView* scrollView = nullptr;
    // The search begins at the named view itself and climbs through its ancestors, so with nested
    // scroll views the innermost one gives the measures.
    for (auto* v = &verbs::element(c.ui, *id); v && !scrollView; v = v->superview()) {
        scrollView = dynamic_cast<platform::ui::ScrollView*>(v);
    }
    if (!scrollView) {
        args.error = fmt::format("scroll: {} is not in a scroll view", *id);
        return Outcome::failed;
    }
    const auto inset = scrollView->adjustedContentInset();
    platform::ui::Point offset = scrollView->contentOffset();
    if (*to == "top") {
        // The top lies above offset 0 by the inset: with a top inset of 90 the offset is -90,
        // which shows the content just below whatever covers the edge.
        offset.y = -inset.top;
    } else if (*to == "bottom") {
        // Content 2000 high with a bottom inset of 34 in a view 800 high ends at 1234. Content 300
        // high would give -466, and the maximum with -90 (for a top inset of 90) keeps it at the
        // top instead.
        offset.y = std::max(-inset.top, scrollView->contentSize().height + inset.bottom -
                                            scrollView->bounds().size.height);
    } else {
        // A missing X keeps the present horizontal offset. An offset given in numbers is passed on
        // as typed, without the bounds used for top and bottom.
        offset = {x.value_or(offset.x), *y};
    }
    verbs::scroll(c.ui, *id, offset);
    return Outcome::done;
}

Outcome drag(Console& c, Arguments& args) {
    auto id = args.word();
    auto dx = id ? args.word() : std::nullopt;
    auto dy = dx ? args.word() : std::nullopt;
    if (!dy || !args.atEnd()) return Outcome::invalid;
    // Both numbers are parsed before either is judged, so a single message covers a mistake in DX
    // or DY and no half-read drag starts.
    const auto x = finiteNumber(*dx), y = finiteNumber(*dy);
    if (!x || !y) {
        args.error = "DX and DY are numbers of points";
        return Outcome::invalid;
    }
    verbs::drag(c.ui, *id, *x, *y);
    return Outcome::done;
}

Outcome back(Console& c, Arguments& args) {
    if (!args.atEnd()) return Outcome::invalid;
    // The button is looked for by the identifier "BackButton" first, so that its absence is
    // reported with the screen in front and the views around "Back", and not as a driver error.
    if (!verbs::exists(c.ui, "BackButton")) {
        args.error = fmt::format("back: no back button on screen{}.{}", frontScreenName(c), c.around("Back"));
        return Outcome::failed;
    }
    verbs::tap(c.ui, "BackButton");
    return Outcome::done;
}

// --- Rows of tables ------------------------------------------------------------

// `tapRow ID SECTION ROW`, or `tapRow ID TEXT`: the row that shows TEXT,
// looked for through the whole table.
Outcome tapRow(Console& c, Arguments& args) {
    auto id = args.word();
    auto first = id ? args.word() : std::nullopt;
    if (!first) return Outcome::invalid;
    // The number of words decides the form. `tapRow list 3` ends after the second word, so it
    // looks for a row that shows "3"; `tapRow list 0 3` taps row 3 of section 0.
    if (args.atEnd()) {
        try {
            // The text is first turned into a section and a row, and the tap then goes by place as
            // in the other form. A failure in either step is reported with the views around the
            // text.
            const auto path = verbs::rowShowing(c.ui, *id, *first);
            verbs::tapRow(c.ui, *id, path.section, path.row);
        } catch (const DriverError& e) {
            return notFound(c, args, *first, e);
        }
        return Outcome::done;
    }
    std::string second;
    if (!args.words(second)) return Outcome::invalid;
    // In this form both have to be numbers. Text in several words without quotes therefore ends in
    // the message below and is not searched for.
    auto section = parseIndex(*first), row = parseIndex(second);
    if (!section || !row) {
        args.error = "SECTION and ROW are numbers from 0";
        return Outcome::invalid;
    }
    verbs::tapRow(c.ui, *id, static_cast<int>(*section), static_cast<int>(*row));
    return Outcome::done;
}

Outcome tapInRow(Console& c, Arguments& args) {
    auto table = args.word();
    auto sectionWord = table ? args.word() : std::nullopt;
    auto rowWord = sectionWord ? args.word() : std::nullopt;
    auto view = rowWord ? args.word() : std::nullopt;
    if (!view) return Outcome::invalid;
    auto section = parseIndex(*sectionWord), row = parseIndex(*rowWord);
    if (!section || !row) {
        args.error = "SECTION and ROW are numbers from 0";
        return Outcome::invalid;
    }
    // A fifth word turns the tap into a long press. It is parsed before anything is touched, and a
    // word after it makes the command invalid.
    if (auto held = args.word()) {
        auto parsed = parseSeconds(*held, args.error);
        if (!parsed || !args.atEnd()) return Outcome::invalid;
        verbs::longPressInRow(c.ui, *table, static_cast<int>(*section), static_cast<int>(*row), *view, *parsed);
    } else {
        verbs::tapInRow(c.ui, *table, static_cast<int>(*section), static_cast<int>(*row), *view);
    }
    return Outcome::done;
}

Outcome swipeAction(Console& c, Arguments& args) {
    auto table = args.word();
    auto sectionText = table ? args.word() : std::nullopt;
    auto rowWord = sectionText ? args.word() : std::nullopt;
    auto title = rowWord ? args.text() : std::nullopt;
    // An empty title is refused here, before the row is swiped open.
    if (!title || title->empty()) return Outcome::invalid;
    auto section = parseIndex(*sectionText), row = parseIndex(*rowWord);
    if (!section || !row) {
        args.error = "SECTION and ROW are numbers from 0";
        return Outcome::invalid;
    }
    verbs::swipeAction(c.ui, *table, static_cast<int>(*section), static_cast<int>(*row), *title);
    return Outcome::done;
}

// --- Typing ----------------------------------------------------------------------

Outcome type(Console& c, Arguments& args) {
    auto id = args.word();
    auto text = id ? args.text() : std::nullopt;
    // An empty TEXT is allowed, unlike in keys: it focuses the field and adds nothing. clear makes
    // the same driver call for that purpose.
    if (!text) return Outcome::invalid;
    verbs::type(c.ui, *id, *text);
    return Outcome::done;
}

Outcome keys(Console& c, Arguments& args) {
    auto text = args.text();
    if (!text || text->empty()) return Outcome::invalid;
    if (*text == "sandbox-code") {
        // The hook is asked with a plus sign and the number the app has normalized. Before a
        // number has been entered this is just "+", and the message below shows it so.
        const auto phone = "+" + managers::PhoneAuthManager::shared()->normalizedPhoneNumber.value_or("");
        // The hook may be unset, which is treated like having no code for this number: the verb
        // fails and types nothing.
        auto sent = c.host.sentCode ? c.host.sentCode(phone) : std::nullopt;
        if (!sent) {
            args.error = fmt::format("keys: the built-in sandbox has no code for {}", phone);
            return Outcome::failed;
        }
        c.out << "keys: the sandbox sent " << *sent << " to " << phone << std::endl;
        text = *sent;
    }
    verbs::typeKeys(c.ui, *text);
    return Outcome::done;
}

// The text a text field, text view or search bar holds; nothing for another view.
std::optional<std::string> inputText(platform::ui::View& view) {
    // An optional tells a view that holds no input from an input that is empty; clear gives a
    // different message for each.
    if (auto* bar = dynamic_cast<platform::ui::SearchBar*>(&view)) return bar->text();
    if (auto* field = dynamic_cast<platform::ui::TextField*>(&view)) return field->text();
    if (auto* text = dynamic_cast<platform::ui::TextView*>(&view)) return text->text();
    return std::nullopt;
}

// Focuses the text input and deletes its text; fails unless there was text
// and none is left.
Outcome clear(Console& c, Arguments& args) {
    std::string id;
    if (!args.words(id)) return Outcome::invalid;
    auto& view = verbs::element(c.ui, id);
    // The kind of view is checked before typing, so a button or a label named by mistake is not
    // touched.
    if (!inputText(view)) {
        args.error = fmt::format("clear: {} is not a text field, text view or search bar: {}", id, view.dumpLine());
        return Outcome::failed;
    }
    verbs::type(c.ui, id, "");  // focuses the field (which may fill it in)
    // The view is looked up again after the focus and again after the deletion, because either can
    // change what the screen holds; the reference from above is not used past this point.
    const auto before = inputText(verbs::element(c.ui, id));
    // Clearing an empty field is a failure, so a script notices when the text it meant to remove
    // was never there.
    if (!before || before->empty()) {
        args.error = fmt::format("clear: {} is empty: nothing was cleared", id);
        return Outcome::failed;
    }
    // size() counts bytes, not characters. A UTF-8 text of "n" and "é" has 3 bytes and so asks for
    // 3 deletions, which is at least one for each character.
    verbs::deleteBackward(c.ui, id, static_cast<int>(before->size()));
    const auto after = inputText(verbs::element(c.ui, id));
    if (after && !after->empty()) {
        args.error = fmt::format("clear: {} still reads \"{}\"", id, *after);
        return Outcome::failed;
    }
    return Outcome::done;
}

// --- Alerts ------------------------------------------------------------------------

Outcome alertType(Console& c, Arguments& args) {
    auto w = args.word();
    auto text = w ? args.text() : std::nullopt;
    // The index is parsed even when TEXT is missing. The message about INDEX is set only when a
    // word was given that is not a number; a missing argument is plain bad usage.
    auto index = w ? parseIndex(*w) : std::nullopt;
    if (!text || !index) {
        if (w && !index) args.error = "INDEX is a number from 0";
        return Outcome::invalid;
    }
    verbs::alertType(c.ui, static_cast<std::size_t>(*index), *text);
    return Outcome::done;
}

// How long `alert` waits for an alert on its way.
constexpr auto kAlertWait = std::chrono::seconds(3);

// As a person waits for an alert that is coming (presented after a
// transition or a short delay, or still sliding in) before tapping it: the
// clock moves in steps until one is up, at most kAlertWait, and the command
// says how long it waited.
Outcome alert(Console& c, Arguments& args) {
    auto title = args.text();
    if (!title) return Outcome::invalid;
    verbs::runUntilIdle(c.ui);
    // An alert that is still being presented does not count yet, so the loop goes on until it has
    // finished coming in.
    auto up = [&] {
        auto* shown = c.ui.visibleAlert();
        return shown && !shown->isBeingPresented();
    };
    Clock::duration waited{};
    // An alert already up skips the loop, leaves waited at zero and prints no waiting line. The
    // time counted is that of the steps asked for through verbs::advance.
    while (!up() && waited < kAlertWait) {
        c.letTheWorldCatchUp();
        verbs::advance(c.ui, kWaitStep);
        waited += kWaitStep;
        // Screens are noted at each step, so one that comes and goes during the wait still reaches
        // the list that `screens` prints.
        c.noteScreens();
    }
    // This is a weaker test than up(): an alert still coming in when the time runs out is not
    // reported as missing but goes on to the tap.
    if (!c.ui.visibleAlert()) {
        args.error = fmt::format("alert: No alert on screen (waited {} for one).{}", secondsText(waited),
                                 c.around(*title));
        return Outcome::failed;
    }
    if (waited > Clock::duration::zero()) {
        c.out << fmt::format("alert: waited {} s for the alert\n", secondsWord(waited)) << std::flush;
    }
    verbs::alertAction(c.ui, *title);
    return Outcome::done;
}

// --- The share sheet ------------------------------------------------------------------

// The kind of a file's bytes when they are not a text (UTF-8 with no control
// characters but line ends and tabs): a sound or picture format by its
// signature, else "binary data". Nothing for a text.
std::optional<std::string> binaryKind(std::string_view bytes) {
    // The length is checked first, because substr throws when its start lies past the end; a file
    // shorter than the signature simply does not match.
    const auto startsWith = [&](std::string_view magic, std::size_t at = 0) {
        return bytes.size() >= at + magic.size() && bytes.substr(at, magic.size()) == magic;
    };
    // MP3 is known by an ID3 tag or by a frame header, whose first 11 bits are set: FF FB passes
    // since FB & E0 is E0. A JPEG also begins with FF, but D8 & E0 is C0, so it goes on to its own
    // test.
    if (startsWith("ID3") || (bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0xFF &&
                              (static_cast<unsigned char>(bytes[1]) & 0xE0) == 0xE0)) {
        return "MP3 audio (audio/mpeg)";
    }
    // The name stands at byte 4, after the four bytes that give the size of the first box.
    if (startsWith("ftyp", 4)) return "MPEG-4 audio or video (audio/mp4)";
    // RIFF holds other formats as well, so the form name at byte 8 is needed to call it WAV.
    if (startsWith("RIFF") && startsWith("WAVE", 8)) return "WAV audio (audio/wav)";
    if (startsWith("\x89PNG\r\n\x1a\n")) return "PNG image (image/png)";
    if (startsWith("\xFF\xD8\xFF")) return "JPEG image (image/jpeg)";
    if (startsWith("%PDF-")) return "PDF document (application/pdf)";
    constexpr const char* binary = "binary data (application/octet-stream)";
    for (std::size_t i = 0; i < bytes.size();) {
        const auto ch = static_cast<unsigned char>(bytes[i]);
        // Line feed, carriage return and tab are the only control characters a text may hold; a
        // zero byte is enough to make the file binary.
        if ((ch < 0x20 && ch != '\n' && ch != '\r' && ch != '\t') || ch == 0x7F) return binary;
        // The lead byte gives the length of the UTF-8 sequence: 41 is 1, C3 is 2, E2 is 3 and F0
        // is 4. A byte such as 80, which can only continue a sequence, gives 0.
        const std::size_t length = ch < 0x80 ? 1 : (ch >> 5) == 0x6 ? 2 : (ch >> 4) == 0xE ? 3 : (ch >> 3) == 0x1E ? 4 : 0;
        // A sequence that runs past the last byte makes the whole file binary. The check also
        // keeps the loop below inside the data.
        if (length == 0 || i + length > bytes.size()) return binary;
        for (std::size_t k = 1; k < length; ++k) {
            // Each further byte has to begin with the bits 10: C3 A9 passes, while C3 28 is
            // binary.
            if ((static_cast<unsigned char>(bytes[i + k]) & 0xC0) != 0x80) return binary;
        }
        i += length;
    }
    // An empty file comes straight here, so it counts as a text and shared prints it with 0 bytes.
    return std::nullopt;
}

Outcome shared(Console& c, Arguments& args) {
    if (!args.atEnd()) return Outcome::invalid;
    // The front controller has to be the share sheet itself; a sheet underneath another
    // presentation is not found.
    auto* sheet = dynamic_cast<platform::ui::ActivityViewController*>(verbs::topViewController(c.ui));
    if (!sheet) {
        args.error = fmt::format("shared: no share sheet in front{}.", frontScreenName(c));
        return Outcome::failed;
    }
    for (const auto& item : sheet->activityItems()) {
        c.out << "shared: " << item << "\n";
        auto url = platform::URL::make(item);
        // Items that are not URLs, and URLs of other schemes, are printed as they are and not
        // opened.
        if (!url || url->scheme() != std::string("file")) continue;
        const std::filesystem::path file = url->path();
        std::ifstream in(file, std::ios::binary);
        // One file that cannot be opened is reported in its own line and the rest are still
        // listed; the verb does not fail for it.
        if (!in) {
            c.out << "shared file " << file.filename().string() << ": unreadable\n";
            continue;
        }
        const std::string text((std::istreambuf_iterator<char>(in)), {});
        // A text is printed; anything else is named with its kind and size.
        if (const auto kind = binaryKind(text)) {
            c.out << fmt::format("shared file {}: {}, {} bytes\n", file.filename().string(), *kind, text.size());
            continue;
        }
        c.out << "shared file " << file.filename().string() << " (" << text.size() << " bytes):\n" << text << "\n";
    }
    c.out << std::flush;
    return Outcome::done;
}

// --- Web pages ---------------------------------------------------------------------------

/// The front-most web view: the last one found walking the windows' views.
platform::web::WebView* frontWebView(platform::ui::View& view) {
    // The search goes depth first and a later find replaces an earlier one, so the last sibling
    // wins, and a web view inside another wins over the outer one. A hidden child is skipped with
    // everything below it.
    platform::web::WebView* found = dynamic_cast<platform::web::WebView*>(&view);
    for (const auto& child : view.subviews()) {
        if (child->isHidden()) continue;
        if (auto* inner = frontWebView(*child)) found = inner;
    }
    return found;
}

Outcome link(Console& c, Arguments& args) {
    if (args.atEnd()) return Outcome::invalid;
    // The rest of the line is taken as it stands, so a link text with spaces needs no quotes. It
    // is copied before args.rest is emptied, which marks the arguments as used up.
    args.skipSpaces();
    const std::string text(args.rest);
    args.rest = {};
    // The page in front, once it has loaded: its links are those of the page
    // the person sees, not of the one before it.
    auto frontPage = [] {
        // A later window replaces the find of an earlier one, following the same rule as
        // frontWebView does within a window.
        platform::web::WebView* page = nullptr;
        for (auto* window : platform::ui::Window::visibleWindows()) {
            if (auto* found = frontWebView(*window)) page = found;
        }
        // A weak pointer is handed out because the page may close while the clock moves. A strong
        // one would keep it alive and hide that it has gone.
        return page ? page->weakAs<platform::web::WebView>() : std::weak_ptr<platform::web::WebView>();
    };
    // Moves the clock in steps until the page in front has loaded; false
    // when there is none or it is still loading after the default wait.
    auto awaitPage = [&](std::weak_ptr<platform::web::WebView>& page) {
        verbs::runUntilIdle(c.ui);
        page = frontPage();
        // The front page is looked up again after each step, so a page presented during the wait
        // takes the place of the one before it, and that one's loading state no longer matters.
        for (Clock::duration waited{}; waited < kDefaultWait; waited += kWaitStep) {
            if (auto shown = page.lock(); shown && !shown->isLoading()) return true;
            c.letTheWorldCatchUp();
            verbs::advance(c.ui, kWaitStep);
            page = frontPage();
        }
        // The last step of the loop is followed by one more look, so a page that finishes loading
        // in it still counts.
        auto shown = page.lock();
        return shown && !shown->isLoading();
    };
    std::weak_ptr<platform::web::WebView> page;
    const bool loaded = awaitPage(page);
    // As a person does, the link is followed on a page at rest: one still
    // being presented could not be dismissed by what the link leads to.
    if (loaded) verbs::settle(c.ui);
    // Settling moves the clock as well, so a page that had loaded may be gone by now; it is tested
    // again before it is used.
    if (!loaded || page.expired()) {
        // An expired pointer covers both a screen that never had a page and a page that closed
        // meanwhile. The other message is left for a page that is there but not ready.
        args.error = page.expired() ? fmt::format("link: no web page on screen{}.", frontScreenName(c))
                                    : fmt::format("link: the page is still loading after {}", secondsText(kDefaultWait));
        return Outcome::failed;
    }
    auto shown = page.lock();
    for (const auto& offered : shown->links()) {
        // The text has to match exactly, and with several links of the same text the first one is
        // followed.
        if (offered.text == text) {
            shown->followLink(offered);
            // This strong reference is given up before the clock moves again; otherwise it would
            // keep a closing page alive. The loop is left by the return below, so the list of
            // links is not read after this point.
            shown.reset();
            // The page the link leads to (or the app's answer to it).
            std::weak_ptr<platform::web::WebView> next;
            // awaitPage answers false both for no page and for one still loading, so the message
            // tests the page first. The verb succeeds in all three cases, since the link has been
            // followed.
            const bool nextLoaded = awaitPage(next);
            auto after = next.lock();
            c.out << "link: " << text
                  << (!after ? " (the page closed)"
                      : nextLoaded ? std::string(" (the page in front has loaded)")
                                   : std::string(" (the page in front is still loading)"))
                  << "\n"
                  << std::flush;
            return Outcome::done;
        }
    }
    std::string offered;
    // The links the page does have are listed in quotes, so a script's author can copy the right
    // text.
    for (const auto& l : shown->links()) offered += " \"" + l.text + "\"";
    args.error = fmt::format("link: the page has no link \"{}\"; it offers:{}", text,
                             offered.empty() ? std::string(" nothing") : offered);
    return Outcome::failed;
}

// The trailing true stands on the verbs that act on the screen by touching, typing or following a
// link. Those that only print, draw, list or check leave it out, so a new verb has to be placed on
// the right side of that line.
constexpr Verb kScreenVerbs[] = {
    {"screen", "", "print the visible windows as an indented tree", screen},
    {"screenshot", "FILE.png", "draw the visible windows to the PNG file FILE.png, at the screen's size", screenshot},
    {"tap", "ID",
     "touch the view at its centre (a row of a list of the screen is scrolled to wherever it is, a view off a scroll "
     "view's visible part brought into view first)",
     tap, true},
    {"longPress", "ID [SECONDS]", "press the view for SECONDS (default 1)", longPress, true},
    {"press", "FINGERS ID|window [SECONDS]",
     "hold FINGERS fingers (1 to 10) side by side on the view, or on the middle of the key window, for SECONDS "
     "(default 1)",
     press, true},
    {"type", "ID TEXT", "focus the text field and type TEXT", type, true},
    {"clear", "ID", "focus the text field (or search bar) and delete its text", clear, true},
    {"keys", "TEXT | sandbox-code",
     "press keys one at a time into the focused field (sandbox-code: the code the built-in sandbox last sent)", keys,
     true},
    {"swipe", "ID DIRECTION", "a quick drag on the view: up, down, left or right", swipe, true},
    {"scroll", "ID TO", "drag the scroll view to TO: top, bottom, Y or X,Y", scroll, true},
    {"tapRow", "ID SECTION ROW | ID TEXT",
     "tap a row of the table ID, by its place or by the TEXT it shows (scrolled into view first)", tapRow, true},
    {"tapInRow", "ID SECTION ROW VIEW [SECONDS]",
     "touch the view VIEW inside a row of the table ID (held SECONDS: a long press)", tapInRow, true},
    {"swipeAction", "ID SECTION ROW TITLE", "swipe a row of the table ID open and tap its action TITLE", swipeAction,
     true},
    {"alertType", "INDEX TEXT", "type TEXT into the text field INDEX (from 0) of the alert in front", alertType, true},
    {"alert", "BUTTON", "tap the button of the alert in front (an alert on its way is waited for, 3 s at most)", alert,
     true},
    {"drag", "ID DX DY", "a slow drag on the view by DX, DY points (a scrub)", drag, true},
    {"shared", "", "print what the share sheet in front offers; a shared file's name and text (or kind and size)",
     shared},
    {"back", "", "tap the navigation bar's back button", back, true},
    {"link", "TEXT", "follow the link showing TEXT on the web page on screen, once it has loaded (a sign-in page, ...)",
     link, true},
    {"expect", "ID [TEXT]", "check that ID is on screen and, when given, that its text is TEXT", expect},
    {"count", "ID N", "check that the table or collection ID holds N rows (items), all its sections together", count},
    {"audit", "[screens | design FILE...]",
     "audit the visible screen (contrast, clipped texts, small or covered controls, unlabelled views, missing images, "
     "raw strings keys, overlaps): it fails with the findings that the reviewed design list (the project's "
     "host/tests/audit-design*.txt, or the FILEs of `audit design`) does not name, and says how many design findings "
     "it set aside; `audit screens` audits every screen shown from now on once it is at rest, printing "
     "`audit: SCREEN: FINDING` lines",
     audit},
    {"ids", "", "list the accessibility identifiers of the screen in front, each with its kind and what it shows "
     "(the names that tap, expect and type take)", ids},
    {"screens", "", "print the class of every screen (view controller) shown since the start, one a line", screens},
};

}  // namespace

// The array is constant and lives as long as the program, so the span stays valid for callers that
// keep it.
std::span<const Verb> screenVerbs() { return kScreenVerbs; }

}  // namespace quorvo::host
