// The app's country catalogue: decoding "Countries.json" and what a consumer
// keeps when the file is missing or broken.
#include <gtest/gtest.h>

#include "ManagersTestSupport.hpp"
#include "QuorvoManagers/Country.hpp"
#include "platform/testing/World.hpp"

using quorvo::managers::Country;
using quorvo::managers::CountryCatalogue;

namespace {

// Checks the catalogue in two steps: decoding raw bytes, where one bad element refuses the whole
// list, and loading from the main bundle, where a consumer gets an empty list instead of an error.
// The loading test rewrites the bundle between its checks.
TEST(CountryCatalogueDecode, KeepsTheArrayOrderIgnoresOtherMembersAndRefusesAnyBadElement) {
    auto decoded = CountryCatalogue::decode(platform::Data::fromString(
        R"([{"name":"Albania","code":"AL","dialCode":"+355","flag":"x"},{"name":"Åland","code":"AX","dialCode":"+358"}])"));
    ASSERT_TRUE(decoded);
    EXPECT_EQ(*decoded, (std::vector<Country>{{"Albania", "AL", "+355"}, {"Åland", "AX", "+358"}}));

    // In order: a member missing, a number for a string, a name in the wrong case, an object for
    // the array, an element that is no object, cut-off JSON and no bytes at all.
    for (const char* bad : {R"([{"name":"A","code":"AL"}])", R"([{"name":"A","code":"AL","dialCode":355}])",
                            R"([{"Name":"A","code":"AL","dialCode":"+355"}])", R"({"name":"A"})", "[1]", "[", ""}) {
        auto result = CountryCatalogue::decode(platform::Data::fromString(bad));
        // Has to stop the test on a decoded list, since error() is read next.
        ASSERT_FALSE(result) << bad;
        EXPECT_EQ(result.error(), CountryCatalogue::Failure::unreadable) << bad;
    }
}

TEST(CountryCatalogueLoad, AMissingFileIsAnEmptyListSilentlyAndABrokenOneSaysSo) {
    platform::test::World world;
    // Without a third argument no "Countries.json" is written, and the helper clears the folder
    // first, so none is left from before.
    quorvo::managers::test::writeMainBundle(world, "{}");
    EXPECT_EQ(CountryCatalogue::load().error(), CountryCatalogue::Failure::missing);
    EXPECT_TRUE(CountryCatalogue::countriesOrEmpty().empty());
    EXPECT_FALSE(world.console().contains("Countries.json"));

    // Valid JSON whose element lacks two members: the list is empty as for a missing file, but the
    // console tells the two apart.
    quorvo::managers::test::writeMainBundle(world, "{}", R"([{"name":"Chad"}])");
    EXPECT_TRUE(CountryCatalogue::countriesOrEmpty().empty());
    EXPECT_TRUE(world.console().contains("Can't parse Countries.json"));

    // A good file is read right after the broken one, so the earlier failure must not be
    // remembered.
    quorvo::managers::test::writeMainBundle(world, "{}", R"([{"name":"Chad","code":"TD","dialCode":"+235"}])");
    EXPECT_EQ(CountryCatalogue::countriesOrEmpty(), (std::vector<Country>{{"Chad", "TD", "+235"}}));
}

}  // namespace
