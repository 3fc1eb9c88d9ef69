/*
 * Compares the writer's output with exact text, byte for byte, because spacing, key order, number
 * form and escapes are all part of its contract. Whole documents go through write(), with or
 * without Options; doubleText() and appendQuoted() are also called directly to reach single
 * numbers and strings. Errors for values that JSON cannot hold come as exceptions.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "platform/foundation/Error.hpp"
#include "platform/foundation/JSONWriter.hpp"

using platform::JSONArray;
using platform::JSONNode;
using platform::JSONObject;
using platform::JSONWriter;

namespace {

// Keys are out of order at the top level (b before a) and in the nested object (z before y), so a
// sort that stops at the first level shows. The empty object and array are there for the pretty
// layout.
JSONNode sample() {
    return JSONObject{{"b", JSONArray{1, 2.5, true, nullptr}},
                      {"a", "x/y"},
                      {"c", JSONObject{}},
                      {"d", JSONArray{}},
                      {"e", JSONObject{{"z", -7}, {"y", "é"}}}};
}

TEST(JSONWriter, CompactKeepsInsertionOrder) {
    EXPECT_EQ(JSONWriter::write(sample()),
              R"({"b":[1,2.5,true,null],"a":"x\/y","c":{},"d":[],"e":{"z":-7,"y":"é"}})");
}

TEST(JSONWriter, PrettySortedGolden) {
    JSONWriter::Options o;
    o.prettyPrinted = true;
    o.sortedKeys = true;
    // Empty containers still open and close on separate lines with a blank line between, and the
    // colon has a space on both sides.
    EXPECT_EQ(JSONWriter::write(sample(), o),
              "{\n"
              "  \"a\" : \"x\\/y\",\n"
              "  \"b\" : [\n"
              "    1,\n"
              "    2.5,\n"
              "    true,\n"
              "    null\n"
              "  ],\n"
              "  \"c\" : {\n"
              "\n"
              "  },\n"
              "  \"d\" : [\n"
              "\n"
              "  ],\n"
              "  \"e\" : {\n"
              "    \"y\" : \"é\",\n"
              "    \"z\" : -7\n"
              "  }\n"
              "}");
}

TEST(JSONWriter, SortedKeysAreNumericAndCaseInsensitive) {
    JSONWriter::Options o;
    o.sortedKeys = true;
    // Digit runs compare as numbers, so a2 precedes a10. B and b tie once case is ignored, and B
    // comes out first.
    JSONNode node = JSONObject{{"a10", 1}, {"B", 2}, {"a2", 3}, {"b", 4}, {"A", 5}};
    EXPECT_EQ(JSONWriter::write(node, o), R"({"A":5,"a2":3,"a10":1,"B":2,"b":4})");
}

TEST(JSONWriter, DoubleTextIsShortestWithAFraction) {
    struct Case {
        double value;
        const char* text;
    };
    // The exponent form starts at different points for large and small values: 1e15 is written
    // out, 9007199254740992 is not, 0.0001 is written out and 0.00001 is not. The last two cases
    // are the smallest subnormal and the largest finite double. Negative zero keeps its sign.
    const Case cases[] = {
        {2.0, "2.0"},          {0.5, "0.5"},
        {0.1, "0.1"},          {-0.0, "-0.0"},
        {1e16, "1e+16"},       {1e15, "1000000000000000.0"},
        {9007199254740992.0, "9.007199254740992e+15"},
        {0.0001, "0.0001"},    {0.00001, "1e-05"},
        {123.456, "123.456"},  {5e-324, "5e-324"},
        {1.7976931348623157e308, "1.7976931348623157e+308"},
    };
    for (const auto& c : cases) EXPECT_EQ(JSONWriter::doubleText(c.value), c.text) << c.text;
}

TEST(JSONWriter, EscapesAsThePlatformDoes) {
    std::string out;
    JSONWriter::appendQuoted(out, "q\"b\\s/n\nt\tc\x01\x1f u\xE2\x80\xA8", true);
    EXPECT_EQ(out, "\"q\\\"b\\\\s\\/n\\nt\\tc\\u0001\\u001f u\xE2\x80\xA8\"");
    out.clear();
    JSONWriter::appendQuoted(out, "a/b", false);
    EXPECT_EQ(out, "\"a/b\"");
    // Long runs around the escapes, appended after what the text holds.
    out = "x:";
    // DEL (0x7f) and the two bytes of é are copied as they are, and the x: already in the buffer
    // must survive.
    JSONWriter::appendQuoted(out, "The call \"Dana\" at 10/12\x7f, caf\xC3\xA9 ok", true);
    EXPECT_EQ(out, "x:\"The call \\\"Dana\\\" at 10\\/12\x7f, caf\xC3\xA9 ok\"");
}

TEST(JSONWriter, InvalidUTF8IsReplacedNotCopied) {
    std::string out;
    // 0xFF can never occur in UTF-8, and 0xC3 is a lead byte whose continuation is missing at the
    // end; each becomes one U+FFFD. The literal is split because b would otherwise be read as a
    // further hex digit of \xFF.
    JSONWriter::appendQuoted(out, "a\xFF" "b\xC3", true);
    EXPECT_EQ(out, "\"a\xEF\xBF\xBD" "b\xEF\xBF\xBD\"");
}

TEST(JSONWriter, IntegersAndUnsignedStayExact) {
    // Both extremes have more digits than a double can hold, so any detour through double would
    // change them.
    JSONNode node = JSONArray{JSONNode(std::numeric_limits<std::int64_t>::min()),
                              JSONNode(std::numeric_limits<std::uint64_t>::max()), JSONNode(0)};
    EXPECT_EQ(JSONWriter::write(node), "[-9223372036854775808,18446744073709551615,0]");
}

TEST(JSONWriter, NonFiniteNumbersThrow) {
    for (double v : {std::numeric_limits<double>::infinity(), std::nan("")}) {
        try {
            JSONWriter::write(JSONArray{v});
            FAIL() << "no error";
        } catch (const platform::Error& e) {
            EXPECT_EQ(e.domain(), "NSCocoaErrorDomain");
            EXPECT_EQ(e.code(), 4866);
        }
    }
}

}  // namespace
