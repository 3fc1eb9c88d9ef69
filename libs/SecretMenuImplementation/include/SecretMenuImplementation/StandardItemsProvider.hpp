#pragma once
// The menu's built-in rows and what they need: the identifiers page for
// everybody; for staff the state explorer, the network inspector page and
// the monitoring page. Libraries file extra identifiers and state slices
// through `SecretMenu::registerStandardItems`; the item storage adds them
// here under its lock and asks for rows each time it builds the menu view.
//
//   StandardItemsProvider provider{{porterly, share}, {}, {NetworkInspectorWitness::live()}, {tinglet}};
//   provider.add({StandardItem::state("Backend", [] { return ExploredValue(snapshot()); })});
//   Item ids = provider.idsItem(AccessLevel::regular);   // "🆔 IDs"
//   Items staff = provider.wrenletItems();               // state explorer, network inspector, monitoring
//
// Not thread-safe: the owner serialises `add` with taking copies. Building
// the identifiers row reads every identifier (on the main thread); the pages'
// providers run off the main actor.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "Porterly/PorterlyWitness.hpp"
#include "SecretMenu/SecretMenu.hpp"
#include "SecretMenuImplementation/NetworkInspector.hpp"
#include "Tinglet/Tinglet.hpp"

namespace secretmenu {

/// One identifier as the identifiers page shows it.
struct ID {
    std::string name;
    std::string id;
    friend bool operator==(const ID&, const ID&) = default;
};

/// The alert of one identifier or several: the labels as title (one a
/// line), the value as message when there is at most one, and "Copy to
/// clipboard", "Share to app" and "Cancel" over the lines "label: value".
Alert identifierAlert(const std::vector<ID>& ids, const std::function<void(const std::string&)>& presentShareController);

struct StandardItemsProvider {
    struct IDs {
        struct ExtraID {
            AccessLevel level;
            std::string name;
            std::function<std::optional<std::string>()> fetcher;
        };

        /// Only `allIDs` is used; without one, only the extra identifiers are listed.
        porterly::PorterlyWitness porterly;
        /// Offers a text to the share sheet (from any thread).
        std::function<void(const std::string&)> presentShareController;
        std::vector<ExtraID> extraIDs;

        /// The identifiers listed at `level`, in the order they are collected:
        /// the library's (filtered and labelled), then the extra ones.
        std::vector<ID> collect(AccessLevel level) const;
        /// The "🆔 IDs" page: one row per identifier sorted by label, then
        /// "All IDs".
        Item item(AccessLevel level) const;
    };

    /// One page listing the registered state slices, each fetched when the
    /// page loads (off the main actor) and shown with the value browser.
    struct StateExplorer {
        struct Slice {
            std::string name;
            std::function<ExploredValue()> state;
        };
        std::vector<Slice> stateSlices;

        /// The "🔎 State Explorer" page row over the slices as they are now.
        Item item() const;
    };

    struct NetworkInspector {
        NetworkInspectorWitness witness = NetworkInspectorWitness::noop();
        /// The "🕵️ Network Inspector" page: its recording switch and "Open Inspector".
        Item item() const;
    };

    struct TingletItems {
        tinglet::Tinglet tinglet = tinglet::Tinglet::noop();
        /// The "🕸️ Tinglet" page: the user id, the custom event form, the
        /// user information and the stored set-up answer.
        Item item() const;
    };

    IDs ids;
    StateExplorer stateExplorer;
    NetworkInspector networkInspector;
    TingletItems tinglet;

    /// Files every request in list order: identifiers into `ids`, state
    /// slices into the explorer. Nothing is refused.
    void add(const std::vector<StandardItem>& items);
    /// The identifiers row for the level.
    Item idsItem(AccessLevel level) const { return ids.item(level); }
    /// The staff rows: state explorer, network inspector, monitoring.
    Items wrenletItems() const;
};

}  // namespace secretmenu
