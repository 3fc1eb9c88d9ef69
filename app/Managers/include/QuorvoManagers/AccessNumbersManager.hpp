#pragma once
// The process-wide keeper of the recording line's access numbers: fetches
// the list from the app API, orders it for the user's country, keeps the
// chosen number and an optional user-edited dial string, persists all three
// in the standard user defaults across launches, drops a choice the service
// no longer offers, and keeps the one address-book entry that holds the
// number to dial. `callAccessNumber` and `callNumber` place the call through
// the system's dial URL.
//
// Notifications (default centre, no object, no user information):
// WillRefresh when a refresh starts; DidRefresh when it succeeded or was
// cancelled; RefreshFailed (after `errorRefresh` is set); AccessNumberSelected
// after every change of the choice; AccessNumberNotValid when a fresh list no
// longer holds the choice (after it was cleared).
//
//   auto manager = AccessNumbersManager::shared();   // set up: stored list, choice, first refresh
//   manager->selectAccessNumber(manager->accessNumbers().front(), std::nullopt);
//   if (!callAccessNumber()) { /* nothing chosen, or no telephony */ }
//
// Threading: main queue only. Sorting and archiving a fetched list and the
// membership test of the choice run on a global queue; the fields are
// assigned and the notifications posted back on the main queue.
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "QuorvoSDK/AccessNumberObject.hpp"
#include "platform/foundation/Error.hpp"

namespace quorvo::managers {

class AccessNumbersManager : public std::enable_shared_from_this<AccessNumbersManager> {
public:
    using Number = std::shared_ptr<const sdk::AccessNumberObject>;

    static constexpr std::string_view accessNumbersKey = "AccessNumbersManager.AccessNumbers";
    static constexpr std::string_view selectedAccessNumberKey = "AccessNumbersManager.SelectedAccessNumber";
    static constexpr std::string_view dialStringKey = "AccessNumbersManager.DialString";

    static constexpr std::string_view notificationWillRefresh = "AccessNumbersManager.NotificationWillRefresh";
    static constexpr std::string_view notificationDidRefresh = "AccessNumbersManager.NotificationDidRefresh";
    static constexpr std::string_view notificationRefreshFailed = "AccessNumbersManager.NotificationRefreshFailed";
    static constexpr std::string_view notificationAccessNumberSelected =
        "AccessNumbersManager.NotificationAccessNumberSelected";
    static constexpr std::string_view notificationAccessNumberNotValid =
        "AccessNumbersManager.NotificationAccessNumberNotValid";

    /// The shared manager; creating it runs `setup`. A reset drops it.
    static std::shared_ptr<AccessNumbersManager> shared();

    /// The error of the last failed refresh; never cleared.
    std::optional<platform::Error> errorRefresh;
    bool isRefreshing = false;
    /// The chosen number.
    Number selected;
    bool hasInitialized = false;

    /// The current list, in display order.
    const std::vector<Number>& accessNumbers() const { return accessNumbers_; }
    /// The dial string the user edited for the chosen number.
    const std::optional<std::string>& dialString() const { return dialString_; }

    /// Observes the session's end and the contacts permission, restores the
    /// stored list and choice, then refreshes. Runs once.
    void setup();
    /// Fetches the list again; dropped while a refresh runs.
    void refresh();
    /// The new choice (absent values clear it): stored, the contact
    /// rewritten, AccessNumberSelected posted.
    void selectAccessNumber(Number number, std::optional<std::string> dialString);
    /// The number to dial: the filtered dial string when there is one (maybe
    /// empty); else the chosen number formatted for mobile dialling and
    /// filtered, or its filtered raw text when that gives nothing; absent
    /// without a chosen phone number.
    std::optional<std::string> dialNumber() const;
    /// The characters a dialler takes: digits and "+ , * # ;" (every other
    /// character dropped).
    static std::string filterDialString(std::string_view text);
    /// Rewrites the access-number contact for `dialNumber`, or deletes it.
    void updateContact();
    /// The name of the access-number contact.
    static std::string contactName();

    /// The user's own country first (by `currentRegionCode`, then by the
    /// locale's region), each group by country name then location, a
    /// missing value first; the given order between equals.
    static std::vector<Number> sortAccessNumbers(std::vector<Number> numbers);

    void loadAccessNumbers();
    void loadSelectedAccessNumber();
    void validateSelectedAccessNumber();
    void notificationSessionDeleted();
    void notificationPermissionChanged();

private:
    std::vector<Number> accessNumbers_;
    std::optional<std::string> dialString_;
};

/// Dials the shared manager's `dialNumber` through "tel://": false, and
/// nothing reported or opened, when there is none, the URL is invalid or the
/// device cannot open it; else reports "main_intiate_call" and opens it.
bool callAccessNumber();
/// The same for `number` as given, without the visual separators of a
/// "tel:" number ("-", ".", "(", ")"): "+1-888-555-0142" dials
/// "tel://+18885550142". A number without a digit, or with any other
/// character a dialler does not take (see `filterDialString`; a space, "/",
/// "?", "%"), is refused.
bool callNumber(const std::string& number);

}  // namespace quorvo::managers
