/*
 * Builds the period selector from its registered content, then keeps the label's text and the
 * button's accessibility label equal to the latest selected date description.
 */
#include "QuorvoStatistics/FilterSelectionView.hpp"

#include "QuorvoUI/NibContent.hpp"
#include "StatisticsInterfaceFiles.hpp"

namespace quorvo::statistics {

FilterSelectionView::FilterSelectionView() : FilterSelectionView(platform::ui::Rect{}) {}

FilterSelectionView::FilterSelectionView(platform::ui::Rect frame) : View(frame) { setupBindings(); }

void FilterSelectionView::setupBindings() {
    // The content must be registered before it is loaded, and loaded before the outlets below are
    // read, because loading sets them.
    registerStatisticsInterfaceFiles();
    ui::loadContentFromNib(*this);
    std::weak_ptr<platform::ui::Label> label = dateLabel;
    std::weak_ptr<platform::ui::Button> button = selectButton;
    onSelectedDateDescription
        .subscribe([label, button](const std::optional<std::string>& text) {
            if (auto l = label.lock()) l->setText(text);
            // The clear button over the bar is read as the period it changes.
            if (auto b = button.lock()) b->setAccessibilityLabel(text.value_or(""));
        })
        .disposed(disposeBag);
}

}  // namespace quorvo::statistics
