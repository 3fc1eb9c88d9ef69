#include "ScreenAuditLog.hpp"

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

}  // namespace quorvo::host
