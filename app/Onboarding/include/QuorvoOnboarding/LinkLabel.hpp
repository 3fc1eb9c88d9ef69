#pragma once
// A label that draws attributed text and reports taps on link ranges, each
// link carrying a URL, to its delegate. Links are added by range and drawn
// with `linkAttributes`; while a finger is down on a link, the link is
// drawn with `activeLinkAttributes` instead. A tap outside every link
// reports nothing. Where a touch falls in the text follows the platform's
// text measurement (the label's width, its line limit).
//
//   label->setAttributedText(text);
//   label->delegate = screen;
//   label->addLink("privacy_policy", text.range("Privacy Policy"));
//
// Main thread only.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/uikit/Label.hpp"
#include "platform/uikit/TextAttributes.hpp"
#include "platform/uikit/TextRange.hpp"

namespace quorvo::onboarding {

class LinkLabel;

class LinkLabelDelegate {
public:
    virtual ~LinkLabelDelegate() = default;
    virtual void linkLabelDidSelectLink(LinkLabel& label, const std::string& url) = 0;
};

class LinkLabel : public platform::ui::Label {
public:
    struct Link {
        std::string url;
        platform::ui::TextRange range;
    };

    LinkLabel();

    platform::ui::TextAttributes linkAttributes;
    platform::ui::TextAttributes activeLinkAttributes;
    std::weak_ptr<LinkLabelDelegate> delegate;

    /// Marks the range (UTF-16, as the attributed text counts) as a link; a
    /// range outside the text is ignored.
    void addLink(std::string url, platform::ui::TextRange range);
    const std::vector<Link>& links() const { return links_; }
    /// A tap on the link with this URL; false when there is none.
    bool tapLink(const std::string& url);
    /// The link under the point (in the label's coordinates), if any.
    std::optional<Link> linkAt(platform::ui::Point point) const;
    /// The character (UTF-16 index) under the point, if any.
    std::optional<long> characterIndexAt(platform::ui::Point point) const;

    void touchesBegan(const platform::ui::Touches& touches, const platform::ui::Event& event) override;
    void touchesEnded(const platform::ui::Touches& touches, const platform::ui::Event& event) override;
    void touchesCancelled(const platform::ui::Touches& touches, const platform::ui::Event& event) override;

private:
    void highlight(const std::optional<Link>& link);
    std::vector<Link> links_;
    std::optional<Link> pressed_;
};

}  // namespace quorvo::onboarding
