// The developer-menu helpers and the meta entries read from locale, bundle
// and device.
#include <gtest/gtest.h>

#include "Tinglet/MetaInfo.hpp"
#include "Tinglet/SecretMenuHelpers.hpp"

namespace tinglet {
namespace {

using brasko::JSONValue;

// Each use of the storage builds a new handler whose read returns the captured value and whose
// write drops its argument, so the value never changes. The bool that the body is called with
// plays no part here.
FileStorage<SetupResponse> memoryStorage(std::optional<SetupResponse> stored) {
    return FileStorage<SetupResponse>{[stored](bool, const FileStorage<SetupResponse>::Body& body) {
        MutexFileHandler<SetupResponse> handler{[stored] { return stored; }, [](const SetupResponse&) {}};
        return body(handler);
    }};
}

TEST(SecretMenuHelpers, PresentUserIDOffersCloseAndCopy) {
    const auto id = *platform::UUID::fromString("AAAAAAAA-BBBB-CCCC-DDDD-EEEEEEEEEEEE");
    std::vector<Alert> shown;
    std::vector<std::string> pasteboard;
    // Both lambdas write to local vectors by reference, so the vectors are declared before the
    // application and outlive it.
    Application app{[&](const Alert& a) { shown.push_back(a); },
                    [&](const std::string& text) { pasteboard.push_back(text); }};
    auto helpers = SecretMenuHelpers::live(id, app, memoryStorage(std::nullopt),
                                           UserInfo::make([] { return true; }, [] { return std::map<std::string, std::int64_t>{}; }));
    helpers.presentUserID();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].title, "Tinglet User ID");
    EXPECT_EQ(shown[0].message, id.uuidString());
    ASSERT_EQ(shown[0].actions.size(), 2u);
    EXPECT_EQ(shown[0].actions[0].title, "Close");
    EXPECT_EQ(shown[0].actions[0].style, Alert::Action::Style::cancel);
    // The cancel action has an empty handler, so code that runs an action has to test the handler
    // before calling it.
    EXPECT_FALSE(shown[0].actions[0].handler);
    EXPECT_EQ(shown[0].actions[1].title, "Copy");
    // Presenting the alert copies nothing by itself; only this call fills the pasteboard, with the
    // same text the message shows.
    shown[0].actions[1].handler();
    EXPECT_EQ(pasteboard, std::vector<std::string>{"AAAAAAAA-BBBB-CCCC-DDDD-EEEEEEEEEEEE"});
}

TEST(SecretMenuHelpers, SetupResponseAndUserInfoTexts) {
    std::map<std::string, std::int64_t> experiments;
    // The map is captured by reference, so the later assignment reaches the helpers without
    // building them again.
    auto user = UserInfo::make([] { return false; }, [&] { return experiments; });
    auto none = SecretMenuHelpers::live(platform::UUID(), {}, memoryStorage(std::nullopt), user);
    // With no stored answer the result is an empty optional, not an empty text.
    EXPECT_FALSE(none.setupResponseFormatted());
    EXPECT_EQ(none.userInfoFormatted(), "👉 isWrenlet: false\n\n👉 experiments: []");
    // The entries are given as b, a but printed by key order, each as name/number: {"a", 10}
    // becomes "a/10" and comes first.
    experiments = {{"b", 2}, {"a", 10}};
    EXPECT_EQ(none.userInfoFormatted(), "👉 isWrenlet: false\n\n👉 experiments: [\"a/10\", \"b/2\"]");

    auto some = SecretMenuHelpers::live(platform::UUID(), {}, memoryStorage(SetupResponse{30, {SamplingRule::standard(true)}}),
                                        user);
    auto text = some.setupResponseFormatted();
    ASSERT_TRUE(text);
    // Only the key order and the presence of a line break are pinned, so other details of the
    // layout may change without failing here.
    EXPECT_LT(text->find("\"rules\""), text->find("\"send_next_batch_interval\""));
    EXPECT_NE(text->find('\n'), std::string::npos);
}

TEST(MetaInfo, BuildNumberReadsOnlyWholeDecimalIntegers) {
    // The whole text must be an optional sign and digits. "4a" and " 1" fail on one stray
    // character, "+" has no digit, and 99999999999999999999 is above the int64 maximum of
    // 9223372036854775807, so it gives no value instead of a wrapped one.
    const std::pair<const char*, std::optional<std::int64_t>> cases[] = {
        {"123", 123}, {"+7", 7}, {"-3", -3}, {"1.2.3", std::nullopt}, {"4a", std::nullopt}, {"", std::nullopt},
        {"+", std::nullopt}, {"99999999999999999999", std::nullopt}, {" 1", std::nullopt}};
    for (const auto& [text, expected] : cases) EXPECT_EQ(parseBuildNumber(text), expected) << text;
}

TEST(MetaInfo, ProvidersReadTheirSourcesAtEveryCall) {
    // Captured by reference and reset near the end, which would go unnoticed if the providers kept
    // the first value.
    std::optional<std::string> region = "DE";
    auto bundle = std::make_shared<platform::Bundle>(
        std::filesystem::path("/nonexistent/App.app"),
        platform::PropertyList::Dictionary{{"CFBundleShortVersionString", "2.0"}, {"CFBundleVersion", "1.2.3"}});
    const auto processID = *platform::UUID::fromString("12345678-1234-1234-1234-123456789ABC");
    auto providers = metaInfoProviders(MockableLocale{[&] { return region; }, [] { return std::string("de_DE"); }},
                                       MockableBundle::over(bundle),
                                       MockableDevice{[] { return brasko::PlatformName::iPhoneX; },
                                                      [] { return std::string("16.4"); }},
                                       processID);
    auto info = evaluate(providers);
    EXPECT_EQ(info.at("region"), JSONValue("DE"));
    EXPECT_EQ(info.at("locale"), JSONValue("de_DE"));
    EXPECT_EQ(info.at("device"), JSONValue("iPhoneX"));
    EXPECT_EQ(info.at("os_version"), JSONValue("16.4"));
    EXPECT_EQ(info.at("app_version"), JSONValue("2.0"));
    // The version "1.2.3" is no whole number, so the entry is null. The key is still present,
    // otherwise at() would throw.
    EXPECT_EQ(info.at("app_build_number"), JSONValue::null());
    EXPECT_EQ(info.at("process_id"), JSONValue("12345678-1234-1234-1234-123456789ABC"));
    region.reset();
    // The same providers are evaluated again; only the variable behind them has changed.
    EXPECT_EQ(evaluate(providers).at("region"), JSONValue::null());
}

}  // namespace
}  // namespace tinglet
