/*
 * Fills the secret menu with actions that reset or outdate a user's legal documents, and with one
 * that shows the data sharing notice and its opt-out. registerSecretMenuItems hands over closures,
 * so sections and alerts are built when the menu calls them and not at registration. An action
 * returns a task whose result is the alert to show. The closures hold the backend by copy and the
 * analytics manager by shared pointer, so both outlive the registering call.
 */
#include "ZNTLegalImplementation/LegalMenuItems.hpp"

#include <array>
#include <functional>

#include "Tinglet/ErrorInfo.hpp"
#include "ZNTLegalImplementation/PrivacyAnalytics.hpp"
#include "ZNTLegalImplementation/LegalRequests.hpp"

namespace zntlegal {

namespace {

using secretmenu::Alert;
using secretmenu::Item;
using secretmenu::Items;

enum class DocumentKind { termsOfService, privacyNotice, all };
constexpr std::array<DocumentKind, 3> allDocumentKinds{DocumentKind::termsOfService, DocumentKind::privacyNotice,
                                                       DocumentKind::all};

const char* title(DocumentKind kind) {
    switch (kind) {
        case DocumentKind::termsOfService: return "Terms of Service";
        case DocumentKind::privacyNotice: return "Privacy notice";
        case DocumentKind::all: return "ToS and PN";
    }
    // The cases above cover the enum, so this serves just a value cast from outside it.
    return "";
}

using Request = platform::Task<void> (*)(LegalBackend);

constexpr const char* dataSharingTitle = "Data sharing for aggregated analysis";
constexpr const char* dataSharingDescription =
    "We collect some data to produce aggregated statistics and improve our product.";

/// The requests of a kind, in order (terms first for `all`); the first
/// failure ends the action with its alert.
platform::Task<std::optional<Alert>> runLegalRequest(LegalBackend backend, DocumentKind kind, Request terms, Request privacy) {
    // Each test below leaves out the one document that is not wanted: termsOfService gives
    // {terms}, privacyNotice gives {privacy}, and `all` passes both tests and gives {terms,
    // privacy}.
    std::vector<Request> requests;
    if (kind != DocumentKind::privacyNotice) requests.push_back(terms);
    if (kind != DocumentKind::termsOfService) requests.push_back(privacy);
    try {
        for (Request request : requests) {
            auto sending = request(backend);
            co_await sending;
        }
    } catch (...) {
        // The alert is built inside the handler, where std::current_exception still refers to the
        // caught error. A co_return is allowed here, a co_await is not.
        co_return LegalMenuAlerts::failure(std::current_exception());
    }
    co_return LegalMenuAlerts::success();
}

// Wraps an alert that is already known in a task, so that an action with nothing to await has the
// same return type as one that calls the backend.
platform::Task<std::optional<Alert>> ready(Alert alert) { co_return alert; }

// Makes one action per document kind. The two function pointers are all that separates the Reset
// section from the Outdate one.
Items documentActions(const LegalBackend& backend, Request terms, Request privacy) {
    Items items;
    for (DocumentKind kind : allDocumentKinds) {
        items.push_back(Item::action(Item::Content::make(title(kind)), true, [backend, kind, terms, privacy] {
            return runLegalRequest(backend, kind, terms, privacy);
        }));
    }
    return items;
}

// The parameters are taken by value because the coroutine can run after its caller has returned;
// its frame then holds its own copies.
platform::Task<Items> resetSection(LegalBackend backend, std::shared_ptr<nimbl::NimblManager> nimbl) {
    Items items = documentActions(backend, resetTermsOfService, resetPrivacyNotice);
    // Unlike the documents, this reset calls no backend: it changes the analytics manager at once
    // and then reports success.
    items.push_back(Item::action(Item::Content::make("Tracking Consent"), true, [nimbl] {
        resetPrivacySettings(*nimbl);
        return ready(LegalMenuAlerts::success());
    }));
    co_return items;
}

platform::Task<Items> outdateSection(LegalBackend backend) {
    co_return documentActions(backend, outdateTermsOfService, outdatePrivacyNotice);
}

platform::Task<Items> legalMenu(LegalBackend backend, std::shared_ptr<nimbl::NimblManager> nimbl) {
    co_return Items{
        Item::section(Item::Content::make("🧹 Reset"), [backend, nimbl] { return resetSection(backend, nimbl); }),
        Item::section(Item::Content::make("↩️ Outdate"), [backend] { return outdateSection(backend); }),
    };
}

}  // namespace

Alert LegalMenuAlerts::success() {
    return Alert{"Success", "Operation completed successfully", {Alert::Action::cancel()}, {}};
}

Alert LegalMenuAlerts::failure(const std::exception_ptr& error) {
    return Alert{"Error", "The operation could not be completed.\n " + tinglet::errorLocalizedDescription(error),
                 {Alert::Action::cancel()}, {}};
}

Alert LegalMenuAlerts::dataSharing(const std::shared_ptr<nimbl::NimblManager>& nimbl) {
    const auto stored = storedPrivacySettings(*nimbl);
    const auto entry = stored.find(std::string(kFirstPartyAnalyticsTrackerID));
    // A missing entry and an entry that is not a bool both give a null pointer. They are treated
    // like a stored true, so the opt-out is offered; just a stored false leads to the opted-out
    // text.
    const bool* consent = entry == stored.end() ? nullptr : entry->second.get_if<bool>();
    if (consent && !*consent) {
        return Alert{dataSharingTitle, std::string(dataSharingDescription) + " You opted out.", {Alert::Action::ok()}, {}};
    }
    // The action keeps its own shared pointer, so the manager is still there when the button is
    // tapped later.
    Alert::Action optOut{"Opt-out", platform::ui::AlertActionStyle::destructive,
                         [nimbl](platform::ui::AlertController&) { disableFirstPartyAnalytics(*nimbl); }};
    return Alert{dataSharingTitle,
                 std::string(dataSharingDescription) + " If you like, you can opt-out.",
                 {std::move(optOut), Alert::Action::cancel()},
                 {}};
}

// Registers at two access levels: the Reset and Outdate menu under wrenlet, the data sharing entry
// under regular.
void registerSecretMenuItems(LegalBackend backend, std::shared_ptr<nimbl::NimblManager> nimbl,
                             const secretmenu::SecretMenu::RegisterItems& registerItems) {
    registerItems(secretmenu::AccessLevel::wrenlet, [backend, nimbl] {
        return Items{Item::menu(Item::Content::make("Legal", "👩⚖️"), [backend, nimbl] { return legalMenu(backend, nimbl); })};
    });
    registerItems(secretmenu::AccessLevel::regular, [nimbl] {
        // The alert is made on each tap, so it reflects the consent stored at that moment.
        return Items{Item::action(Item::Content::make(dataSharingTitle, "📊"), true,
                                  [nimbl] { return ready(LegalMenuAlerts::dataSharing(nimbl)); })};
    });
}

}  // namespace zntlegal
