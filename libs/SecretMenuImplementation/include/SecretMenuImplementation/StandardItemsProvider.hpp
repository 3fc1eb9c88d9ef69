#pragma once
// The menu's built-in rows and what they need: the state explorer, a page
// with one browsable row per registered state slice. Libraries file state
// slices through `SecretMenu::registerStandardItems`; the item storage adds
// them here under its lock and asks for the rows each time it builds the
// menu view.
//
//   StandardItemsProvider provider;
//   provider.add({StandardItem::state("Backend", [] { return ExploredValue(snapshot()); })});
//   Item row = provider.stateExplorer.item();   // "🔎 State Explorer"
//
// Not thread-safe: the owner serialises `add` with taking copies.
#include <string>
#include <vector>

#include "SecretMenu/SecretMenu.hpp"

namespace secretmenu {

struct StandardItemsProvider {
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

    StateExplorer stateExplorer;

    /// Files every request in list order: state slices into the explorer.
    void add(const std::vector<StandardItem>& items);
};

}  // namespace secretmenu
