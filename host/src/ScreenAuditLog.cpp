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
    for (auto it = windows.rbegin(); it != windows.rend(); ++it) {
        platform::ui::ViewController* c = (*it)->topmostPresentedViewController();
        if (!c) continue;
        for (;;) {
            platform::ui::ViewController* next = nullptr;
            for (auto child = c->children().rbegin(); child != c->children().rend(); ++child) {
                // A child that draws nothing (a bridge to present alerts) is
                // not the screen the findings are on.
                const auto* view = (*child)->viewIfLoaded();
                const bool empty = view && view->subviews().empty() && !view->backgroundColor();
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

void ScreenAuditLog::look(const platform::ui::test::Driver& ui, std::ostream& out, bool besidePlaying) {
    if (!ui.atRest() && !besidePlaying) return;
    std::string screen = ui.screen();
    if (screen == lastScreen_) return;
    lastScreen_ = std::move(screen);
    const std::string front = frontScreenClass();
    for (const auto& finding : ui.audit()) {
        // Once per screen and view, wherever a scroll has moved it; the rows
        // of a table repeat their views' identifiers, with other texts.
        const std::string key = front + " " + std::string(platform::ui::test::auditIssueName(finding.issue)) + " " +
                                finding.viewClass + " #" + finding.identifier + " " +
                                (finding.identifier.empty() ? finding.text : std::string());
        if (reported_.insert(key).second) out << "audit: " << front << ": " << finding.description() << "\n";
    }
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

std::expected<AuditDesign, std::string> AuditDesign::read(const std::vector<std::filesystem::path>& files) {
    AuditDesign design;
    for (const auto& file : files) {
        std::ifstream in(file);
        if (!in) return std::unexpected("cannot read the design list " + file.string());
        std::string line;
        for (int number = 1; std::getline(in, line); ++number) {
            if (!line.empty() && line.back() == '\r') line.pop_back();
            const auto first = line.find_first_not_of(" \t");
            if (first == std::string::npos || line[first] == '#') continue;
            // "PREFIX | "words"": the prefix ends before the last " | " that
            // is followed by a quoted text.
            const auto bar = line.rfind(" | \"");
            std::string prefix = bar == std::string::npos ? std::string() : line.substr(0, bar);
            while (!prefix.empty() && prefix.back() == ' ') prefix.pop_back();
            if (prefix.empty() || line.back() != '"' || line.size() < bar + 5) {
                return std::unexpected(file.string() + ":" + std::to_string(number) +
                                       ": a line is not PREFIX | \"the words that pin it\"");
            }
            design.prefixes_.push_back(std::move(prefix));
        }
    }
    return design;
}

std::vector<std::filesystem::path> AuditDesign::listsIn(const std::filesystem::path& folder) {
    std::vector<std::filesystem::path> lists;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
        const auto name = entry.path().filename().string();
        if (name.starts_with("audit-design") && name.ends_with(".txt")) lists.push_back(entry.path());
    }
    std::ranges::sort(lists);
    return lists;
}

std::filesystem::path AuditDesign::projectFolder() { return QUORVO_AUDIT_DESIGN_FOLDER; }

bool AuditDesign::covers(std::string_view screen, std::string_view finding) const {
    const std::string onScreen = std::string(screen) + ": " + std::string(finding);
    const std::string anyScreen = "*: " + std::string(finding);
    return std::ranges::any_of(prefixes_, [&](const std::string& prefix) {
        return onScreen.starts_with(prefix) || anyScreen.starts_with(prefix);
    });
}

DesignAudit auditAgainstDesign(const platform::ui::test::Driver& ui, const AuditDesign* design) {
    DesignAudit result;
    result.screen = frontScreenClass();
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
    if (!result.faults.empty()) {
        result.failure = "audit: " + std::to_string(result.faults.size()) + " finding" +
                         (result.faults.size() == 1 ? "" : "s") + " on " + result.screen + ":";
        for (const auto& f : result.faults) result.failure += "\n  " + f;
    }
    return result;
}

}  // namespace quorvo::host
