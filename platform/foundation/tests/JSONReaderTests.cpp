// The JSON reader against a reference parser: every document one accepts the
// other accepts with the same value, and every document one refuses the other
// refuses, over hand-picked cases and over each seed document broken at every
// byte.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/JSONDecoder.hpp"
#include "platform/foundation/JSONNode.hpp"

using platform::JSONArray;
using platform::JSONDecoder;
using platform::JSONNode;
using platform::JSONObject;

namespace {

JSONNode fromReference(const nlohmann::json& j) {
    switch (j.type()) {
        case nlohmann::json::value_t::null: return JSONNode();
        case nlohmann::json::value_t::boolean: return JSONNode(j.get<bool>());
        case nlohmann::json::value_t::number_integer: return JSONNode(j.get<std::int64_t>());
        case nlohmann::json::value_t::number_unsigned: return JSONNode(j.get<std::uint64_t>());
        case nlohmann::json::value_t::number_float: return JSONNode(j.get<double>());
        case nlohmann::json::value_t::string: return JSONNode(j.get<std::string>());
        case nlohmann::json::value_t::array: {
            JSONArray a;
            for (const auto& e : j) a.push_back(fromReference(e));
            return JSONNode(std::move(a));
        }
        case nlohmann::json::value_t::object: {
            JSONObject o;
            for (const auto& [k, v] : j.items()) o.set(k, fromReference(v));
            return JSONNode(std::move(o));
        }
        default: return JSONNode();
    }
}

std::optional<JSONNode> reference(const std::string& text) {
    auto j = nlohmann::json::parse(text, nullptr, false);
    if (j.is_discarded()) return std::nullopt;
    return fromReference(j);
}

std::optional<JSONNode> ours(const std::string& text) {
    try {
        return JSONDecoder::parse(text);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

void expectSameAsReference(const std::string& text) {
    const auto expected = reference(text);
    const auto actual = ours(text);
    ASSERT_EQ(actual.has_value(), expected.has_value()) << "document: " << text;
    if (expected) {
        EXPECT_EQ(*actual, *expected) << "document: " << text;
        EXPECT_EQ(actual->kind(), expected->kind()) << "document: " << text;
    }
}

}  // namespace

TEST(JSONReader, ReadsAndRefusesWhatTheReferenceParserDoes) {
    const std::vector<std::string> cases{
        "", " ", "null", "true", "false", "nul", "tru", "falsey", "0", "-0", "01", "-", "1.", ".5", "+1", "1e",
        "1e+", "1E-2", "1.5e3", "-12.25", "18446744073709551615", "18446744073709551616", "-9223372036854775808",
        "-9223372036854775809", "1e400", "-1e400", "1e-400", "5e-324", "123456789012345678901234567890",
        "\"\"", "\"a\\\"b\\\\c\\/d\\b\\f\\n\\r\\t\"", "\"\\u00e9\\u20AC\"", "\"\\ud83d\\ude00\"", "\"\\ud83d\"",
        "\"\\ude00\"", "\"\\ud83d\\u0041\"", "\"\\u12\"", "\"\\x\"", "\"tab\there\"", "\"\x7f\"",
        "\"caf\xc3\xa9\"", "\"\xc3\"", "\"\xc0\xaf\"", "\"\xe0\x80\xaf\"", "\"\xed\xa0\x80\"", "\"\xf4\x90\x80\x80\"",
        "\"\xf0\x9f\x98\x80\"", "\"\xff\"", "\"unterminated", "[]", "[ ]", "[1,]", "[,1]", "[1 2]", "[[[]]]",
        "{}", "{ }", "{\"a\":1}", "{\"a\" 1}", "{\"a\":}", "{a:1}", "{'a':1}", "{\"a\":1,}", "{\"a\":1,\"a\":2}",
        "{\"a\":{\"b\":[1,{\"c\":null}]}}", "[1] x", "\xEF\xBB\xBF[1]", "\xEF\xBB[1]", " \t\r\n[1] \n",
        "[\"\\u0000\"]", "[1]\x0c"};
    for (const auto& text : cases) expectSameAsReference(text);
}

TEST(JSONReader, EverySeedBrokenAtEveryByteIsReadAsTheReferenceReadsIt) {
    const std::vector<std::string> seeds{
        R"({"calls":[{"id":"c1","duration":12.5,"tags":["a","b"],"done":true,"note":null}],"next":-3})",
        R"([0,-0.0,1e10,2E-3,18446744073709551615,"\u00e9\ud83d\ude00",{"k":[]}])",
        "{\"name\":\"Zo\xc3\xab \xe2\x82\xac\",\"esc\":\"\\n\\t\\\\\\\"\",\"n\":[1,2,{}]}",
        R"(["a long plain text of many words, read in runs","0123456789abcdefghijklmnopqrstuvwxyz"])",
    };
    const std::string replacements = std::string("\"\\,:]}[{0e-.u \x80\xc3\x7f\x1f") + '\x01';
    for (const auto& seed : seeds) {
        expectSameAsReference(seed);
        for (std::size_t i = 0; i < seed.size(); ++i) {
            expectSameAsReference(seed.substr(0, i));
            expectSameAsReference(seed.substr(0, i) + seed.substr(i + 1));
            for (char r : replacements) {
                std::string broken = seed;
                broken[i] = r;
                expectSameAsReference(broken);
            }
        }
    }
}

TEST(JSONReader, NestingDeeperThanTheLimitIsRefusedWithoutExhaustingTheStack) {
    const std::string allowed = std::string(512, '[') + std::string(512, ']');
    EXPECT_TRUE(ours(allowed).has_value());
    const std::string deeper = std::string(513, '[') + std::string(513, ']');
    EXPECT_FALSE(ours(deeper).has_value());
    const std::string hostile = std::string(200000, '[');
    EXPECT_FALSE(ours(hostile).has_value());
}
