#include "SecretMenuImplementation/StandardItemsProvider.hpp"

#include "platform/concurrency/GlobalExecutor.hpp"
#include "platform/concurrency/Hop.hpp"

namespace secretmenu {

Item StandardItemsProvider::StateExplorer::item() const {
    return Item::menu(Item::Content::make("State Explorer", "🔎"),
                      [slices = stateSlices]() -> platform::Task<Items> {
                          co_await platform::hopTo(platform::globalExecutor());
                          Items rows;
                          rows.reserve(slices.size());
                          for (const auto& slice : slices) {
                              ExploredValue value = slice.state ? slice.state() : ExploredValue();
                              rows.push_back(Item::explored(Item::Content::make(slice.name), std::move(value)));
                          }
                          co_return rows;
                      });
}

void StandardItemsProvider::add(const std::vector<StandardItem>& items) {
    for (const auto& item : items) {
        if (const auto* state = std::get_if<StandardItem::State>(&item.value))
            stateExplorer.stateSlices.push_back({state->name, state->object});
    }
}

}  // namespace secretmenu
