/*
 * Builds the spinner, table and toast of a screen, ties a view model's activity and error streams
 * to the spinner, and removes notification observers when their owner ends. The builders add the
 * new view to the parent before they return it; spinner and toast are also centred, while the
 * table gets no position here. Subscriptions last as long as the caller's bag, observers as long
 * as their ScreenObservers.
 */
#include "ScreenParts.hpp"

#include "QuorvoUI/AlertManager.hpp"
#include "QuorvoUI/ColorHelpers.hpp"
#include "QuorvoUI/ViewHelpers.hpp"

namespace quorvo::lists::detail {

namespace pui = platform::ui;

std::shared_ptr<pui::ActivityIndicatorView> addIndicator(pui::View& parent, pui::Color color, std::string identifier) {
    auto indicator = std::make_shared<pui::ActivityIndicatorView>(pui::ActivityIndicatorViewStyle::whiteLarge);
    parent.addSubview(indicator);
    indicator->setHidesWhenStopped(true);
    indicator->color = color;
    indicator->setAccessibilityIdentifier(std::move(identifier));
    quorvo::ui::centerInView(*indicator, parent);
    return indicator;
}

std::shared_ptr<pui::TableView> addTable(pui::View& parent, double separatorInset, std::string identifier) {
    auto table = std::make_shared<pui::TableView>();
    parent.addSubview(table);
    table->setBackgroundColor(pui::Color::clear());
    // An empty footer keeps the table from drawing separators for unused rows under the last one.
    table->setTableFooterView(std::make_shared<pui::View>());
    table->separatorInset = {0, separatorInset, 0, separatorInset};
    table->separatorColor = ui::colorFromHex("474747");
    table->setAccessibilityIdentifier(std::move(identifier));
    return table;
}

std::shared_ptr<ui::ConfirmationView> addConfirmation(pui::View& parent, std::string identifier) {
    auto toast = std::make_shared<ui::ConfirmationView>();
    parent.addSubview(toast);
    toast->setupLayout();
    // Hidden and alpha are both set, so showing the toast means changing both.
    toast->setHidden(true);
    toast->setAlpha(0);
    toast->setAccessibilityIdentifier(std::move(identifier));
    quorvo::ui::centerInView(*toast, parent);
    return toast;
}

void bindActivityAndErrors(ui::BaseViewModel& model, const std::shared_ptr<pui::ActivityIndicatorView>& indicator,
                           platform::rx::DisposeBag& bag) {
    // The handlers are held through the bag, so a strong capture could keep the spinner alive
    // after its screen.
    std::weak_ptr<pui::ActivityIndicatorView> weak = indicator;
    model.onStartedActivity
        .subscribe([weak](const auto&) {
            if (auto spinner = weak.lock()) spinner->startAnimating();
        })
        .disposed(bag);
    model.onError
        .subscribe([weak](const std::string& text) {
            auto spinner = weak.lock();
            // Once the spinner is gone the banner is left out as well, not just the stop.
            if (!spinner) return;
            spinner->stopAnimating();
            ui::AlertManager::shared().showBanner(text);
        })
        .disposed(bag);
}

ScreenObservers::~ScreenObservers() {
    auto center = platform::NotificationCenter::defaultCenter();
    for (const auto& token : tokens_) center->removeObserver(token);
}

void ScreenObservers::add(std::string_view name, std::function<void(const platform::Notification&)> block) {
    // The token is kept because the destructor needs it to take the observer off the centre.
    tokens_.push_back(platform::NotificationCenter::defaultCenter()->addObserver(std::string(name), nullptr,
                                                                                 std::move(block)));
}

}  // namespace quorvo::lists::detail
