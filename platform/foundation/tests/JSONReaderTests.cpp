#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <functional>
#include <span>
#include <sstream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "JSONReader.hpp"
#include "platform/foundation/Error.hpp"
#include "platform/foundation/JSONDecoder.hpp"
#include "platform/foundation/JSONSerialization.hpp"
#include "platform/foundation/NlohmannJSON.hpp"

using namespace platform;

namespace {

// A document as text that tells every kind apart and keeps the members'
// order: two readings with the same description are the same document.
std::string described(const JSONNode& node) {
    switch (node.kind()) {
        case JSONNode::Kind::null: return "null";
        case JSONNode::Kind::boolean: return *node.boolValue() ? "true" : "false";
        case JSONNode::Kind::integer: return "i" + std::to_string(*node.integerValue());
        case JSONNode::Kind::unsignedInteger: return "u" + std::to_string(*node.unsignedValue());
        case JSONNode::Kind::number:
            return "d" + std::to_string(std::bit_cast<std::uint64_t>(*node.doubleValue())) +
                   (node.integerValue() ? "w" : "");
        case JSONNode::Kind::string: return "s'" + *node.stringValue() + "'";
        case JSONNode::Kind::array: {
            std::string out = "[";
            for (const auto& element : *node.arrayValue()) out += described(element) + ",";
            return out + "]";
        }
        case JSONNode::Kind::object: {
            std::string out = "{";
            for (const auto& [key, value] : node.objectValue()->members()) out += key + ":" + described(value) + ",";
            return out + "}";
        }
    }
    return "?";
}

struct Reading {
    std::optional<std::string> document;
    std::string error;
};

Reading read(std::string_view text, bool rejectNonFinite, bool generalParserOnly) {
    std::string error;
    const detail::JSONReadOptions options{.rejectNonFinite = rejectNonFinite};
    auto root = generalParserOnly ? detail::readJSONByGeneralParser(text, options, error)
                                  : detail::readJSON(text, options, error);
    return {root ? std::optional(described(*root)) : std::nullopt, error};
}

// Texts of every kind of document and of every kind of error.
std::vector<std::string_view> texts() {
    static const std::string deep(600, '['), deeper(100'000, '[');
    return {
        // Documents of every kind, with the white space JSON allows.
        R"({"a":1,"b":[true,false,null],"c":{"d":"e"},"f":[],"g":{}})",
        " \t\r\n[ 1 , \"x\" ]\n ",
        "\"just a string\"",
        "null",
        "true",
        R"({"k":1,"k":2,"j":3,"k":4})",
        // Numbers: each kind and the 64-bit edges, and where the general
        // parser converts by itself (beyond 64 bits, overflow, underflow).
        "[0,-0,1,-1,9223372036854775807,9223372036854775808,18446744073709551615]",
        "[-9223372036854775808,-9223372036854775809,18446744073709551616,123456789012345678901234]",
        "[0.0,-0.0,1.5,-2.25e3,1E2,1e+2,1e-2,0.1,3.141592653589793,2.2250738585072014e-308]",
        "[4.9e-324,1e-400,0e-400,1e400,-1e400,0.000000000000000000001,1.7976931348623157e308]",
        // Strings: escapes, surrogate pairs, UTF-8 of each length and DEL.
        R"(["a\"b\\c\/d\be\ff\ng\rh\ti","\u0041\u00e9\u20AC\uD83D\uDE00","\u0000x"])",
        "[\"caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80 \xEF\xBF\xBF \xF4\x8F\xBF\xBF \x7F\"]",
        // Errors of every kind.
        "", " ", "[", "[1,]", R"({"a":1,})", R"({"a" 1})", R"({1:2})", "[01]", "[-]", "[1.]", "[.5]",
        "[1e]", "[+1]", "tru", "nul", "truex", "[1 2]", "{} {}", "\"open", R"(["\x"])", R"(["\u12"])",
        R"(["\uDE00"])", R"(["\uD83D"])", R"(["\uD83Dx"])", R"(["\uD83D\u0041"])", "[\"a\tb\"]",
        "[\"\x80\"]", "[\"\xC0\xAF\"]", "[\"\xE0\x80\xAF\"]", "[\"\xED\xA0\x80\"]", "[\"\xF4\x90\x80\x80\"]",
        "[\"\xF5\x80\x80\x80\"]", "[\"\xC3\"]", "[\"\xE2\x82\"]", "[\"\xFF\"]",
        std::string_view("[1]\0", 4), std::string_view("[\"a\0b\"]", 7), std::string_view("\0", 1),
        "\xEF\xBB\xBF[1]", "\xEF\xBB[1]", "[1]\xEF\xBB\xBF", deep, deeper,
    };
}

// Every text reads as the general parser alone reads it: the same document,
// kinds and order, or the same error message.
TEST(JSONReader, EveryTextReadsAsTheGeneralParserReadsIt) {
    for (const std::string_view text : texts()) {
        for (const bool rejectNonFinite : {false, true}) {
            const Reading expected = read(text, rejectNonFinite, true);
            const Reading actual = read(text, rejectNonFinite, false);
            EXPECT_EQ(actual.document, expected.document) << testing::PrintToString(std::string(text));
            EXPECT_EQ(actual.error, expected.error) << testing::PrintToString(std::string(text));
        }
    }
}

// nlohmann-json's document with each value's kind, which its own text and
// comparison leave out (1 and 1u, the order of nothing else).
std::string kinds(const nlohmann::json& document) {
    std::string out = document.type_name();
    if (document.is_number_unsigned()) out += "u";
    if (document.is_number_float()) out += "f";
    if (document.is_structured()) {
        out += "(";
        for (const auto& element : document) out += kinds(element) + ",";
        out += ")";
    }
    return out;
}

// As nlohmann-json's own parse reads a text, without exceptions: the same
// document and kinds, or a discarded value.
// (That parse ends the text at a NUL byte; the platform refuses it.)
TEST(JSONReader, ADocumentOfTheLibrarysTypeIsTheOneItsParserReads) {
    for (const std::string_view text : texts()) {
        const auto expected = text.find('\0') != std::string_view::npos
                                  ? nlohmann::json(nlohmann::json::value_t::discarded)
                                  : nlohmann::json::parse(text.begin(), text.end(), nullptr, false);
        const auto actual = parseJSONDocument(text);
        ASSERT_EQ(actual.is_discarded(), expected.is_discarded()) << testing::PrintToString(std::string(text));
        if (!expected.is_discarded()) {
            EXPECT_EQ(actual.dump(), expected.dump()) << testing::PrintToString(std::string(text));
            EXPECT_EQ(kinds(actual), kinds(expected)) << testing::PrintToString(std::string(text));
        }
    }
}

// Every way into the platform's JSON reading gives the same answer: a NUL
// byte after a complete value (which nlohmann-json's parser takes for the
// end of the text) is refused like any other byte after it.
TEST(JSONReader, EveryReaderRefusesANulByteAfterTheValue) {
    using namespace std::string_view_literals;
    const std::pair<std::string_view, bool> cases[] = {
        {"123"sv, true},          {"123\0"sv, false},      {"123 \0 "sv, false},  {"[1]\0"sv, false},
        {"{\"a\":1}\0"sv, false}, {"\"s\"\0"sv, false},    {"true\0"sv, false},   {"12\0" "3"sv, false},
        {" [1,\"\\u0000\"] "sv, true},
    };
    using Reader = std::function<bool(std::string_view)>;
    const std::pair<const char*, Reader> readers[] = {
        {"readJSON",
         [](std::string_view text) {
             std::string error;
             return detail::readJSON(text, {}, error).has_value();
         }},
        {"JSONSerialization",
         [](std::string_view text) {
             try {
                 JSONSerialization::jsonObject(text, JSONSerialization::ReadingOptions::fragmentsAllowed);
                 return true;
             } catch (const Error&) {
                 return false;
             }
         }},
        {"JSONDecoder",
         [](std::string_view text) {
             try {
                 JSONDecoder::parse(text);
                 return true;
             } catch (const DecodingError&) {
                 return false;
             }
         }},
        {"parseJSONDocument(text)", [](std::string_view text) { return !parseJSONDocument(text).is_discarded(); }},
        {"parseJSONDocument(bytes)",
         [](std::string_view text) {
             const std::vector<std::uint8_t> bytes(text.begin(), text.end());
             return !parseJSONDocument(std::span<const std::uint8_t>(bytes)).is_discarded();
         }},
        {"parseJSONDocument(stream)",
         [](std::string_view text) {
             std::istringstream in{std::string(text)};
             return !parseJSONDocument(in).is_discarded();
         }},
    };
    for (const auto& [name, reads] : readers) {
        for (const auto& [text, valid] : cases) {
            EXPECT_EQ(reads(text), valid) << name << ": " << testing::PrintToString(std::string(text));
        }
    }
}

// The cases the reader's own conversions must get right, spelled out.
TEST(JSONReader, NumbersAndStringsComeOutAsWritten) {
    const Reading numbers = read("[18446744073709551615,-9223372036854775808,-0,2.5,-0.0]", false, false);
    EXPECT_EQ(numbers.document, "[u18446744073709551615,i-9223372036854775808,i0,d" +
                                    std::to_string(std::bit_cast<std::uint64_t>(2.5)) + ",d" +
                                    std::to_string(std::bit_cast<std::uint64_t>(-0.0)) + "w,]");
    EXPECT_EQ(read(R"(["\u00e9\uD83D\uDE00\n"])", false, false).document, "[s'\xC3\xA9\xF0\x9F\x98\x80\n',]");
    EXPECT_EQ(read(R"({"k":1,"j":2,"k":3})", false, false).document, "{k:i3,j:i2,}");
    EXPECT_FALSE(read("[1e400]", true, false).document);
    EXPECT_FALSE(read(std::string(600, '['), false, false).document);
}

}  // namespace
