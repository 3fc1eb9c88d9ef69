#include <gtest/gtest.h>

#include "SecretMenuImplementation/StandardItemsProvider.hpp"
#include "platform/testing/World.hpp"

namespace secretmenu {
namespace {

std::vector<std::string> rowTitles(const Items& items) {
    std::vector<std::string> titles;
    for (const auto& item : items) titles.push_back(item.content() ? item.content()->title() : "<view>");
    return titles;
}

TEST(StateExplorer, ListsEachSliceInOrderFetchedOncePerPageLoad) {
    platform::test::World world;
    StandardItemsProvider provider;
    int fetches = 0;
    provider.add({StandardItem::state("Backend", [&] { return ExploredValue(++fetches); }),
                  StandardItem::state("Backend", [] { return ExploredValue(std::string("second")); })});
    Item row = provider.stateExplorer.item();
    EXPECT_EQ(row.content()->displayTitle(), "🔎 State Explorer");
    EXPECT_EQ(row.content()->subtitle(), std::nullopt);
    provider.add({StandardItem::state("Late", [] { return ExploredValue(0); })});
    EXPECT_EQ(fetches, 0) << "building the row fetches nothing";

    const auto* page = row.as<Item::Menu>();
    ASSERT_NE(page, nullptr);
    Items first = world.run(page->items());
    EXPECT_EQ(rowTitles(first), (std::vector<std::string>{"Backend", "Backend"})) << "a later slice waits for the next build";
    EXPECT_EQ(fetches, 1);
    EXPECT_EQ(*first[0].as<Item::Explored>()->value.as<int>(), 1);
    Items second = world.run(page->items());
    EXPECT_EQ(fetches, 2);
    EXPECT_EQ(*second[0].as<Item::Explored>()->value.as<int>(), 2);
    EXPECT_NE(first[0].content()->id, second[0].content()->id);

    EXPECT_EQ(rowTitles(world.run(StandardItemsProvider{}.stateExplorer.item().as<Item::Menu>()->items())),
              std::vector<std::string>{});
}

}  // namespace
}  // namespace secretmenu
