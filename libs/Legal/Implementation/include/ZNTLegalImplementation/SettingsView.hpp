#pragma once
// The privacy-settings screen: a top bar (cancel, title, confirm) over a
// hairline, the list of categories and trackers, and the deny-non-essential
// and accept-all buttons at the bottom. The controller derives a SettingsVM
// from every state of its store and sets it on the view; the view turns
// taps into SettingsViewAction values.
#include <memory>
#include <optional>
#include <string_view>

#include "FrittelElements/ImageButton.hpp"
#include "FrittelSCA/FrittelView.hpp"
#include "FrittelSCA/FrittelViewController.hpp"
#include "ZNTLegalImplementation/SettingsTableViewContainer.hpp"
#include "ZNTLegalImplementation/SettingsViewReducer.hpp"
#include "platform/uikit/Button.hpp"
#include "platform/uikit/Label.hpp"

namespace zntlegal {

struct SettingsVM {
    using State = SettingsState;

    TrackingConsentStyle style;
    bool isAnalyticsSettingsEnabled = false;
    bool isProfilingSettingsEnabled = false;
    std::optional<platform::URL> privacyPolicyURL;
    SettingsTableViewContainerVM settingsTableViewVM;

    /// Always a view model.
    static std::optional<SettingsVM> fromState(const SettingsState& state);
    friend bool operator==(const SettingsVM&, const SettingsVM&) = default;
};

inline constexpr std::string_view kSettingsCancelTitle = "Cancel";
inline constexpr std::string_view kSettingsCancelIdentifier = "privacySettings.cancel";
inline constexpr std::string_view kSettingsConfirmIdentifier = "privacySettings.confirm";
inline constexpr std::string_view kSettingsAcceptAllIdentifier = "privacySettings.acceptAll";
inline constexpr std::string_view kSettingsDenyNonEssentialIdentifier = "privacySettings.denyNonEssential";

class SettingsView : public frittel::FrittelView<SettingsVM, SettingsViewAction> {
public:
    explicit SettingsView(platform::ui::Rect frame = {});
    /// Views of this screen are made in code only: from an archive, none.
    static std::shared_ptr<SettingsView> fromCoder() { return nullptr; }

    void setup() override;
    void style() override {}
    void update(const std::optional<SettingsVM>& oldModel) override;
    void layoutSubviews() override;

    const std::shared_ptr<platform::ui::View> topBar;
    const std::shared_ptr<platform::ui::View> divider;
    const std::shared_ptr<platform::ui::Button> cancel;
    const std::shared_ptr<platform::ui::Label> title;
    const std::shared_ptr<frittel::ImageButton> confirm;
    const std::shared_ptr<platform::ui::View> buttonsContainer;
    const std::shared_ptr<platform::ui::Button> acceptAll;
    const std::shared_ptr<platform::ui::Button> denyNonEssential;
    const std::shared_ptr<SettingsTableViewContainer> settingsTable;
};

class SettingsViewController : public frittel::FrittelViewController<SettingsView> {
public:
    using frittel::FrittelViewController<SettingsView>::FrittelViewController;

    /// A controller over a store of screen states.
    static std::shared_ptr<SettingsViewController> withStateStore(frittel::StorePtr<SettingsState, SettingsViewAction> store,
                                                                  Callback onViewWillAppear = {},
                                                                  Callback onViewDidAppear = {},
                                                                  Callback onViewWillDisappear = {},
                                                                  Callback onViewDidDisappear = {});
    /// Creation from an archive is not supported: stops the process.
    [[noreturn]] static std::shared_ptr<SettingsViewController> fromCoder();

    void loadView() override;
    void viewDidDisappear(bool animated) override;
};

/// A new store over the state with the reducer, and the controller over it.
std::shared_ptr<SettingsViewController> makeSettingsViewController(SettingsState initial,
                                                                   SettingsViewEnvironment environment);

}  // namespace zntlegal
