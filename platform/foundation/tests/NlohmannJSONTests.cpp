#include "platform/foundation/NlohmannJSON.hpp"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

// What a failed comparison of documents shows: their JSON text, also inside
// containers, and a string that is not UTF-8 without the printer throwing.
TEST(NlohmannJSONPrinting, ADocumentPrintsAsItsCompactJSONText) {
    const nlohmann::json document = {{"a", 1}, {"b", {true, nullptr, "x", 2.5}}};
    EXPECT_EQ(testing::PrintToString(document), R"({"a":1,"b":[true,null,"x",2.5]})");
    EXPECT_EQ(testing::PrintToString(std::vector<nlohmann::json>{1, "two"}), R"({ 1, "two" })");
    EXPECT_EQ(testing::PrintToString(nlohmann::json("a\xff")), "\"a\xEF\xBF\xBD\"");
}

// Each input the built copy reads from gives the same document.
TEST(NlohmannJSONReading, EveryInputFormReadsTheSameDocument) {
    const std::string text = R"({"k":[1,"v"]})";
    std::istringstream stream(text);
    const auto fromString = nlohmann::json::parse(text);
    EXPECT_EQ(nlohmann::json::parse(text.c_str()), fromString);
    EXPECT_EQ(nlohmann::json::parse(std::string_view(text)), fromString);
    EXPECT_EQ(nlohmann::json::parse(stream), fromString);
    EXPECT_TRUE(nlohmann::json::parse("{", nullptr, false).is_discarded());
    EXPECT_THROW({ [[maybe_unused]] const auto cut = nlohmann::json::parse("[1,"); },
                 nlohmann::json::parse_error);
}
