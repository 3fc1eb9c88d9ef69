/*
 * Shows the consent settings screen and turns taps on it into actions. State flows down: fromState
 * maps the reducer's state to a view model, update pushes that into the subviews, and
 * layoutSubviews places them. Taps flow back up through the closures installed by setup, which
 * send actions to the store. The controller joins both directions by scoping the store from state
 * to view model, and makeSettingsViewController puts the reducer behind that store.
 */
#include "ZNTLegalImplementation/SettingsView.hpp"

#include <algorithm>
#include <string>

#include "Brasko/TargetActionable.hpp"
#include "FrittelElements/FatalMessages.hpp"
#include "ZNTLegal/Localizable.hpp"
#include "platform/core/Fatal.hpp"
#include "platform/foundation/StringExtensions.hpp"

namespace zntlegal {

namespace ui = platform::ui;

namespace {

// An empty list gives false, and an undefined consent counts as not accepted.
bool anyAccepted(const TrackerList& trackers) {
    return std::any_of(trackers.begin(), trackers.end(),
                       [](const auto& t) { return t.consent == TrackerConsent::accepted; });
}

}  // namespace

// The result is never empty here; the optional matches the model type that the scoped store and
// update work with. A category flag is true as soon as one of its trackers is accepted, so
// analytics consents of accepted and denied give true.
std::optional<SettingsVM> SettingsVM::fromState(const SettingsState& state) {
    const TrackerList analytics = trackersOf(TrackerCategory::analytics, state.trackers);
    const TrackerList profiling = trackersOf(TrackerCategory::profiling, state.trackers);
    return SettingsVM{state.style, anyAccepted(analytics), anyAccepted(profiling), state.privacyPolicyURL,
                      SettingsTableViewContainerVM(state.style, state.privacyPolicyURL, analytics,
                                                   state.isAnalyticsExpanded, profiling, state.isProfilingExpanded)};
}

// The subviews are created in the initializer list because setup adds and configures them straight
// away. The table starts with an empty rect and gets its real frame in layoutSubviews.
SettingsView::SettingsView(ui::Rect frame)
    : FrittelView(frame),
      topBar(std::make_shared<ui::View>()),
      divider(std::make_shared<ui::View>()),
      cancel(std::make_shared<ui::Button>()),
      title(std::make_shared<ui::Label>()),
      confirm(std::make_shared<frittel::ImageButton>()),
      buttonsContainer(std::make_shared<ui::View>()),
      acceptAll(std::make_shared<ui::Button>()),
      denyNonEssential(std::make_shared<ui::Button>()),
      settingsTable(std::make_shared<SettingsTableViewContainer>(ui::Rect{})) {
    setup();
}

void SettingsView::setup() {
    addSubview(topBar);
    topBar->addSubview(cancel);
    topBar->addSubview(title);
    topBar->addSubview(confirm);
    addSubview(divider);
    addSubview(buttonsContainer);
    buttonsContainer->addSubview(acceptAll);
    buttonsContainer->addSubview(denyNonEssential);
    addSubview(settingsTable);

    cancel->setAccessibilityIdentifier(std::string(kSettingsCancelIdentifier));
    confirm->setAccessibilityIdentifier(std::string(kSettingsConfirmIdentifier));
    acceptAll->setAccessibilityIdentifier(std::string(kSettingsAcceptAllIdentifier));
    denyNonEssential->setAccessibilityIdentifier(std::string(kSettingsDenyNonEssentialIdentifier));

    // The closures send through the view, held weakly, once `send` is set.
    auto on = [this](auto& control, SettingsViewAction action) {
        using C = std::remove_cvref_t<decltype(control)>;
        // sendClosure is called at the tap, not during setup, because setup runs in the
        // constructor, before a send can have been installed. The type C gives the handler the
        // control's concrete class, which for confirm is ImageButton.
        brasko::setAction<C>(control, ui::ControlEvent::touchUpInside,
                             [this, action](C&) { sendClosure(action)(); });
    };
    on(*cancel, {SettingsViewAction::DidTapCancel{}});
    on(*confirm, {SettingsViewAction::DidTapConfirm{}});
    on(*acceptAll, {SettingsViewAction::DidTapAcceptAll{}});
    on(*denyNonEssential, {SettingsViewAction::DidTapDenyNonEssential{}});

    using In = SettingsTableViewContainerAction;
    // Translates the table's own actions into this screen's, so that the reducer handles a single
    // action type. Every alternative needs its own branch, since the lambda has no fallback
    // return.
    settingsTable->setSend([this](const In& action) {
        SettingsViewAction out = std::visit(
            [](const auto& a) -> SettingsViewAction {
                using A = std::decay_t<decltype(a)>;
                if constexpr (std::is_same_v<A, In::DidToggleExpandableCell>)
                    return {SettingsViewAction::DidToggleCategory{a.category, a.enabled}};
                if constexpr (std::is_same_v<A, In::DidTapExpandSubCells>)
                    return {SettingsViewAction::DidTapExpandCategory{a.category}};
                if constexpr (std::is_same_v<A, In::DidToggleSubCell>)
                    return {SettingsViewAction::DidToggleTracker{a.trackerInfo, a.enabled}};
                if constexpr (std::is_same_v<A, In::DidTapSubCellInfoButton>)
                    return {SettingsViewAction::DidTapTrackerInfoButton{a.trackerInfo}};
            },
            action.value);
        sendClosure(out)();
    });
}

// Without a model the subviews keep what they last showed. The old model serves only to decide
// whether the confirm icon is drawn again.
void SettingsView::update(const std::optional<SettingsVM>& oldModel) {
    const auto& vm = model();
    if (!vm) return;
    const auto& style = vm->style;
    style.settingsView().style(*this);
    style.settingsTopBar().style(*topBar);
    style.settingsDivider().style(*divider);
    style.settingsCancel().style(*cancel, std::string(kSettingsCancelTitle));
    style.settingsTitle().style(*title, platform::uppercased(Localizable::PrivacySettings::title()));
    // The style draws the icon at each call: only a new style draws it again.
    if (!oldModel || oldModel->style.settingsConfirm() != style.settingsConfirm())
        style.settingsConfirm().style(*confirm, true);
    settingsTable->setModel(vm->settingsTableViewVM);
    style.settingsAcceptAll().style(*acceptAll, Localizable::PrivacySettings::accept());
    style.settingsDenyNonEssential().style(*denyNonEssential, Localizable::PrivacySettings::deny());
    // The titles and styles set above change the sizes that layoutSubviews measures, so the frames
    // have to be computed again.
    setNeedsLayout();
}

// The order matters, as later frames are read from earlier ones: the divider hangs below the top
// bar, accept is placed beside deny, the container wraps both buttons, and the table fills the gap
// between divider and container.
void SettingsView::layoutSubviews() {
    FrittelView::layoutSubviews();
    const double width = bounds().width();
    const double safeTop = safeAreaInsets().top;

    topBar->setFrame({0, 0, width, 63});
    const ui::Size cancelSize = cancel->intrinsicContentSize();
    cancel->setFrame({20, safeTop + 14, cancelSize.width, cancelSize.height});
    // Leaves 100 points on either side for the buttons: a width of 375 gives a title from x 100 to
    // 275, clear of confirm, which starts at 314. The maximum keeps the width from going negative
    // in views narrower than 200.
    const double titleWidth = std::max(0.0, width - 200);
    title->setFrame({100, safeTop + 20, titleWidth, title->sizeThatFits({titleWidth, 1e7}).height});
    confirm->setFrame({width - 25 - 36, safeTop + 14, 36, 36});
    divider->setFrame({0, topBar->frame().maxY(), width, 0.5});

    // The caps keep both buttons on one row. At a width of 400, deny takes at most 240 and accept
    // at most 120, which with the gap of 20 makes 380. The row is sure to fit from a width of 200
    // upwards.
    const double denyWidth = std::min(denyNonEssential->sizeThatFits({1e7, 42}).width, 0.6 * width);
    denyNonEssential->setFrame({0, denyNonEssential->frame().minY(), denyWidth, 42});
    const ui::Rect deny = denyNonEssential->frame();
    const double acceptWidth = std::min(acceptAll->sizeThatFits({1e7, 42}).width, 0.3 * width);
    // Subtracting 21, half the height of 42, centres accept on deny.
    acceptAll->setFrame({deny.maxX() + 20, deny.midY() - 21, acceptWidth, 42});
    const ui::Rect accept = acceptAll->frame();
    // The container is shrunk to the buttons so that the pair can be centred. With deny 150 and
    // accept 80 wide, the wrap is 250, which puts the container at x 75 in a width of 400.
    const double wrapWidth = std::max(deny.maxX(), accept.maxX());
    const double wrapHeight = std::max(deny.maxY(), accept.maxY());
    buttonsContainer->setFrame({(width - wrapWidth) / 2, bounds().height() - 25 - wrapHeight, wrapWidth, wrapHeight});

    const double tableTop = divider->frame().maxY();
    // The table ends 10 points above the buttons. The maximum matters in a layout with little or
    // no height, where the container's top lies above the divider and the difference is negative.
    settingsTable->setFrame({20, tableTop, std::max(0.0, width - 40),
                             std::max(0.0, buttonsContainer->frame().minY() - 10 - tableTop)});
}

// Narrows the store to what the view needs: states are mapped to view models, while actions pass
// through unchanged because view and reducer share the same type.
std::shared_ptr<SettingsViewController> SettingsViewController::withStateStore(
    frittel::StorePtr<SettingsState, SettingsViewAction> store, Callback onViewWillAppear, Callback onViewDidAppear,
    Callback onViewWillDisappear, Callback onViewDidDisappear) {
    auto scoped = frittel::scope<std::optional<SettingsVM>, SettingsViewAction, SettingsState, SettingsViewAction>(
        std::move(store), [](const SettingsState& state) { return SettingsVM::fromState(state); },
        [](const SettingsViewAction& action) { return action; });
    return std::make_shared<SettingsViewController>(std::move(scoped), std::move(onViewWillAppear),
                                                    std::move(onViewDidAppear), std::move(onViewWillDisappear),
                                                    std::move(onViewDidDisappear));
}

std::shared_ptr<SettingsViewController> SettingsViewController::fromCoder() {
    platform::fatalError(frittel::kInitCoderMessage);
}

// Sends the controller to the reducer, which needs it later to present alerts and to dismiss the
// screen. shared_from_this requires the controller to be owned by a shared_ptr already, as it is
// when built by withStateStore.
void SettingsViewController::loadView() {
    frittel::FrittelViewController<SettingsView>::loadView();
    auto self = std::static_pointer_cast<ui::ViewController>(shared_from_this());
    viewStore().send({SettingsViewAction::OnLoadView{std::move(self)}});
}

// The view also disappears when something else covers it, so the action is sent only for a real
// dismissal. The reducer then tells a swipe from a button tap.
void SettingsViewController::viewDidDisappear(bool animated) {
    if (isBeingDismissed()) viewStore().send({SettingsViewAction::OnViewDidDisappear{}});
    frittel::FrittelViewController<SettingsView>::viewDidDisappear(animated);
}

std::shared_ptr<SettingsViewController> makeSettingsViewController(SettingsState initial,
                                                                   SettingsViewEnvironment environment) {
    auto store = frittel::makeStore<SettingsState, SettingsViewAction>(
        std::move(initial), SettingsViewReducer{std::move(environment)}.asReducer());
    // The lifecycle callbacks can stay empty because loading and disappearing reach the reducer as
    // actions.
    auto noop = [](frittel::FrittelViewController<SettingsView>&) {};
    return SettingsViewController::withStateStore(std::move(store), noop, noop, noop, noop);
}

}  // namespace zntlegal
