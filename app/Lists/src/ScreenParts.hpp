#pragma once
// Pieces the lists screens share: their spinner and toast, the binding of
// a view model's activity and errors, and notification observers that are
// registered once and end with their screen.
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "QuorvoUI/BaseViewModel.hpp"
#include "QuorvoUI/ConfirmationView.hpp"
#include "platform/foundation/NotificationCenter.hpp"
#include "platform/rx/DisposeBag.hpp"
#include "platform/uikit/ActivityIndicatorView.hpp"
#include "platform/uikit/TableView.hpp"

namespace quorvo::lists::detail {

/// A large spinner in `color`, hidden when stopped, centred in `parent`.
std::shared_ptr<platform::ui::ActivityIndicatorView> addIndicator(platform::ui::View& parent, platform::ui::Color color,
                                                                  std::string identifier);
/// A table in `parent` on a clear background, without separators below
/// its rows, separators #474747 inset by `separatorInset` at both ends.
std::shared_ptr<platform::ui::TableView> addTable(platform::ui::View& parent, double separatorInset,
                                                  std::string identifier);
/// A hidden toast (alpha 0) centred in `parent`.
std::shared_ptr<ui::ConfirmationView> addConfirmation(platform::ui::View& parent, std::string identifier);

/// `onStartedActivity` starts the spinner; `onError` stops it and shows the
/// text as a banner. The spinner is held weakly.
void bindActivityAndErrors(ui::BaseViewModel& model,
                           const std::shared_ptr<platform::ui::ActivityIndicatorView>& indicator,
                           platform::rx::DisposeBag& bag);

/// Observers of the default centre that reach their screen while it lives
/// and are removed with this object.
class ScreenObservers {
public:
    ScreenObservers() = default;
    ScreenObservers(const ScreenObservers&) = delete;
    ScreenObservers& operator=(const ScreenObservers&) = delete;
    ~ScreenObservers();

    bool empty() const noexcept { return tokens_.empty(); }

    template <class Screen>
    void observe(const std::weak_ptr<Screen>& screen, std::string_view name,
                 std::function<void(Screen&, const platform::Notification&)> handler) {
        add(name, [screen, handler = std::move(handler)](const platform::Notification& notification) {
            if (auto self = screen.lock()) handler(*self, notification);
        });
    }

private:
    void add(std::string_view name, std::function<void(const platform::Notification&)> block);
    std::vector<platform::NotificationCenter::ObserverToken> tokens_;
};

}  // namespace quorvo::lists::detail
