/*
 * Implements a label in which ranges of text act as links. A touch point is turned into a
 * character index by laying the text out again, and the index is looked up in the ranges given to
 * addLink. A press highlights the link, and the delegate is told only if the finger is lifted on
 * that same link.
 */
#include "QuorvoOnboarding/LinkLabel.hpp"

#include "platform/uikit/TextMetrics.hpp"
#include "platform/uikit/Touch.hpp"

namespace quorvo::onboarding {

using platform::ui::AttributedString;
using platform::ui::TextRange;

// Labels ignore touches by default, so without this no link would react.
LinkLabel::LinkLabel() { setUserInteractionEnabled(true); }

// The text must be set beforehand, since the range is checked against it; a bad range is ignored
// without notice. In a text of length 20, a range at 15 may be 5 long but not 6.
void LinkLabel::addLink(std::string url, TextRange range) {
    auto text = attributedText();
    if (!text || !range.found() || range.location < 0 || range.end() > text->length() || range.length <= 0) return;
    text->addAttributes(linkAttributes, range);
    setAttributedText(std::move(text));
    links_.push_back({std::move(url), range});
}

// Follows a link by URL without a touch. True means the link exists, even if the delegate is gone.
bool LinkLabel::tapLink(const std::string& url) {
    for (const auto& link : links_) {
        if (link.url != url) continue;
        if (auto d = delegate.lock()) d->linkLabelDidSelectLink(*this, url);
        return true;
    }
    return false;
}

// Gives the index of the character under the point, or nothing when the point is outside the text.
// The layout request must match the label's own settings, or lines would break elsewhere and the
// wrong character would be found.
std::optional<long> LinkLabel::characterIndexAt(platform::ui::Point point) const {
    const auto text = attributedText();
    if (!text || text->length() == 0 || point.x < 0 || point.y < 0) return std::nullopt;
    platform::ui::TextLayoutRequest request;
    request.maxWidth = bounds().size.width > 0 ? bounds().size.width : request.maxWidth;
    request.numberOfLines = numberOfLines();
    request.lineBreakMode = lineBreakMode();
    const auto layout = platform::ui::TextMetrics::layout(*text, font(), request);
    if (layout.lines.empty()) return std::nullopt;
    // The text is drawn centred vertically in the label.
    const double top = (bounds().size.height - layout.size.height) / 2;
    const double lineHeight = layout.size.height / static_cast<double>(layout.lines.size());
    const double y = point.y - top;
    if (y < 0 || lineHeight <= 0) return std::nullopt;
    const auto lineIndex = static_cast<std::size_t>(y / lineHeight);
    if (lineIndex >= layout.lines.size()) return std::nullopt;
    // Where each laid-out line starts in the text.
    long start = 0;
    std::size_t byteCursor = 0;
    const auto& whole = text->string();
    for (std::size_t i = 0; i <= lineIndex; ++i) {
        // Searching onwards from the previous line's end keeps repeated lines apart and skips
        // spaces dropped at a break. For "aa bb" split in two, the second search starts at 2 and
        // finds 3.
        const auto found = whole.find(layout.lines[i], byteCursor);
        if (found == std::string::npos) return std::nullopt;
        // find returns a byte offset, while link ranges count in AttributedString units, so the
        // prefix is measured to convert it.
        start = AttributedString(whole.substr(0, found)).length();
        byteCursor = found + layout.lines[i].size();
    }
    const long lineLength = AttributedString(layout.lines[lineIndex]).length();
    for (long j = 0; j < lineLength; ++j) {
        const auto prefix = platform::ui::TextMetrics::measure(text->attributedSubstring({start, j + 1}), font());
        // The first prefix wider than x ends with the touched character: with widths 8, 15 and 24,
        // x = 16 gives j = 2.
        if (point.x < prefix.width) return start + j;
    }
    return std::nullopt;
}

std::optional<LinkLabel::Link> LinkLabel::linkAt(platform::ui::Point point) const {
    const auto index = characterIndexAt(point);
    if (!index) return std::nullopt;
    for (const auto& link : links_) {
        if (link.range.contains(*index)) return link;
    }
    return std::nullopt;
}

// Repaints every link, so passing no link restores the normal look. Links are told apart by where
// they start, since two may share a URL.
void LinkLabel::highlight(const std::optional<Link>& link) {
    auto text = attributedText();
    if (!text) return;
    for (const auto& each : links_) {
        // The text may have been replaced by a shorter one since the link was added.
        if (each.range.end() > text->length()) continue;
        auto attributes = linkAttributes;
        if (link && link->range.location == each.range.location) {
            // The pressed look replaces the link look: only what it names.
            attributes = activeLinkAttributes;
            // Adding attributes leaves unnamed ones in place, so the old underline has to be
            // switched off explicitly.
            if (!attributes.underlineStyle) attributes.underlineStyle = platform::ui::UnderlineStyle::none;
        }
        text->addAttributes(attributes, each.range);
    }
    setAttributedText(std::move(text));
}

void LinkLabel::touchesBegan(const platform::ui::Touches& touches, const platform::ui::Event& event) {
    if (touches.empty()) return Label::touchesBegan(touches, event);
    pressed_ = linkAt(touches.front()->location(this));
    if (!pressed_) return Label::touchesBegan(touches, event);
    highlight(pressed_);
}

void LinkLabel::touchesEnded(const platform::ui::Touches& touches, const platform::ui::Event& event) {
    if (!pressed_) return Label::touchesEnded(touches, event);
    // Copied before the reset, so the press is over and the look restored by the time the delegate
    // runs.
    const auto pressed = *pressed_;
    pressed_.reset();
    highlight(std::nullopt);
    if (touches.empty()) return;
    const auto released = linkAt(touches.front()->location(this));
    if (released && released->range.location == pressed.range.location) {
        if (auto d = delegate.lock()) d->linkLabelDidSelectLink(*this, pressed.url);
    }
}

void LinkLabel::touchesCancelled(const platform::ui::Touches& touches, const platform::ui::Event& event) {
    if (pressed_) {
        pressed_.reset();
        highlight(std::nullopt);
    }
    Label::touchesCancelled(touches, event);
}

}  // namespace quorvo::onboarding
