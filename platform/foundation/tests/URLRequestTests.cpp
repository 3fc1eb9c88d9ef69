/*
 * Exercises a request value: its method, timeout, body and header list, and how copies and
 * comparisons treat them. Header names are matched without regard to case, and most of the tests
 * lean on that rule when they set a field under one spelling and read, replace or remove it under
 * another. Requests are changed in place through setters, so within a test the order of the calls
 * decides the final header list.
 */
#include <gtest/gtest.h>

#include "platform/foundation/URLRequest.hpp"

using platform::URL;
using platform::URLRequest;

TEST(URLRequest, DefaultsAndMethodTokens) {
    URLRequest request(URL::make("https://h/x"));
    EXPECT_EQ(request.httpMethod(), "GET");
    EXPECT_EQ(request.timeoutInterval(), 60.0);
    EXPECT_EQ(request.cachePolicy(), URLRequest::CachePolicy::useProtocolCachePolicy);
    EXPECT_FALSE(request.httpBody());

    request.setHTTPMethod("put");  // case is kept
    EXPECT_EQ(request.httpMethod(), "put");
    EXPECT_TRUE(request.hasValidHTTPMethod());
    // Spaces and CR LF would end the method early inside a request line, so the token check has to
    // report this text as invalid.
    request.setHTTPMethod("GET /evil HTTP/1.1\r\n");
    EXPECT_FALSE(request.hasValidHTTPMethod());
    // Setting nothing brings back the default GET rather than leaving an empty method.
    request.setHTTPMethod(std::nullopt);
    EXPECT_EQ(request.httpMethod(), "GET");

    URLRequest timed(URL::make("https://h/"), URLRequest::CachePolicy::reloadIgnoringLocalCacheData, 120);
    EXPECT_EQ(timed.timeoutInterval(), 120.0);
    EXPECT_EQ(URLRequest().description(), "url: nil");
    EXPECT_EQ(timed.description(), "https://h/");
}

TEST(URLRequest, HeaderNamesAreTokensAndValuesHoldNoLineBreakOrNul) {
    const std::string_view punctuation = "!#$%&'*+-.^_`|~";
    // Every byte value is tried. The ranges are tested on the int b, because char may be signed
    // and would turn 128 to 255 negative.
    for (int b = 0; b < 256; ++b) {
        const char c = static_cast<char>(b);
        const bool token = (b >= '0' && b <= '9') || (b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z') ||
                           punctuation.find(c) != std::string_view::npos;
        EXPECT_EQ(URLRequest::isValidHeaderName(std::string("X-") + c), token) << b;
        // Values are far looser than names: control bytes and bytes from 128 up pass, and just CR,
        // LF and NUL are refused.
        EXPECT_EQ(URLRequest::isValidHeaderValue(std::string("a") + c + "b"), c != '\r' && c != '\n' && c != '\0') << b;
    }
    EXPECT_FALSE(URLRequest::isValidHeaderName(""));
    EXPECT_TRUE(URLRequest::isValidHeaderValue(""));
}

TEST(URLRequest, HeaderFieldsIgnoreCase) {
    URLRequest request(URL::make("https://h/"));
    request.setValue("application/json", "Content-Type");
    EXPECT_EQ(request.value("content-type"), "application/json");

    request.addValue("en", "Locale");
    // Adding under another spelling joins the values with a comma and keeps the first spelling,
    // Locale.
    request.addValue("x", "LOCALE");
    EXPECT_EQ(request.value("Locale"), "en,x");

    request.setValue("text/plain", "CONTENT-TYPE");  // replaces, one field only
    EXPECT_EQ(request.allHTTPHeaderFields(),
              (std::vector<URLRequest::HeaderField>{{"CONTENT-TYPE", "text/plain"}, {"Locale", "en,x"}}));

    request.setValue(std::nullopt, "locale");
    EXPECT_FALSE(request.value("Locale"));
    EXPECT_EQ(request.allHTTPHeaderFields().size(), 1U);

    // A and a are one field here, so the later entry wins in both spelling and value.
    request.setAllHTTPHeaderFields({{"A", "1"}, {"a", "2"}, {"B", "3"}});
    EXPECT_EQ(request.allHTTPHeaderFields(),
              (std::vector<URLRequest::HeaderField>{{"a", "2"}, {"B", "3"}}));
}

// Copies share their fields until one changes: each change stays its own.
TEST(URLRequest, ACopyKeepsItsFieldsWhateverTheOtherDoes) {
    URLRequest original(URL::make("https://h/"));
    original.setValue("1", "A");
    URLRequest copy = original;
    const URLRequest untouched = original;
    // The copy's A becomes 1,2 here, and the removal below then empties the copy. The original
    // must still show A as 1.
    copy.addValue("2", "a");
    original.setValue("3", "B");
    copy.setValue(std::nullopt, "A");
    EXPECT_EQ(original.allHTTPHeaderFields(), (std::vector<URLRequest::HeaderField>{{"A", "1"}, {"B", "3"}}));
    EXPECT_TRUE(copy.allHTTPHeaderFields().empty());
    EXPECT_EQ(untouched.allHTTPHeaderFields(), (std::vector<URLRequest::HeaderField>{{"A", "1"}}));
    URLRequest assigned;
    assigned = untouched;
    assigned.setAllHTTPHeaderFields({{"C", "4"}});
    EXPECT_EQ(untouched.value("A"), "1");
    EXPECT_FALSE(untouched.value("C"));
    EXPECT_EQ(assigned.value("c"), "4");
    EXPECT_TRUE(URLRequest().allHTTPHeaderFields().empty());
}

TEST(URLRequest, EqualityComparesEveryPartButHeaderOrderAndCase) {
    URLRequest a(URL::make("https://h/"));
    a.setValue("1", "X-One");
    a.setValue("2", "X-Two");
    a.setHTTPBody(platform::Data{1, 2});
    URLRequest b(URL::make("https://h/"));
    // Same fields as in a, set in reverse order and in lower case; the two requests must still be
    // equal.
    b.setValue("2", "x-two");
    b.setValue("1", "x-one");
    b.setHTTPBody(platform::Data{1, 2});
    EXPECT_EQ(a, b);

    b.setValue("3", "x-two");
    EXPECT_NE(a, b);
    b.setValue("2", "x-two");
    b.setHTTPBody(platform::Data{});
    EXPECT_NE(a, b);  // an empty body is still a body
    b.setHTTPBody(platform::Data{1, 2});
    b.setURL(URL::make("https://h/other"));
    EXPECT_NE(a, b);
}
