/*
 * Decides when to ask the user for a rating and in which form: the system prompt, the app's own
 * dialog, a custom alert or the store page. Event and launch counts are kept in user defaults and
 * compared with thresholds from the remote configuration. Explicit requests go through
 * requestReview, which weighs the lockdown state against the stored reviewed version. The dialog
 * is held in rootViewController from its creation until its dismissal completes, while delayed
 * blocks hold weak references or fetch the shared instance when they run.
 */
#include "QuorvoManagers/ReviewManager.hpp"

#include <mutex>

#include "ProcessArguments.hpp"
#include "QuorvoApp/LockdownManager.hpp"
#include "QuorvoManagers/AnalyticsManager.hpp"
#include "QuorvoManagers/CorvaneManager.hpp"
#include "QuorvoManagers/RemoteValues.hpp"
#include "QuorvoManagers/SettingsManager.hpp"
#include "QuorvoSDK/AccountManager.hpp"
#include "QuorvoUI/AppDelegateWindow.hpp"
#include "platform/app/Application.hpp"
#include "platform/concurrency/DispatchQueue.hpp"
#include "platform/core/Console.hpp"
#include "platform/core/ResettableSetting.hpp"
#include "platform/core/SharedInstance.hpp"
#include "platform/foundation/Bundle.hpp"
#include "platform/foundation/UserDefaults.hpp"
#include "platform/services/StoreReviewController.hpp"
#include "platform/uikit/Storyboard.hpp"
#include "platform/uikit/Window.hpp"

namespace quorvo::managers {
namespace {

using platform::PropertyList;
using Counters = std::map<std::string, std::int64_t, std::less<>>;

platform::SharedInstance<ReviewManager> sharedReviewManager("quorvo.managers.ReviewManager.shared");
platform::SharedInstance<QvoReviewManager> sharedQvoReviewManager("quorvo.managers.QvoReviewManager.shared");

platform::ResettableSetting<QvoReviewManager::ChainPresenter>& chainPresenter() {
    // Built on first use. The default is an empty presenter, which is why showCustomReviewAlert
    // tests it before calling.
    static platform::ResettableSetting<QvoReviewManager::ChainPresenter> setting(
        "quorvo.managers.QvoReviewManager.chainPresenter", [] { return QvoReviewManager::ChainPresenter{}; });
    return setting;
}

/// A dictionary whose every value is an integer; nothing otherwise.
std::optional<Counters> integerTable(const std::optional<PropertyList::Dictionary>& dictionary) {
    if (!dictionary) return std::nullopt;
    Counters table;
    for (const auto& [key, value] : *dictionary) {
        const auto* number = value.get_if<std::int64_t>();
        // One value that is not an integer rejects the whole table. In track() a stored table like
        // that makes counting start again from empty, and a remote one triggers nothing.
        if (!number) return std::nullopt;
        table.emplace(key, *number);
    }
    return table;
}

/// Whether the table holds the event with a threshold the count has reached.
bool reached(const std::optional<Counters>& table, const std::string& name, std::int64_t count) {
    if (!table) return false;
    auto it = table->find(name);
    // With a threshold of 3 this holds at counts 3, 4, 5 and on, so a trigger keeps firing for
    // later events and not just at the third.
    return it != table->end() && it->second <= count;
}

std::optional<std::string> shortVersion() {
    const auto* value = platform::Bundle::main()->object("CFBundleShortVersionString");
    if (const auto* text = value ? value->stringValue() : nullptr) return *text;
    return std::nullopt;
}

void print(std::string_view line) { platform::console::print(std::string(line)); }

}  // namespace

std::shared_ptr<ReviewManager> ReviewManager::shared() {
    return sharedReviewManager.get([] { return std::make_shared<ReviewManager>(); });
}

void ReviewManager::setAppDelegateWindow(AppDelegateWindow window) { ui::setAppDelegateWindow(std::move(window)); }

void ReviewManager::requestStoreReview() {
    // Stored before the prompt is asked for, so the flag says that a rating was requested, not
    // that the user gave one.
    platform::UserDefaults::standard()->set(PropertyList(true), SettingsManager::keyDidShowRate);
    platform::services::StoreReviewController::requestReview();
}

// Counts the event, writes the whole table back and then checks the new count against two remote
// tables. The tables are independent, so one event can ask for the system prompt and schedule the
// custom alert as well.
void ReviewManager::track(AnalyticsEvent event) {
    auto defaults = platform::UserDefaults::standard();
    Counters counters = integerTable(defaults->dictionary(keyReviewkitTriggeredEvents)).value_or(Counters{});
    const std::string name = rawValue(event);
    const std::int64_t count = (counters.contains(name) ? counters[name] : 0) + 1;
    counters[name] = count;
    PropertyList::Dictionary stored;
    for (const auto& [key, value] : counters) stored.emplace(key, PropertyList(static_cast<long long>(value)));
    defaults->set(PropertyList(std::move(stored)), keyReviewkitTriggeredEvents);

    const auto& configs = CorvaneManager::shared()->configs;
    if (reached(integerTable(remoteDictionary(configs, "trigger_events")), name, count)) requestStoreReview();
    if (reached(integerTable(remoteDictionary(configs, "custom_review_trigger_events")), name, count)) {
        // Runs after track() has returned. Repeated schedules do no harm, because
        // showCustomReviewAlert stops once its stored flag is set.
        platform::DispatchQueue::main().asyncAfter(platform::DispatchTime::now() + customReviewDelay,
                                                   [] { QvoReviewManager::shared()->showCustomReviewAlert(); });
    }
}

// A custom request ends in the store page or the dialog. A request that is not custom uses the
// system prompt or the dialog, and does nothing for a user who has reviewed and is known not to be
// locked down.
void ReviewManager::requestReview(bool custom, const std::string& source) {
    if (detail::hasLaunchArgument(detail::uiTestingArgument)) {
        openStorePage();
        return;
    }
    const std::optional<bool> lockedDown = app::LockdownManager::shared()->isLockedDown;
    // The state may be unknown, and unknown is treated like locked: only an explicit false opens
    // the way to the dialog.
    const bool knownNotLocked = lockedDown == std::optional<bool>(false);
    if (custom) {
        if (!knownNotLocked || hasReviewedBefore()) {
            openStorePage();
        } else {
            showReviewScreen(source);
        }
        return;
    }
    if (!knownNotLocked) {
        requestStoreReview();
    } else if (!hasReviewedBefore()) {
        showReviewScreen(source);
    }
}

bool ReviewManager::hasReviewedBefore() const {
    if (!shortVersion()) return false;
    const auto stored = platform::UserDefaults::standard()->object(keyLastReviewedVersion);
    const auto* text = stored ? stored->stringValue() : nullptr;
    return text && !text->empty();
}

void ReviewManager::showReviewScreen(const std::string& source) {
    if (const auto version = shortVersion()) {
        // Written before the dialog is built, so showing it counts as a review whatever the user
        // then answers.
        platform::UserDefaults::standard()->set(PropertyList(*version), keyLastReviewedVersion);
    }
    // Drops an earlier dialog first. If the storyboard is missing or its controller has another
    // type, the pointer stays null and the check below ends the call.
    rootViewController = nullptr;
    if (platform::ui::Storyboard::exists(ReviewManagerViewController::storyboardName)) {
        rootViewController = std::dynamic_pointer_cast<ReviewManagerViewController>(
            platform::ui::Storyboard(ReviewManagerViewController::storyboardName).instantiateInitialViewController());
    }
    if (!rootViewController) {
        print(missingDialogLine);
        return;
    }
    rootViewController->delegate = weak_from_this();
    rootViewController->source = source;
    std::weak_ptr<ReviewManager> weak = weak_from_this();
    std::weak_ptr<ReviewManagerViewController> dialog = rootViewController;
    // Both captures are weak, so the delay keeps neither object alive. If a second call replaces
    // the dialog in the meantime and nothing else holds the first, its lock fails and only the
    // newer one is presented.
    platform::DispatchQueue::main().asyncAfter(platform::DispatchTime::now() + presentDelay, [weak, dialog] {
        auto self = weak.lock();
        auto controller = dialog.lock();
        if (self && controller) self->present(controller, false, nullptr);
    });
}

void ReviewManager::openStorePage() {
    const auto* value = platform::Bundle::main()->object("App Store URL");
    const auto* text = value ? value->stringValue() : nullptr;
    if (!text) return;
    const auto storeURL = platform::URL::make(*text);
    if (!storeURL) return;
    // Checked after the store address has been parsed, so a UI test opens the substitute site only
    // when the bundle holds a usable store address.
    if (detail::hasLaunchArgument(detail::uiTestingArgument)) {
        if (auto site = platform::URL::make(makersSiteURL)) platform::app::Application::shared()->open(*site);
        return;
    }
    platform::app::Application::shared()->open(*storeURL);
}

void ReviewManager::present(const std::shared_ptr<platform::ui::ViewController>& controller, bool animated,
                            std::function<void()> completion) {
    if (ui::presentOverAppDelegateWindow(controller, animated, std::move(completion)) ==
        ui::Presentation::noAppDelegate) {
        print(missingAppDelegateLine);
    }
}

void ReviewManager::reviewManagerViewControllerDidFinish() {
    if (!rootViewController) return;
    std::weak_ptr<ReviewManager> weak = weak_from_this();
    // The dialog is released in the completion rather than here, so this manager keeps it alive
    // while it is being dismissed.
    rootViewController->dismiss(false, [weak] {
        if (auto self = weak.lock()) self->rootViewController = nullptr;
    });
}

std::shared_ptr<QvoReviewManager> QvoReviewManager::shared() {
    return sharedQvoReviewManager.get([] { return std::make_shared<QvoReviewManager>(); });
}

void QvoReviewManager::setChainPresenter(ChainPresenter presenter) { chainPresenter().set(std::move(presenter)); }

void QvoReviewManager::incrementAppLaunchCount() {
    // Launches without stored account information are not counted.
    if (!sdk::AccountManager::loadStoredInfo()) return;
    setAppLaunchCount(platform::UserDefaults::standard()->integer(keyAppLaunchCount) + 1);
}

void QvoReviewManager::setAppLaunchCount(std::int64_t count) {
    platform::UserDefaults::standard()->set(PropertyList(static_cast<long long>(count)), keyAppLaunchCount);
    const auto threshold = remoteInteger(CorvaneManager::shared()->configs, "review_app_launch_count").value_or(0);
    // Equality, unlike the at-least test for events: with a threshold of 5 only the fifth counted
    // launch schedules the alert. Lowering the remote value from 10 to 5 when the count is already
    // 7 schedules nothing. A missing threshold becomes 0, which a count rising from 1 does not
    // meet.
    if (count != threshold) return;
    std::weak_ptr<QvoReviewManager> weak = weak_from_this();
    platform::DispatchQueue::main().asyncAfter(platform::DispatchTime::now() + showDelay, [weak] {
        if (auto self = weak.lock()) self->showCustomReviewAlert();
    });
}

void QvoReviewManager::showCustomReviewAlert() {
    auto defaults = platform::UserDefaults::standard();
    if (defaults->boolValue(didShowCustomReview)) return;
    // Returns before the flag is stored, so a UI test run does not use up the single showing.
    if (detail::hasLaunchArgument(detail::uiTestingArgument)) return;
    isPresented = true;
    AnalyticsManager::shared()->trackEvent(AnalyticsEvent::reviewAlertShow);
    // Stored before the presenter runs, so a further call, even one made from inside the
    // presenter, stops at the first check.
    defaults->set(PropertyList(true), didShowCustomReview);
    if (const auto presenter = chainPresenter().current()) presenter(*this);
}

}  // namespace quorvo::managers
