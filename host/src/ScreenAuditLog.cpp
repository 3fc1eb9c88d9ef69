/*
 * Finds the class of the screen in front, audits what it shows and sorts the findings into design
 * and fault by the prefixes of a design list. AuditDesign reads that list from text files and
 * matches findings against it. ScreenAuditLog looks again after each change of screen and
 * remembers what it has printed, so a finding appears once per log; auditAgainstDesign is a single
 * look that keeps nothing. Both name the screen through frontScreenClass, so one prefix fits
 * either.
 */
#include "ScreenAuditLog.hpp"

#include <algorithm>
#include <fstream>
#include <functional>

#include "platform/uikit/UIDriver.hpp"
#include "platform/uikit/View.hpp"
#include "platform/uikit/ViewController.hpp"
#include "platform/uikit/Window.hpp"

namespace quorvo::host {

namespace {

// viewIfLoaded does not load a view, so asking about a controller leaves it as it was. The view
// must be in a window, and neither it nor an ancestor may be hidden or nearly transparent. Alpha
// is tested view by view, not multiplied up the chain.
bool onShow(const platform::ui::ViewController& c) {
    const auto* view = c.viewIfLoaded();
    if (!view || !view->window()) return false;
    for (const auto* v = view; v; v = v->superview()) {
        if (v->isHidden() || v->alpha() < 0.01) return false;
    }
    return true;
}

}  // namespace

std::string frontScreenClass() {
    auto windows = platform::ui::Window::visibleWindows();
    // Windows are tried from the last to the first, and one without a controller is passed over.
    for (auto it = windows.rbegin(); it != windows.rend(); ++it) {
        platform::ui::ViewController* c = (*it)->topmostPresentedViewController();
        if (!c) continue;
        for (;;) {
            platform::ui::ViewController* next = nullptr;
            for (auto child = c->children().rbegin(); child != c->children().rend(); ++child) {
                // A child that draws nothing (a bridge to present alerts) is
                // not the screen the findings are on.
                const auto* view = (*child)->viewIfLoaded();
                // A view not loaded yet does not count as empty here, but onShow turns it away in
                // the same condition.
                const bool empty = view && view->subviews().empty() && !view->backgroundColor();
                // Children are tried from the last to the first, and the search goes on from the
                // first one on show. When none qualifies, the current controller is the answer,
                // which is how a container with nothing on show names itself.
                if (!empty && onShow(**child)) {
                    next = child->get();
                    break;
                }
            }
            if (!next) break;
            c = next;
        }
        return c->className();
    }
    return {};
}

ScreenAuditLog::ScreenAuditLog(std::shared_ptr<const AuditDesign> design, std::ostream& out)
    : design_(std::move(design)) {
    // The member is tested, not the parameter, which has been moved from.
    if (!design_) return;
    for (const auto& entry : design_->entries()) out << "audit design entry: " << entry.where << " " << entry.prefix << "\n";
    out << std::flush;
}

void ScreenAuditLog::look(const platform::ui::test::Driver& ui, std::ostream& out, bool besidePlaying) {
    // Returning before lastScreen_ changes means a screen caught in motion is looked at again on
    // the next call.
    if (!ui.atRest() && !besidePlaying) return;
    std::string screen = ui.screen();
    // The whole text of the screen is compared, so the same controller with changed content is
    // audited again; reported_ then holds back the findings already printed.
    if (screen == lastScreen_) return;
    lastScreen_ = std::move(screen);
    const std::string front = frontScreenClass();
    for (const auto& finding : ui.audit()) {
        // Once per screen and view, wherever a scroll has moved it; the rows
        // of a table repeat their views' identifiers, with other texts.
        const std::string key = front + " " + std::string(platform::ui::test::auditIssueName(finding.issue)) + " " +
                                finding.viewClass + " #" + finding.identifier + " " +
                                (finding.identifier.empty() ? finding.text : std::string());
        // insert tells whether the key was new. Views without an identifier are told apart by
        // their text, so two unnamed labels with different texts are reported separately.
        if (!reported_.insert(key).second) continue;
        const auto line = finding.description();
        // Without a design the list of entries is empty, and each finding is printed as an
        // ordinary audit line.
        const auto entries = design_ ? design_->covering(front, line) : std::vector<const AuditDesign::Entry*>();
        if (entries.empty()) {
            out << "audit: " << front << ": " << line << "\n";
            continue;
        }
        out << "audit design: " << front << ": " << line << " (";
        for (std::size_t k = 0; k < entries.size(); ++k) out << (k ? ", " : "") << entries[k]->where;
        out << ")\n";
    }
    // A std::function, because the lambda calls itself for children and presented controllers. A
    // controller that is not on show is not printed, but those below it are still visited. Since
    // audited_ holds class names, a second controller of the same class adds no line.
    std::function<void(const platform::ui::ViewController&)> note = [&](const platform::ui::ViewController& c) {
        if (onShow(c) && audited_.insert(c.className()).second) out << "screen audited: " << c.className() << "\n";
        for (const auto& child : c.children()) note(*child);
        if (auto presented = c.presentedViewController()) note(*presented);
    };
    for (platform::ui::Window* w : platform::ui::Window::visibleWindows()) {
        if (auto root = w->rootViewController()) note(*root);
    }
    out << std::flush;
}

std::expected<std::optional<AuditDesign::Entry>, std::string> AuditDesign::readLine(std::string_view line) {
    // A file with Windows line ends leaves a carriage return after getline; it would otherwise
    // stand behind the closing quote and fail the line.
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    const auto first = line.find_first_not_of(" \t");
    if (first == std::string_view::npos || line[first] == '#') return std::nullopt;
    // first is a character that is not blank, so the backward search always finds one as well and
    // the length is at least 1.
    line = line.substr(first, line.find_last_not_of(" \t") - first + 1);
    // The separator: the first "|" with a space before it and, after its
    // spaces, the opening quote of the words.
    std::size_t bar = std::string_view::npos, open = std::string_view::npos;
    // In Home: a|b | "Low" the bar at 7 follows a letter and is passed over; the one at 10 has a
    // space before it and a quote at 12, so bar is 10 and open is 12. A bar at position 0 is
    // accepted, so that a line without a prefix gets its own message below.
    for (auto at = line.find('|'); at != std::string_view::npos; at = line.find('|', at + 1)) {
        const auto quote = line.find_first_not_of(' ', at + 1);
        if ((at == 0 || line[at - 1] == ' ') && quote != std::string_view::npos && quote > at + 1 &&
            line[quote] == '"') {
            bar = at;
            open = quote;
            break;
        }
    }
    if (bar == std::string_view::npos) {
        return std::unexpected(line.find('|') == std::string_view::npos
                                   ? std::string("no \" | \" between the prefix and the words")
                                   : std::string("the words after \" | \" do not open with a quote"));
    }
    auto prefix = line.substr(0, bar);
    prefix = prefix.substr(0, prefix.find_last_not_of(' ') + 1);
    if (prefix.empty()) return std::unexpected("no prefix before \" | \"");
    const auto words = line.substr(open);
    // A lone quote would be both the first and the last character, so the length is checked before
    // the closing quote.
    if (words.size() < 2 || words.back() != '"') return std::unexpected("the words have no closing quote");
    if (words.size() == 2) return std::unexpected("the words that pin it are empty");
    // The words are checked for form but not kept: matching uses the prefix alone. read fills in
    // where.
    return Entry{std::string(prefix), {}};
}

std::expected<AuditDesign, std::string> AuditDesign::read(const std::vector<std::filesystem::path>& files) {
    AuditDesign design;
    for (const auto& file : files) {
        std::ifstream in(file);
        if (!in) return std::unexpected("cannot read the design list " + file.string());
        std::string line;
        // Notes and blank lines are counted too, so the number is the one an editor shows. The
        // first bad line ends the whole read, and entries collected so far are not returned.
        for (int number = 1; std::getline(in, line); ++number) {
            auto entry = readLine(line);
            if (!entry) {
                return std::unexpected(file.string() + ":" + std::to_string(number) +
                                       ": a line is not PREFIX | \"the words that pin it\": " + entry.error());
            }
            if (!*entry) continue;
            (*entry)->where = file.filename().string() + ":" + std::to_string(number);
            design.entries_.push_back(std::move(**entry));
        }
        // getline ends the loop both at the end of the file and on a read error; bad() tells them
        // apart, so a list read in part is not taken for a whole one.
        if (in.bad()) return std::unexpected("cannot read the design list " + file.string());
    }
    return design;
}

std::vector<std::filesystem::path> AuditDesign::listsIn(const std::filesystem::path& folder) {
    std::vector<std::filesystem::path> lists;
    std::error_code error;
    // A folder that cannot be opened sets error and yields no entries, so the result is an empty
    // list and not an exception.
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
        const auto name = entry.path().filename().string();
        if (name.starts_with("audit-design") && name.ends_with(".txt")) lists.push_back(entry.path());
    }
    // A directory is listed in no particular order; sorting keeps the order of the entries, and so
    // of the printed lines, the same from run to run.
    std::ranges::sort(lists);
    return lists;
}

std::filesystem::path AuditDesign::projectFolder() { return QUORVO_AUDIT_DESIGN_FOLDER; }

// The finding is tried under the screen's name and under "*". On Home, "Low contrast" matches the
// prefixes "Home: Low" and "*: Low" but not "Low". The pointers lead into entries_ and are valid
// only while this AuditDesign lives unchanged.
std::vector<const AuditDesign::Entry*> AuditDesign::covering(std::string_view screen, std::string_view finding) const {
    const std::string onScreen = std::string(screen) + ": " + std::string(finding);
    const std::string anyScreen = "*: " + std::string(finding);
    std::vector<const Entry*> out;
    for (const auto& entry : entries_) {
        if (onScreen.starts_with(entry.prefix) || anyScreen.starts_with(entry.prefix)) out.push_back(&entry);
    }
    return out;
}

DesignAudit auditAgainstDesign(const platform::ui::test::Driver& ui, const AuditDesign* design) {
    DesignAudit result;
    result.screen = frontScreenClass();
    // With a null design every finding is a fault. Nothing is remembered between calls, so the
    // same screen gives its findings again each time.
    for (const auto& finding : ui.audit()) {
        auto line = finding.description();
        if (design && design->covers(result.screen, line)) {
            ++result.setAside;
        } else {
            result.faults.push_back(std::move(line));
        }
    }
    if (result.setAside > 0) {
        result.setAsideLine = "audit: " + std::to_string(result.setAside) + " design finding" +
                              (result.setAside == 1 ? "" : "s") + " set aside";
    }
    // setAsideLine and failure are filled independently: two faults and one design finding set
    // both, and a screen without findings leaves both empty.
    if (!result.faults.empty()) {
        result.failure = "audit: " + std::to_string(result.faults.size()) + " finding" +
                         (result.faults.size() == 1 ? "" : "s") + " on " + result.screen + ":";
        for (const auto& f : result.faults) result.failure += "\n  " + f;
    }
    return result;
}

}  // namespace quorvo::host
