#pragma once
// The bar under the statistics title that names the selected period and
// opens the period picker: the screen gives `onSelectedDateDescription` the
// period's title and observes the taps of `selectButton`. Its content
// ("FilterSelectionView") is an interface file of this module. Main thread
// only.
#include <memory>
#include <optional>
#include <string>

#include "platform/rx/DisposeBag.hpp"
#include "platform/rx/PublishSubject.hpp"
#include "platform/uikit/Button.hpp"
#include "platform/uikit/Label.hpp"
#include "platform/uikit/View.hpp"

namespace quorvo::statistics {

class FilterSelectionView : public platform::ui::View {
public:
    FilterSelectionView();
    explicit FilterSelectionView(platform::ui::Rect frame);

    std::weak_ptr<platform::ui::View> containerView;
    std::weak_ptr<platform::ui::Button> selectButton;
    std::weak_ptr<platform::ui::Label> dateLabel;
    /// Each text becomes the label's text; none clears it.
    platform::rx::PublishSubject<std::optional<std::string>> onSelectedDateDescription;
    platform::rx::DisposeBag disposeBag;

private:
    void setupBindings();
};

}  // namespace quorvo::statistics
