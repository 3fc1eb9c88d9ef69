/*
 * Compares three functions that look at a reply body: the full decoder, the lean reader that must
 * agree with it, and the quick look that decides whether a body is worth reading. Results pass
 * through envelopeText, so a mismatch shows both readings as text. A fixed table pins the expected
 * codes for both readers, and a second test damages a few valid replies and uses the decoder
 * itself as the reference. Wherever the quick look turns a body away, the decoder must also find
 * no code in it. The last test pins the quick look's own answers.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ReplyEnvelope.hpp"

using quorvo::sdk::decodeReplyEnvelope;
using quorvo::sdk::mayNameCode;
using quorvo::sdk::readReplyEnvelope;
using quorvo::sdk::ReplyEnvelope;

namespace {

// Keeps three outcomes apart: no envelope, an envelope lacking a code, and a code with its value.
// A body of {"error":{"code":106}} becomes "code -, error.code 106". The optional is tested rather
// than the number, so a code of 0 prints as "0" and not as "-".
std::string envelopeText(const std::optional<ReplyEnvelope>& e) {
    if (!e) return "not an envelope";
    auto part = [](const std::optional<std::int64_t>& v) { return v ? std::to_string(*v) : std::string("-"); };
    return "code " + part(e->code) + ", error.code " + part(e->errorCode);
}

// A body the quick look lets through must have no code to act on.
void expectNoCodeUnlessNamed(const std::string& body) {
    // The check runs one way only. Letting through a body without codes costs just a needless
    // read, but turning away one that has a code would lose it, so only refusals are held against
    // the decoder.
    if (mayNameCode(body)) return;
    const auto envelope = decodeReplyEnvelope(body);
    EXPECT_TRUE(!envelope || (!envelope->code && !envelope->errorCode)) << body;
}

// nestedArrays(2, "1") gives [[1]]. An empty inner text still makes valid JSON, because the
// innermost array is then simply empty.
std::string nestedArrays(int depth, std::string_view inner) {
    return std::string(static_cast<std::size_t>(depth), '[') + std::string(inner) +
           std::string(static_cast<std::size_t>(depth), ']');
}

}  // namespace

// Each body read both ways: the lean reading must give what the decoder
// gives, and both what the table says.
TEST(ReplyEnvelopeTest, ReadsTheCodesAsTheDecoderDoes) {
    using E = std::optional<ReplyEnvelope>;
    // Differs from codes({}, {}), which stands for a body that was read as an object but carries
    // neither code.
    const E none = std::nullopt;
    auto codes = [](std::optional<std::int64_t> code, std::optional<std::int64_t> errorCode) {
        return E(ReplyEnvelope{code, errorCode});
    };
    // Each of the 5000 items has a "code" of its own and the envelope's code comes last, so a
    // reader that stops at the first match reports 106 instead of 1000.
    std::string many = R"({"status":"pass","items":[)";
    for (int i = 0; i < 5000; ++i) {
        // The comma goes before every item but the first. The std::string on the right makes the
        // plus a concatenation, which two bare literals would not allow.
        many += (i ? "," : "") + std::string(R"({"code":106,"title":"Toll free","n":-1.5e3})");
    }
    many += R"(],"code":1000})";

    struct Case {
        std::string body;
        E expected;
    };
    // Some rows sit right at a limit. INT64_MAX is read exactly while one more gives no envelope,
    // so codes cannot go through a double, yet 1e3 and 10.6E1 count as 1000 and 106. An unrelated
    // number matters too: 1.8e308 is beyond a double and spoils the body, while -2.5e-400 merely
    // underflows and is accepted. Nesting of 100 arrays passes and 600 is refused. Bodies holding
    // a NUL are built with an explicit length, because a string made from the bare literal would
    // end at the NUL.
    const std::vector<Case> cases = {
        // The codes the request manager acts on, where they may stand.
        {R"({"code":1000})", codes(1000, {})},
        {R"({"error":{"code":106,"message":"x"}})", codes({}, 106)},
        {R"({"code":451})", codes(451, {})},
        {R"({"error":{"code":451}})", codes({}, 451)},
        {R"({"error":{"code":106},"code":451})", codes(451, 106)},
        {" \t\r\n{ \"status\" : \"pass\" , \"code\" : -7 }\n", codes(-7, {})},
        {R"({})", codes({}, {})},
        {R"({"code":null,"error":null})", codes({}, {})},
        {R"({"error":{}})", codes({}, {})},
        {R"({"code":-0})", codes(0, {})},
        {R"({"code":123456789012345678})", codes(123456789012345678, {})},
        {R"({"code":9223372036854775807})", codes(INT64_MAX, {})},
        {R"({"code":-9223372036854775808})", codes(INT64_MIN, {})},
        // The same names deeper down are not the envelope's.
        {R"({"data":{"code":1000,"error":{"code":106}}})", codes({}, {})},
        {R"({"error":{"detail":{"code":106}},"list":[{"code":451}]})", codes({}, {})},
        {R"({"error":{"error":{"code":106}}})", codes({}, {})},
        // A code of another kind spoils the whole envelope.
        {R"({"code":"1000"})", none},
        {R"({"code":true})", none},
        {R"({"code":[1000]})", none},
        {R"({"code":{"code":1000}})", none},
        {R"({"error":"106"})", none},
        {R"({"error":106})", none},
        {R"({"error":[{"code":106}]})", none},
        {R"({"error":{"code":"106"}})", none},
        {R"({"code":1000,"error":{"code":"x"}})", none},
        {R"({"error":{"code":106},"code":false})", none},
        // Numbers are whole numbers by the decoder's rules.
        {R"({"code":1000.0})", codes(1000, {})},
        {R"({"code":1e3})", codes(1000, {})},
        {R"({"error":{"code":10.6E1}})", codes({}, 106)},
        {R"({"code":1000.5})", none},
        {R"({"code":9223372036854775808})", none},
        {R"({"code":-9223372036854775809})", none},
        {R"({"code":1e400})", none},
        {R"({"code":0.0000000001})", none},
        // A repeated member counts with its last value.
        {R"({"code":"x","code":1000})", codes(1000, {})},
        {R"({"code":1000,"code":null})", codes({}, {})},
        {R"({"code":1000,"code":"x"})", none},
        {R"({"error":{"code":106},"error":{}})", codes({}, {})},
        {R"({"error":{"code":106},"error":null})", codes({}, {})},
        {R"({"error":"x","error":{"code":106}})", codes({}, 106)},
        {R"({"error":{"code":1,"code":106}})", codes({}, 106)},
        // Names are compared unescaped.
        {R"({"co\u0064e":1000})", codes(1000, {})},
        {R"({"\u0065rror":{"c\u006fde":106}})", codes({}, 106)},
        {R"({"c\"ode":1000,"code\u0000":1})", codes({}, {})},
        // Text around the codes, escaped and not.
        {"{\"title\":\"M\xC3\xBCnchen \xE6\x9D\xB1 \xF0\x9F\x98\x80\",\"code\":451}", codes(451, {})},
        {R"({"m":"\ud83d\ude00 \" \\ \/ \b \f \n \r \t \u00e9","code":451})", codes(451, {})},
        {"{\"m\":\"\x7F~ \",\"code\":451}", codes(451, {})},
        {"\xEF\xBB\xBF{\"code\":1000}", codes(1000, {})},
        {many, codes(1000, {})},
        {R"({"deep":)" + nestedArrays(100, R"({"code":106})") + R"(,"code":1000})", codes(1000, {})},
        // Not JSON, or no object.
        {"", none},
        {"   ", none},
        {"<html>oops</html>", none},
        {"[1000]", none},
        {"1000", none},
        {R"("code")", none},
        {"null", none},
        {R"({"code":1000)", none},
        {R"({"code":1000}x)", none},
        {R"({"code":1000}{})", none},
        {R"({"code":1000,})", none},
        {R"({"code":01000})", none},
        {R"({"code":+1000})", none},
        {R"({'code':1000})", none},
        {R"({code:1000})", none},
        {std::string("{\"code\":1000}\0", 14), none},
        {std::string("{\"m\":\"a\0b\",\"code\":1000}", 22), none},
        {"{\"m\":\"tab\there\",\"code\":1000}", none},
        {R"({"m":"\ud800","code":1000})", none},
        {R"({"m":"\udc00","code":1000})", none},
        {R"({"m":"\x41","code":1000})", none},
        {"{\"m\":\"\xC0\xAF\",\"code\":1000}", none},
        {"{\"m\":\"\xED\xA0\x80\",\"code\":1000}", none},
        {"{\"m\":\"\xF4\x90\x80\x80\",\"code\":1000}", none},
        {"{\"m\":\"\xE6\x9D\",\"code\":1000}", none},
        {" \xEF\xBB\xBF{\"code\":1000}", none},
        {"\xEF\xBB{\"code\":1000}", none},
        {R"({"code":tru})", none},
        {R"({"list":[1.5e308,-2.5e-400,0.0e99999],"code":1000})", codes(1000, {})},
        {R"({"list":[-2.5e463],"code":1000})", none},
        {R"({"list":[1.8e308],"code":1000})", none},
        {R"({"list":[)" + std::string(400, '9') + R"(],"code":1000})", none},
        {R"({"deep":)" + nestedArrays(600, "") + R"(,"code":1000})", none},
    };
    for (const auto& c : cases) {
        // Cut to 120 characters because the body with 5000 items runs to over 200,000.
        SCOPED_TRACE(c.body.substr(0, 120));
        // Checked separately from the lean reading, so a failure tells whether the decoder itself
        // departs from the table or only the lean reader does.
        EXPECT_EQ(envelopeText(decodeReplyEnvelope(c.body)), envelopeText(c.expected)) << "the decoder's reading";
        EXPECT_EQ(envelopeText(readReplyEnvelope(c.body)), envelopeText(c.expected));
        expectNoCodeUnlessNamed(c.body);
    }
}

// Every cut, dropped byte and replaced byte of a few replies reads the same
// both ways.
TEST(ReplyEnvelopeTest, DamagedRepliesReadAsTheDecoderReadsThem) {
    // Valid to begin with, and chosen to put different syntax in the way of the damage: both code
    // positions, spaces, an exponent, a surrogate pair, escaped quotes, a null error and raw
    // UTF-8.
    const std::vector<std::string> replies = {
        R"({"code":1000,"error":{"code":106,"message":"Session expired"}})",
        R"({ "status" : "fail", "error" : { "code" : 451 }, "list" : [ 1, -2.5e-3, true, null ] })",
        R"({"code":451,"m":"\u00e9\ud83d\ude00 \"q\"","error":null})",
        "{\"title\":\"M\xC3\xBCnchen\",\"code\":-12,\"x\":{\"code\":106}}",
    };
    static const char bytes[] = "\"\\{}[],:0-1e.E+ \t\0\x80\xC3un";
    // The array holds a NUL in its middle, so the length comes from sizeof, less one for the
    // terminator. Built from the pointer alone, the string would stop there and lose the stray
    // UTF-8 bytes after it.
    const std::string replacements(bytes, sizeof bytes - 1);
    // No expected value is given, since damage does not always make a body invalid: dropping one
    // zero from 1000 leaves a good reply with code 100. Whatever the decoder makes of it is right.
    auto same = [](const std::string& body) {
        EXPECT_EQ(envelopeText(readReplyEnvelope(body)), envelopeText(decodeReplyEnvelope(body))) << body;
        expectNoCodeUnlessNamed(body);
    };
    for (const auto& reply : replies) {
        // The upper bound is included, so the cuts run from the empty body up to the whole,
        // undamaged reply.
        for (std::size_t i = 0; i <= reply.size(); ++i) same(reply.substr(0, i));
        for (std::size_t i = 0; i < reply.size(); ++i) {
            // At the last byte, substr(i + 1) starts exactly at the end, which is allowed and
            // gives an empty string.
            same(reply.substr(0, i) + reply.substr(i + 1));
            for (char r : replacements) {
                // A fresh copy for each replacement keeps the damage to a single byte at a time.
                std::string changed = reply;
                changed[i] = r;
                same(changed);
            }
        }
    }
}

// The quick look: a reply that names no "code" member is not read at all;
// one that may (the name in quotes anywhere, or any escape) is.
TEST(ReplyEnvelopeTest, OnlyRepliesThatMayNameACodeAreRead) {
    // Near misses: "country_code" lacks the opening quote right before the word, "codes" lacks the
    // closing one right after it, and "code 1000" goes on past it.
    for (const char* body : {"", "{}", R"({"status":"pass","access_numbers":[{"country_code":"US","codes":[1]}]})",
                             R"({"error":{"message":"code 1000"}})", "<html>code</html>"}) {
        EXPECT_FALSE(mayNameCode(body)) << body;
    }
    // Some of these carry no code for the envelope at all. {"m":"\n"} passes merely for its
    // backslash, since an escape could spell the name, and ["code"] passes because the quick look
    // does not ask whether the name is a member.
    for (const char* body : {R"({"code":1000})", R"({"error":{"code":106}})", R"({"m":"a \"code\" b"})",
                             R"({"co\u0064e":1000})", R"({"m":"\n"})", R"(["code"])"}) {
        EXPECT_TRUE(mayNameCode(body)) << body;
    }
}
