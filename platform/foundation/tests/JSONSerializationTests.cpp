/*
 * Checks JSON reading and writing through JSONSerialization, mostly as round trips: text is parsed
 * to a JSONNode, its kinds are inspected, and data() must give back the expected bytes. Kinds are
 * asserted apart from equality because nodes compare numbers by value, so 1 and 1.0 would pass for
 * each other. Options are combined with |, and failures arrive as a thrown Error.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "platform/foundation/Error.hpp"
#include "platform/foundation/JSONSerialization.hpp"

using namespace platform;

namespace {

TEST(JSONSerialization, ReserialisationKeepsIntegersBooleansAndOrder) {
    // Each number is chosen for its kind: 18446744073709551615 is above the signed 64-bit maximum
    // and so becomes unsignedInteger, while 2.0 stays a number and must not shrink to 2. The slash
    // is escaped because default writing escapes it.
    const char* text =
        R"({"z":1,"a":true,"n":-0.5,"big":18446744073709551615,"min":-9223372036854775808,)"
        R"("d":2.0,"s":"a\/b","arr":[false,0,null]})";
    JSONNode node = JSONSerialization::jsonObject(text);
    EXPECT_EQ(node.find("z")->kind(), JSONNode::Kind::integer);
    EXPECT_EQ(node.find("a")->kind(), JSONNode::Kind::boolean);
    EXPECT_EQ(node.find("big")->kind(), JSONNode::Kind::unsignedInteger);
    EXPECT_EQ(node.find("d")->kind(), JSONNode::Kind::number);
    EXPECT_EQ(JSONSerialization::data(node).view(), text);
}

TEST(JSONSerialization, WritingOptions) {
    // b is inserted before a, so only sortedKeys can put a first.
    JSONNode node = JSONObject{{"b", 1}, {"a", "x/y"}};
    EXPECT_EQ(JSONSerialization::data(node, JSONSerialization::WritingOptions::sortedKeys |
                                                JSONSerialization::WritingOptions::withoutEscapingSlashes)
                  .view(),
              R"({"a":"x/y","b":1})");
    EXPECT_EQ(JSONSerialization::data(node, JSONSerialization::WritingOptions::prettyPrinted).view(),
              "{\n  \"b\" : 1,\n  \"a\" : \"x\\/y\"\n}");
}

TEST(JSONSerialization, FragmentsNeedTheOption) {
    EXPECT_THROW(JSONSerialization::jsonObject("3"), Error);
    EXPECT_EQ(JSONSerialization::jsonObject("3", JSONSerialization::ReadingOptions::fragmentsAllowed), JSONNode(3));
    EXPECT_THROW(JSONSerialization::data(JSONNode("x")), Error);
    EXPECT_EQ(JSONSerialization::data(JSONNode("x"), JSONSerialization::WritingOptions::fragmentsAllowed).view(),
              "\"x\"");
}

TEST(JSONSerialization, BadInputThrowsCocoaError3840) {
    // [1e400] is well-formed JSON, but its value overflows a double, so it is refused like a
    // syntax error.
    for (const char* bad : {"", "{", "[1,]", "{\"a\" 1}", "[1e400]", "nul", "[1] x", "{'a':1}"}) {
        try {
            JSONSerialization::jsonObject(bad);
            ADD_FAILURE() << "accepted: " << bad;
        } catch (const Error& e) {
            EXPECT_EQ(e.domain(), "NSCocoaErrorDomain") << bad;
            EXPECT_EQ(e.code(), 3840) << bad;
            EXPECT_EQ(e.localizedDescription(), "The data couldn’t be read because it isn’t in the correct format.");
            EXPECT_FALSE(e.userInfo().at("NSDebugDescription").stringValue()->empty());
        }
    }
}

TEST(JSONSerialization, RepeatedKeysKeepTheLastValueAtTheFirstPlace) {
    // The second a overwrites the value in the slot that the first one took, hence a:3 ahead of b.
    JSONNode node = JSONSerialization::jsonObject(R"({"a":1,"b":2,"a":3})");
    EXPECT_EQ(JSONSerialization::data(node).view(), R"({"a":3,"b":2})");
}

TEST(JSONSerialization, ValidObjects) {
    EXPECT_TRUE(JSONSerialization::isValidJSONObject(JSONArray{1, "a"}));
    EXPECT_FALSE(JSONSerialization::isValidJSONObject(JSONNode(1)));
    // The NaN sits inside an array inside an object, so the check has to descend through the
    // containers.
    EXPECT_FALSE(JSONSerialization::isValidJSONObject(JSONObject{{"x", JSONArray{std::nan("")}}}));
}

TEST(JSONNodeEquality, NumbersByValueBooleansApartObjectsUnordered) {
    EXPECT_EQ(JSONNode(1), JSONNode(1.0));
    EXPECT_NE(JSONNode(1), JSONNode(true));
    EXPECT_EQ((JSONNode(JSONObject{{"a", 1}, {"b", 2}})), (JSONNode(JSONObject{{"b", 2}, {"a", 1}})));
    EXPECT_NE((JSONNode(JSONArray{1, 2})), (JSONNode(JSONArray{2, 1})));
}

}  // namespace
