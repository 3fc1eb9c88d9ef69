/*
 * Keeps the list of access numbers and the user's chosen one in memory and in user defaults, and
 * mirrors the chosen one into a contact. First use restores the stored state and starts a refresh;
 * a fetched list is sorted and archived off the main queue, published on main and then used to
 * check the choice. Changes of the choice go through selectAccessNumber, which stores it, updates
 * the contact and announces it. The free functions at the end open a "tel" URL.
 */
#include "QuorvoManagers/AccessNumbersManager.hpp"

#include <algorithm>

#include "QuorvoLocalization/Localization.hpp"
#include "QuorvoManagers/AnalyticsManager.hpp"
#include "QuorvoManagers/ContactsManager.hpp"
#include "QuorvoManagers/PhoneFormat.hpp"
#include "QuorvoSDK/AccessNumbersService.hpp"
#include "QuorvoSDK/Notifications.hpp"
#include "QuorvoSDK/QuorvoSDK.hpp"
#include "platform/app/Application.hpp"
#include "platform/concurrency/DispatchQueue.hpp"
#include "platform/core/Console.hpp"
#include "platform/core/SharedInstance.hpp"
#include "platform/foundation/JSONDecoder.hpp"
#include "platform/foundation/JSONEncoder.hpp"
#include "platform/foundation/Locale.hpp"
#include "platform/foundation/NSKeyedArchiver.hpp"
#include "platform/foundation/NSKeyedUnarchiver.hpp"
#include "platform/foundation/NotificationCenter.hpp"
#include "platform/foundation/UserDefaults.hpp"
#include "platform/uikit/Image.hpp"

namespace quorvo::managers {
namespace {

using Number = AccessNumbersManager::Number;

platform::SharedInstance<AccessNumbersManager>& accessNumbersInstance() {
    static platform::SharedInstance<AccessNumbersManager> shared("quorvo.AccessNumbersManager");
    return shared;
}

void post(std::string_view name) { platform::NotificationCenter::defaultCenter()->post(std::string(name)); }

auto defaults() { return platform::UserDefaults::standard(); }

// A missing text stays missing. The unsigned char parameter matters because std::tolower is
// undefined for most negative values.
std::optional<std::string> lowered(std::optional<std::string> text) {
    if (text) std::transform(text->begin(), text->end(), text->begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

/// -1, 0 or 1: a missing value first, then plain byte order.
int compareOptional(const std::optional<std::string>& a, const std::optional<std::string>& b) {
    if (a == b) return 0;
    if (!a) return -1;
    if (!b) return 1;
    return *a < *b ? -1 : 1;
}

// False means nothing was opened: no URL could be made, or no application takes it. The event is
// tracked only past both checks, so refused numbers are not counted.
bool dialURL(const std::string& number) {
    const auto url = platform::URL::make("tel://" + number);
    if (!url) return false;
    auto application = platform::app::Application::shared();
    if (!application->canOpenURL(*url)) return false;
    AnalyticsManager::shared()->trackEvent(AnalyticsEvent::mainIntiateButton);
    application->open(*url);
    return true;
}

}  // namespace

// Setup runs on the finished object and not in the constructor, because it calls
// shared_from_this(), which throws until a shared_ptr owns the manager.
std::shared_ptr<AccessNumbersManager> AccessNumbersManager::shared() {
    return accessNumbersInstance().get([] { return std::make_shared<AccessNumbersManager>(); },
                          [](AccessNumbersManager& manager) { manager.setup(); });
}

void AccessNumbersManager::setup() {
    // A second run would add both observers again, and each notification would then be handled
    // twice.
    if (hasInitialized) return;
    hasInitialized = true;
    sdk::AccessNumberObject::registerArchiveClass();
    auto center = platform::NotificationCenter::defaultCenter();
    std::weak_ptr<AccessNumbersManager> weak = weak_from_this();
    center->addObserver(shared_from_this(), std::string(sdk::NotificationSessionDeleted), nullptr,
                        [weak](const platform::Notification&) {
                            if (auto self = weak.lock()) self->notificationSessionDeleted();
                        });
    center->addObserver(shared_from_this(), std::string(ContactsManager::notificationPermissionChanged), nullptr,
                        [weak](const platform::Notification&) {
                            if (auto self = weak.lock()) self->notificationPermissionChanged();
                        });
    loadAccessNumbers();
    loadSelectedAccessNumber();
    refresh();
}

void AccessNumbersManager::loadAccessNumbers() {
    const auto data = defaults()->data(accessNumbersKey);
    if (!data) return;
    const auto root = platform::NSKeyedUnarchiver::unarchiveObject(*data);
    const auto* array = root ? root->get_if<platform::ArchiveValue::Array>() : nullptr;
    if (!array) return;
    // Collected aside first, so that a foreign item halfway through leaves the current list as it
    // was.
    std::vector<Number> numbers;
    for (const auto& item : *array) {
        auto number = item.object<sdk::AccessNumberObject>();
        if (!number) return;  // an array of anything else is not a list of access numbers
        numbers.push_back(std::move(number));
    }
    accessNumbers_ = std::move(numbers);
}

// Restoring goes through selectAccessNumber, so it also writes the choice back, renews the contact
// and posts the selection notification. If decoding throws, the stored number, its dial string and
// the contact are removed together.
void AccessNumbersManager::loadSelectedAccessNumber() {
    const auto data = defaults()->data(selectedAccessNumberKey);
    if (!data) return;
    try {
        auto number = std::make_shared<sdk::AccessNumberObject>(
            platform::JSONDecoder{}.decode<sdk::AccessNumberObject>(*data));
        selectAccessNumber(std::move(number), defaults()->string(dialStringKey));
    } catch (const platform::Error& e) {
        platform::console::print("[AccessNumbersManager] Failed to load the selected access number from disk: " +
                                 e.localizedDescription());
        defaults()->removeObject(selectedAccessNumberKey);
        defaults()->removeObject(dialStringKey);
        ContactsManager::shared()->deleteContactsNamed(contactName());
    }
}

// One refresh runs at a time: a call during another returns without a notification. The flag stays
// set through the background sort, and each outcome clears it before its notification, so an
// observer may start the next refresh at once.
void AccessNumbersManager::refresh() {
    if (isRefreshing) return;
    isRefreshing = true;
    post(notificationWillRefresh);
    std::weak_ptr<AccessNumbersManager> weak = weak_from_this();
    auto service = sdk::QuorvoSDK::shared()->accessNumbers;
    auto onSuccess = [weak](std::vector<std::shared_ptr<sdk::AccessNumberObject>> fetched) {
        if (weak.expired()) return;
        std::vector<Number> numbers(fetched.begin(), fetched.end());
        platform::DispatchQueue::global(platform::DispatchQoS::userInitiated).async([weak, numbers = std::move(numbers)] {
            auto sorted = sortAccessNumbers(numbers);
            platform::ArchiveValue::Array root;
            for (const auto& n : sorted) root.emplace_back(std::const_pointer_cast<sdk::AccessNumberObject>(n));
            std::optional<platform::Data> archive;
            try {
                archive = platform::NSKeyedArchiver::archivedData(platform::ArchiveValue(std::move(root)));
            } catch (const platform::Error& e) {
                platform::console::print("[AccessNumbersManager] Failed to archive the access numbers: " +
                                         e.localizedDescription());
            }
            // Both fields are published on main, so readers there never see half a list.
            platform::DispatchQueue::main().async([weak, sorted = std::move(sorted), archive = std::move(archive)] {
                auto self = weak.lock();
                if (!self) return;
                self->isRefreshing = false;
                self->accessNumbers_ = sorted;
                // If archiving failed, the new list is still used in memory and the stored one
                // stays as it was.
                if (archive) defaults()->set(platform::PropertyList(*archive), accessNumbersKey);
                post(notificationDidRefresh);
                self->validateSelectedAccessNumber();
            });
        });
    };
    // A cancelled fetch posts the same notification as a finished one, but the list is unchanged
    // and the selection is not checked.
    auto onCancelled = [weak] {
        auto self = weak.lock();
        if (!self) return;
        self->isRefreshing = false;
        post(notificationDidRefresh);
    };
    auto onFailure = [weak](const platform::Error& error, bool) {
        auto self = weak.lock();
        if (!self) return;
        platform::console::print("[AccessNumbersManager] Failed to download the access numbers: " +
                                 error.localizedDescription());
        self->isRefreshing = false;
        self->errorRefresh = error;
        post(notificationRefreshFailed);
    };
    // Without a service the failure path runs directly, so the announced refresh still ends: the
    // flag is cleared and the failure posted.
    if (!service) {
        onFailure(sdk::AccessNumbersService::makeError(0, "The access numbers service is not available"), false);
        return;
    }
    service->fetchAccessNumbers(std::move(onSuccess), std::move(onCancelled), std::move(onFailure));
}

// Places numbers of the current region first, then those of the locale's region, then the rest:
// with "de" current and "us" as the locale's, the codes fr, us, de come out as de, us, fr. Only
// the regions are lowered, so a number's code must itself be in lower case to match. Null entries
// are dropped, which the later dereferences rely on.
std::vector<Number> AccessNumbersManager::sortAccessNumbers(std::vector<Number> numbers) {
    const auto own = lowered(ui::currentRegionCode());
    const auto localeRegion = lowered(platform::Locale::current().regionCode());
    std::vector<Number> groups[3];
    for (auto& n : numbers) {
        if (!n) continue;
        if (n->countryCode && n->countryCode == own) groups[0].push_back(std::move(n));
        else if (n->countryCode == localeRegion) groups[1].push_back(std::move(n));
        else groups[2].push_back(std::move(n));
    }
    std::vector<Number> sorted;
    for (auto& group : groups) {
        std::vector<std::pair<std::optional<std::string>, Number>> named;
        // The name is fetched once per number, not in each comparison. std::move is only a cast
        // here, so countryName() still sees the number whichever argument is evaluated first.
        for (auto& n : group) named.emplace_back(n->countryName(), std::move(n));
        // Sorts by country name, then location, missing values first: Canada without a location,
        // Canada with Toronto, Chile. Numbers equal in both keep their incoming order.
        std::stable_sort(named.begin(), named.end(), [](const auto& a, const auto& b) {
            if (const int byName = compareOptional(a.first, b.first); byName != 0) return byName < 0;
            return compareOptional(a.second->location, b.second->location) < 0;
        });
        for (auto& [name, n] : named) sorted.push_back(std::move(n));
    }
    return sorted;
}

// Compares by value, because a refresh brings new objects for the same numbers. The search works
// on copies of the pointer and the list, so main may replace its own meanwhile; an empty list
// matches nothing and clears the selection.
void AccessNumbersManager::validateSelectedAccessNumber() {
    if (!selected) return;
    std::weak_ptr<AccessNumbersManager> weak = weak_from_this();
    platform::DispatchQueue::global(platform::DispatchQoS::userInitiated)
        .async([weak, chosen = selected, list = accessNumbers_] {
            const bool found = std::any_of(list.begin(), list.end(), [&](const Number& n) { return *n == *chosen; });
            if (found) return;
            platform::DispatchQueue::main().async([weak] {
                auto self = weak.lock();
                if (!self) return;
                // This posts the selection notification first, so the selection is already gone
                // when the "not valid" notification follows.
                self->selectAccessNumber(nullptr, std::nullopt);
                post(notificationAccessNumberNotValid);
            });
        });
}

// The members are set first because updateContact() reads them through dialNumber(); the post
// comes last, after storing and the contact update. The dial string is stored apart from the
// number: passing none removes its key, and a null number with none clears the choice altogether.
void AccessNumbersManager::selectAccessNumber(Number number, std::optional<std::string> dialString) {
    selected = std::move(number);
    dialString_ = std::move(dialString);
    if (selected) {
        try {
            platform::JSONEncoder encoder;
            encoder.outputFormatting = platform::JSONEncoder::OutputFormatting::prettyPrinted;
            defaults()->set(platform::PropertyList(encoder.encode(*selected)), selectedAccessNumberKey);
        } catch (const platform::Error& e) {
            platform::console::print("[AccessNumbersManager] Failed to save selected access number to disk: " +
                                     e.localizedDescription());
        }
    } else {
        defaults()->removeObject(selectedAccessNumberKey);
    }
    if (dialString_) defaults()->set(platform::PropertyList(*dialString_), dialStringKey);
    else defaults()->removeObject(dialStringKey);
    updateContact();
    post(notificationAccessNumberSelected);
}

// Letters are dropped, not turned into keypad digits: "+1 (555) 555-0100,,12#" becomes
// "+15555550100,,12#". Comma and semicolon stay, since diallers read them as pause and wait.
std::string AccessNumbersManager::filterDialString(std::string_view text) {
    std::string out;
    for (char c : text) {
        if ((c >= '0' && c <= '9') || c == '+' || c == ',' || c == '*' || c == '#' || c == ';') out += c;
    }
    return out;
}

// A dial string wins over the selected number even when filtering leaves nothing of it: "abc"
// gives an empty text, not a missing one, so callers must test for both.
std::optional<std::string> AccessNumbersManager::dialNumber() const {
    if (dialString_) return filterDialString(*dialString_);
    if (!selected || !selected->phoneNumber) return std::nullopt;
    const auto formatted = PhoneFormat::shared()->formatForMobileDialing(*selected->phoneNumber);
    // A formatting error counts as an empty result and leads to the same fallback, the number as
    // stored, filtered.
    auto filtered = filterDialString(formatted ? *formatted : std::string());
    if (!filtered.empty()) return filtered;
    return filterDialString(*selected->phoneNumber);
}

// Deleting finds the contact by this name, so creation and removal must use the same text.
std::string AccessNumbersManager::contactName() {
    return ui::localize("text.access_number_contact", ui::appShortName());
}

void AccessNumbersManager::updateContact() {
    auto contacts = ContactsManager::shared();
    // An empty dial number (a dial string without a digit) holds nothing to
    // call: the entry goes, as without a number, and no contact is matched
    // against an empty number.
    if (const auto number = dialNumber(); number && !number->empty()) {
        contacts->replaceContact(contactName(), *number, platform::ui::Image::named("Icon.Square"));
    } else {
        contacts->deleteContactsNamed(contactName());
    }
}

// Ending the session removes the selection, the dial string and with them the contact; the list
// itself stays.
void AccessNumbersManager::notificationSessionDeleted() { selectAccessNumber(nullptr, std::nullopt); }

void AccessNumbersManager::notificationPermissionChanged() { updateContact(); }

bool callAccessNumber() {
    const auto number = AccessNumbersManager::shared()->dialNumber();
    // "tel://" alone would open the dialler with nothing to call.
    if (!number || number->empty()) return false;
    return dialURL(*number);
}

namespace {

// RFC 3966's visual separators: written between the digits of a "tel:"
// number for reading, they are no part of what is dialled.
bool isVisualSeparator(char c) { return c == '-' || c == '.' || c == '(' || c == ')'; }

}  // namespace

bool callNumber(const std::string& number) {
    // Only what a dialler takes goes into "tel://": a number from outside
    // (the service's DID) is dialled with its digits and signs as given,
    // without its visual separators ("+1-888-555-0142", "+1.888.555.0142");
    // one with any other character (a space is no separator), or without a
    // digit, is not dialled.
    std::string dialled;
    for (char c : number) {
        if (!isVisualSeparator(c)) dialled.push_back(c);
    }
    const bool hasDigit = std::any_of(dialled.begin(), dialled.end(), [](char c) { return c >= '0' && c <= '9'; });
    // Filtering must change nothing: "+1 888 555 0142" still has its spaces here, loses them in
    // the filter and is refused, while "+1-888-555-0142" arrives as "+18885550142" and passes.
    // "*#" would survive the filter but has no digit.
    if (!hasDigit || AccessNumbersManager::filterDialString(dialled) != dialled) return false;
    return dialURL(dialled);
}

}  // namespace quorvo::managers
