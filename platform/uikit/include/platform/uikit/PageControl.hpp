#pragma once
// Page dots: a tap on the right half moves to the next page, on the left
// half to the previous one, and sends valueChanged.
#include <optional>

#include "platform/uikit/Control.hpp"

namespace platform::ui {

class PageControl : public Control {
public:
    PageControl();
    long numberOfPages() const { return pages_; }
    void setNumberOfPages(long pages);
    long currentPage() const { return current_; }
    void setCurrentPage(long page);
    bool hidesForSinglePage = false;
    std::optional<Color> pageIndicatorTintColor;
    std::optional<Color> currentPageIndicatorTintColor;

    Size intrinsicContentSize() const override;
    void touchesEnded(const Touches& touches, const Event& event) override;
    void appendDumpDetails(std::string& out) const override;

protected:
    std::string defaultAccessibilityValue() const override;
    AccessibilityTraits defaultAccessibilityTraits() const override { return AccessibilityTrait::adjustable; }

private:
    long pages_ = 0;
    long current_ = 0;
};

}  // namespace platform::ui
