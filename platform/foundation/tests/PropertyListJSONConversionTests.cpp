// JSON values as property lists and back: kinds kept, nulls left out with
// the arrays that hold them.
#include <gtest/gtest.h>

#include "platform/foundation/JSONSerialization.hpp"
#include "platform/foundation/PropertyListJSONConversion.hpp"

using namespace platform;

// In the nested object, deep holds an array holding a null: the inner array goes first, then the
// outer one, so only keep remains. Likewise holed disappears entirely and is not shortened to its
// one string.
TEST(PropertyListJSONConversion, KindsSurviveAndNullsAreLeftOutWithTheArraysHoldingThem) {
    // The object is copied out of the parsed node, which is a temporary that dies at the end of
    // this statement.
    const auto json = *JSONSerialization::jsonObject(
                           R"({"flag":true,"count":3,"ratio":0.5,"big":18446744073709551615,"name":"x",)"
                           R"("codes":["US","CA"],"gone":null,"holed":["a",null],)"
                           R"("nested":{"keep":1,"drop":null,"deep":[[null]]}})")
                           .objectValue();
    const auto plist = propertyListFromJSON(json);
    const PropertyList::Dictionary expected{
        {"flag", PropertyList(true)},
        {"count", PropertyList(3)},
        {"ratio", PropertyList(0.5)},
        {"big", PropertyList(18446744073709551615.0)},
        {"name", PropertyList("x")},
        {"codes", PropertyList(std::vector<std::string>{"US", "CA"})},
        {"nested", PropertyList(PropertyList::Dictionary{{"keep", PropertyList(1)}})},
    };
    EXPECT_EQ(plist, expected);
    // A null on its own has no property list form, so the result is empty.
    EXPECT_FALSE(propertyListFromJSON(JSONNode(nullptr)).has_value());

    // Back to JSON: the same values, integers and Booleans apart.
    const auto back = jsonFromPropertyList(plist);
    EXPECT_EQ(back.find("count")->kind(), JSONNode::Kind::integer);
    EXPECT_EQ(back.find("flag")->kind(), JSONNode::Kind::boolean);
    // Converting a second time must change nothing more.
    EXPECT_EQ(propertyListFromJSON(back), expected);
}
