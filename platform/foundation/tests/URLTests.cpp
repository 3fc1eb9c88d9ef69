/*
 * Covers parsing, building and comparing URLs, the percent encoding beneath them, and the
 * component editor that takes a URL apart and puts it together again. Getters such as path and
 * host return decoded text, while absoluteString keeps the encoded form, so many tests check both
 * sides. Parsing and assembling report failure by returning an empty optional, and refusing
 * setters return false. The tests dereference results without a check where the input is known to
 * be valid.
 */
#include <gtest/gtest.h>

#include "platform/foundation/URL.hpp"
#include "platform/foundation/URLCharacterSet.hpp"
#include "platform/foundation/URLComponents.hpp"

using platform::URL;
using platform::URLCharacterSet;
using platform::URLComponents;
using platform::URLQueryItem;

namespace {

std::optional<std::string> opt(const char* s) { return s ? std::optional<std::string>(s) : std::nullopt; }

}  // namespace

TEST(URL, SplitsAbsoluteURLsIntoDecodedComponents) {
    // path has no absent form and is compared directly, so rows without a path give an empty
    // string and not null.
    struct Case {
        const char* text;
        const char* scheme;
        const char* host;
        std::optional<int> port;
        const char* path;
        const char* query;
        const char* fragment;
    };
    const Case cases[] = {
        {"https://api.example.com/v2/users/setup?a=1&b=2#top", "https", "api.example.com", {},
         "/v2/users/setup", "a=1&b=2", "top"},
        {"http://user:pw@host:8080/", "http", "host", 8080, "/", nullptr, nullptr},
        {"https://h/a%20b/c/", "https", "h", {}, "/a b/c", nullptr, nullptr},
        {"https://h", "https", "h", {}, "", nullptr, nullptr},
        {"https://h?", "https", "h", {}, "", "", nullptr},
        {"http://[::1]:9/x", "http", "::1", 9, "/x", nullptr, nullptr},
        {"file:///tmp/a%C3%A9.txt", "file", nullptr, {}, "/tmp/aé.txt", nullptr, nullptr},
        {"mailto:someone@example.com", "mailto", nullptr, {}, "someone@example.com", nullptr, nullptr},
        {"relative/path?q", nullptr, nullptr, {}, "relative/path", "q", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const auto url = URL::make(c.text);
        ASSERT_TRUE(url);
        // The original text must come back byte for byte, even where the getters below return
        // decoded components.
        EXPECT_EQ(url->absoluteString(), c.text);
        EXPECT_EQ(url->scheme(), opt(c.scheme));
        EXPECT_EQ(url->host(), opt(c.host));
        EXPECT_EQ(url->port(), c.port);
        EXPECT_EQ(url->path(), c.path);
        EXPECT_EQ(url->query(), opt(c.query));
        EXPECT_EQ(url->fragment(), opt(c.fragment));
    }
    // Splitting has to happen before decoding: %40 becomes an @ inside the user name and does not
    // mark the start of the host, and %3A does not end the user name.
    const auto withUser = URL::make("ftp://us%40er:p%3Aw@h/");
    EXPECT_EQ(withUser->user(), "us@er");
    EXPECT_EQ(withUser->password(), "p:w");
}

TEST(URL, RefusesTextThatIsNoValidReference) {
    // The rows cover raw spaces and non-ASCII bytes, broken escapes, a second #, bad schemes, a
    // port above 65535 or with a letter, a bad bracketed host, and a second @.
    for (const char* text : {"", "https://h/a b", "https://h/\xC3\xA9", "https://h/%zz", "https://h/%4",
                             "https://h/#a#b", "1http://h/", ":nothing", "a:b:c/d e",
                             "http://h:99999/", "http://h:8a/", "http://[zz]/", "http://h/<x>",
                             "http://h/a\\b", "http://a@b@c/"}) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(URL::make(text));
    }
}

TEST(URL, PathComponentsAndAppending) {
    // The leading slash counts as a component of its own, while the trailing one adds no empty
    // component at the end.
    const auto url = *URL::make("https://h/v3/recording/?cursor=x#f");
    EXPECT_EQ(url.pathComponents(), (std::vector<std::string>{"/", "v3", "recording"}));
    EXPECT_EQ(url.lastPathComponent(), "recording");
    EXPECT_EQ(URL::make("https://h")->lastPathComponent(), "");
    EXPECT_EQ(URL::make("https://h/")->lastPathComponent(), "/");

    // Outside text cannot change the path's shape: "?", "#", "%" and spaces are encoded.
    EXPECT_EQ(url.appendingPathComponent("a b?c#d%").absoluteString(),
              "https://h/v3/recording/a%20b%3Fc%23d%25?cursor=x#f");
    // A slash in the appended text stays a separator, so b/c adds two components.
    EXPECT_EQ(URL::make("https://h/a")->appendingPathComponent("b/c").absoluteString(), "https://h/a/b/c");
    EXPECT_EQ(URL::make("https://h")->appendingPathComponent("b").absoluteString(), "https://h/b");
    // A slash on both sides of the joint collapses into one.
    EXPECT_EQ(URL::make("https://h/a/")->appendingPathComponent("/b").absoluteString(), "https://h/a/b");
    EXPECT_EQ(URL::make("https://h/a")->appendingPathComponent("é").path(), "/a/é");
}

TEST(URL, FileURLsEncodeTheirPath) {
    const auto file = URL::fileURL("/var/data/my file;1.m4a");
    // The semicolon is escaped although it could stand in a path; slashes stay as separators.
    EXPECT_EQ(file.absoluteString(), "file:///var/data/my%20file%3B1.m4a");
    EXPECT_TRUE(file.isFileURL());
    EXPECT_EQ(file.path(), "/var/data/my file;1.m4a");
    EXPECT_EQ(file.lastPathComponent(), "my file;1.m4a");
    EXPECT_EQ(URL::fileURL("/var/data", true).absoluteString(), "file:///var/data/");
    // A relative path is rooted at / and not resolved against the working directory.
    EXPECT_EQ(URL::fileURL("rel/x").absoluteString(), "file:///rel/x");
    // FF can't occur in UTF-8, yet a file name may hold it, so the byte is escaped as it is and
    // not refused.
    EXPECT_EQ(URL::fileURL("/bad\xFF").absoluteString(), "file:///bad%FF");
    EXPECT_FALSE(URL::make("https://h/")->isFileURL());
}

TEST(URL, EqualityIsTextual) {
    EXPECT_EQ(*URL::make("https://h/a"), *URL::make("https://h/a"));
    // A trailing slash is enough to make two URLs differ; no normalising takes place.
    EXPECT_NE(*URL::make("https://h/a"), *URL::make("https://h/a/"));
    EXPECT_EQ(std::hash<URL>{}(*URL::make("https://h/a")), std::hash<URL>{}(*URL::make("https://h/a")));
}

TEST(PercentEncoding, EncodesWithTheAllowedSetAndDecodesBack) {
    struct Case {
        const char* text;
        URLCharacterSet allowed;
        const char* expected;
    };
    // Starts from the query set and takes out the reserved characters, so +, the parentheses and
    // the space in the phone number are all escaped: + becomes %2B and ( becomes %28.
    const auto phoneValue = URLCharacterSet::urlQueryAllowed().removing("!*'();:@&=+$,/?%#[] ");
    const Case cases[] = {
        {"a b&c=d/e?f", URLCharacterSet::urlQueryAllowed(), "a%20b&c=d/e?f"},
        {"+1 (555) 010", phoneValue, "%2B1%20%28555%29%20010"},
        {"a;b/c", URLCharacterSet::urlPathAllowed(), "a%3Bb/c"},
        {"é", URLCharacterSet::alphanumerics(), "%C3%A9"},
        {"100%", URLCharacterSet::urlFragmentAllowed(), "100%25"},
        {"", URLCharacterSet::alphanumerics(), ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const auto encoded = platform::addingPercentEncoding(c.text, c.allowed);
        EXPECT_EQ(encoded, c.expected);
        EXPECT_EQ(platform::removingPercentEncoding(*encoded), c.text);
    }
    // C3 opens a two-byte sequence whose second byte is lacking, so there is no valid text to
    // encode and the result is empty.
    EXPECT_FALSE(platform::addingPercentEncoding("\xC3", URLCharacterSet::alphanumerics()));
    // The first three are malformed escapes. %FF and %C3 are well formed, but the bytes they
    // decode to are not valid UTF-8.
    for (const char* bad : {"%", "%4", "%G1", "%FF", "%C3"}) {
        EXPECT_FALSE(platform::removingPercentEncoding(bad)) << bad;
    }
    EXPECT_TRUE(URLCharacterSet::characters("ab").contains('a'));
    EXPECT_FALSE(URLCharacterSet::characters("ab").contains('c'));
}

TEST(PercentEncoding, ValidatesUTF8) {
    EXPECT_TRUE(platform::isValidUTF8("plain \xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80"));
    // In order: a stray continuation byte, two overlong forms of the slash, the surrogate U+D800,
    // U+110000 which lies past the last code point, and a four-byte sequence cut after three
    // bytes.
    for (const char* bad : {"\x80", "\xC0\xAF", "\xE0\x80\xAF", "\xED\xA0\x80", "\xF4\x90\x80\x80",
                            "\xF0\x9F\x98"}) {
        EXPECT_FALSE(platform::isValidUTF8(bad));
    }
}

TEST(URLComponents, ReplacingQueryItemsDropsTheOldQueryAndEncodesNamesAndValues) {
    auto components = *URLComponents::make(*URL::make("https://h/v2/x?b=2"));
    components.setQueryItems(std::vector<URLQueryItem>{{"a", "1"}});
    EXPECT_EQ(components.url()->absoluteString(), "https://h/v2/x?a=1");

    // Inside a value &, = and + must be escaped or they would be read as syntax on the way back;
    // the colons of the time may stay. An item without a value is written as its bare name, with
    // no equals sign.
    components.setQueryItems(std::vector<URLQueryItem>{
        {"name with space", "café & co=1+2"}, {"flag", std::nullopt}, {"t", "2018-02-01T23:43:25+01:00"}});
    EXPECT_EQ(components.percentEncodedQuery(),
              "name%20with%20space=caf%C3%A9%20%26%20co%3D1%2B2&flag&t=2018-02-01T23:43:25%2B01:00");
    // Reading them back gives exactly the texts set.
    EXPECT_EQ(components.queryItems(),
              (std::vector<URLQueryItem>{{"name with space", "café & co=1+2"},
                                         {"flag", std::nullopt},
                                         {"t", "2018-02-01T23:43:25+01:00"}}));
    const auto reparsed = URLComponents::make(*components.string());
    EXPECT_EQ(reparsed->queryItems(), components.queryItems());

    // An empty list still means there is a query, so the ? stays. Setting nothing removes the
    // query together with its ?.
    components.setQueryItems(std::vector<URLQueryItem>{});
    EXPECT_EQ(components.string(), "https://h/v2/x?");
    EXPECT_EQ(components.queryItems(), std::vector<URLQueryItem>{});
    components.setQueryItems(std::nullopt);
    EXPECT_EQ(components.string(), "https://h/v2/x");
    EXPECT_FALSE(components.queryItems());
}

TEST(URLComponents, AppendsToExistingQueryItems) {
    auto components = *URLComponents::make("https://h/api/?command=get&x=a%26b");
    // Items are split at & before they are decoded, so x=a%26b is one item with the value a&b.
    // Writing the list back restores %26.
    auto items = *components.queryItems();
    EXPECT_EQ(items, (std::vector<URLQueryItem>{{"command", "get"}, {"x", "a&b"}}));
    items.push_back({"activation_token", "t/k"});
    components.setQueryItems(items);
    EXPECT_EQ(components.string(), "https://h/api/?command=get&x=a%26b&activation_token=t/k");
}

TEST(URLComponents, PlainSettersEncodeAndEncodedSettersValidate) {
    URLComponents c;
    EXPECT_TRUE(c.setScheme("https"));
    EXPECT_FALSE(c.setScheme("ht tp"));
    c.setHost("example.com");
    c.setPath("/a b/ü");
    c.setFragment("frag ment");
    EXPECT_TRUE(c.setPort(8443));
    // The refused port must leave 8443 in place, as the assembled string below shows.
    EXPECT_FALSE(c.setPort(70000));
    EXPECT_EQ(c.string(), "https://example.com:8443/a%20b/%C3%BC#frag%20ment");
    EXPECT_EQ(c.path(), "/a b/ü");

    // The encoded setters do not repair their input: a raw space, or a # that would start the
    // fragment, is refused. The earlier path survives, as the final URL shows.
    EXPECT_FALSE(c.setPercentEncodedPath("/a b"));
    EXPECT_FALSE(c.setPercentEncodedQuery("x#y"));
    EXPECT_FALSE(c.setPercentEncodedHost("a/b"));
    // A raw = in a name would be read back as name a with value b=c, and a raw & in a value would
    // start a second item.
    EXPECT_FALSE(c.setPercentEncodedQueryItems(std::vector<URLQueryItem>{{"a=b", "c"}}));
    EXPECT_FALSE(c.setPercentEncodedQueryItems(std::vector<URLQueryItem>{{"a", "c&d"}}));
    EXPECT_TRUE(c.setPercentEncodedQueryItems(std::vector<URLQueryItem>{{"a", "%20"}}));
    EXPECT_EQ(c.queryItems(), (std::vector<URLQueryItem>{{"a", " "}}));
    EXPECT_EQ(c.url()->absoluteString(), "https://example.com:8443/a%20b/%C3%BC?a=%20#frag%20ment");
}

TEST(URLComponents, ComponentsThatCannotFormAURLGiveNothing) {
    auto c = *URLComponents::make("https://h/x");
    c.setPath("relative");
    EXPECT_FALSE(c.string());
    EXPECT_FALSE(c.url());

    URLComponents noHost;
    // With no host in front, the double slash would make double read as the host.
    noHost.setPath("//double");
    EXPECT_FALSE(noHost.string());

    URLComponents colon;
    // With no scheme set, the a before the colon would be read as one.
    colon.setPath("a:b");
    EXPECT_FALSE(colon.string());

    EXPECT_FALSE(URLComponents::make("https://h/a b"));
}
