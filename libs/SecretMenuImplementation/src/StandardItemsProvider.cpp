/*
 * Makes the built-in staff rows and takes in the identifiers and states that callers add. The rows
 * carry copies of what they need and build their pages when asked, away from the main thread;
 * showing the inspector goes back to the main actor. An added state therefore appears in rows made
 * after it, not in those already handed out.
 */
#include "SecretMenuImplementation/StandardItemsProvider.hpp"

#include "platform/concurrency/GlobalExecutor.hpp"
#include "platform/concurrency/Hop.hpp"
#include "platform/concurrency/MainActor.hpp"

namespace secretmenu {

Item StandardItemsProvider::StateExplorer::item() const {
    return Item::menu(Item::Content::make("State Explorer", "🔎"),
                      [slices = stateSlices]() -> platform::Task<Items> {
                          co_await platform::hopTo(platform::globalExecutor());
                          Items rows;
                          rows.reserve(slices.size());
                          for (const auto& slice : slices) {
                              // The state is read at each build of the page, so reopening it shows
                              // current values; a slice without a reader gets a default value.
                              ExploredValue value = slice.state ? slice.state() : ExploredValue();
                              rows.push_back(Item::explored(Item::Content::make(slice.name), std::move(value)));
                          }
                          co_return rows;
                      });
}

namespace {

AlertResult toggleRecording(NetworkInspectorWitness witness) {
    co_await platform::hopTo(platform::globalExecutor());
    // The recorder's own state decides, not the value the switch sends, so a switch that is out of
    // date still flips the recording.
    if (witness.isStarted()) {
        witness.stop();
    } else {
        witness.start();
    }
    co_return std::nullopt;
}

AlertResult showInspector(NetworkInspectorWitness witness) {
    co_await platform::MainActor::hop();
    witness.show();
    co_return std::nullopt;
}

}  // namespace

Item StandardItemsProvider::NetworkInspector::item() const {
    return Item::menu(
        Item::Content::make("Network Inspector", "🕵️", "Network requests can be slowed down when this is enabled"),
        [witness = witness]() -> platform::Task<Items> {
            co_await platform::hopTo(platform::globalExecutor());
            // The switch receives the function and can ask again, while the button receives the
            // answer of this moment. It therefore becomes usable only when the page is rebuilt
            // after a toggle.
            co_return Items{Item::toggle(Item::Content::make("Inspector Status"), true, witness.isStarted,
                                         [witness](bool) { return toggleRecording(witness); }),
                            Item::action(Item::Content::make("Open Inspector"), witness.isStarted(),
                                         [witness] { return showInspector(witness); })};
        });
}

void StandardItemsProvider::add(const std::vector<StandardItem>& items) {
    // The order of the additions is kept, and duplicates are not filtered.
    for (const auto& item : items) {
        if (const auto* id = std::get_if<StandardItem::Id>(&item.value)) {
            ids.extraIDs.push_back({id->accessLevel, id->name, id->id});
        } else if (const auto* state = std::get_if<StandardItem::State>(&item.value)) {
            stateExplorer.stateSlices.push_back({state->name, state->object});
        }
    }
}

Items StandardItemsProvider::wrenletItems() const {
    return Items{stateExplorer.item(), networkInspector.item(), tinglet.item()};
}

}  // namespace secretmenu
