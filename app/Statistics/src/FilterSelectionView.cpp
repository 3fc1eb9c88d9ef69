#include "QuorvoStatistics/FilterSelectionView.hpp"

#include "QuorvoUI/NibContent.hpp"
#include "StatisticsInterfaceFiles.hpp"

namespace quorvo::statistics {

FilterSelectionView::FilterSelectionView() : FilterSelectionView(platform::ui::Rect{}) {}

FilterSelectionView::FilterSelectionView(platform::ui::Rect frame) : View(frame) { setupBindings(); }

void FilterSelectionView::setupBindings() {
    registerStatisticsInterfaceFiles();
    ui::loadContentFromNib(*this);
    std::weak_ptr<platform::ui::Label> label = dateLabel;
    onSelectedDateDescription
        .subscribe([label](const std::optional<std::string>& text) {
            if (auto l = label.lock()) l->setText(text);
        })
        .disposed(disposeBag);
}

}  // namespace quorvo::statistics
