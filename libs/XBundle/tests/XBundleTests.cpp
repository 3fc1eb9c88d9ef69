/*
 * Checks how XBundle derives, keeps and replaces its values, using platform bundles that
 * bundleWith() builds with a chosen dictionary and receipt path. The tests share no bundle, so a
 * value kept in one cannot affect another. The last test needs no bundle, since it covers only the
 * static conversion between environments and their texts.
 */
#include <gtest/gtest.h>

#include "XBundle/XBundle.hpp"
#include "platform/core/ResetHooks.hpp"

using platform::Bundle;
using platform::PropertyList;
using platform::URL;
using xbundle::XBundle;

namespace {

// Returns a non-const bundle so that a test can still change the receipt after an XBundle has
// wrapped it.
std::shared_ptr<Bundle> bundleWith(std::optional<PropertyList::Dictionary> info,
                                   std::optional<std::string> receiptPath = std::nullopt) {
    auto bundle = std::make_shared<Bundle>("/app", std::move(info));
    bundle->setAppStoreReceiptURL(receiptPath ? std::optional(URL::fileURL(*receiptPath)) : std::nullopt);
    return bundle;
}

TEST(XBundle, EnvironmentFromTheReceiptName) {
    struct Case {
        std::optional<std::string> receipt;
        XBundle::Environment expected;
    };
    // Only the last path component counts, and its case matters: in the same folder,
    // sandboxReceipt gives testFlight but SandboxReceipt gives appStore. The root path and the
    // absent receipt exercise the fallback.
    for (const auto& c : std::vector<Case>{
             {"/var/mobile/StoreKit/sandboxReceipt", XBundle::Environment::testFlight},
             {"/var/mobile/StoreKit/receipt", XBundle::Environment::appStore},
             {"/var/mobile/StoreKit/SandboxReceipt", XBundle::Environment::appStore},
             {"/", XBundle::Environment::appStore},
             {std::nullopt, XBundle::Environment::appStore},
         }) {
        XBundle bundle(bundleWith(PropertyList::Dictionary{}, c.receipt));
        EXPECT_EQ(bundle.environment(), c.expected) << c.receipt.value_or("<none>");
    }
}

TEST(XBundle, TheEnvironmentIsKeptAndAnAssignmentWins) {
    auto apple = bundleWith(PropertyList::Dictionary{}, "/StoreKit/receipt");
    XBundle bundle(apple);
    EXPECT_EQ(bundle.environment(), XBundle::Environment::appStore);
    // Changes the receipt behind the wrapper's back. A fresh read would now give testFlight, so
    // the unchanged answer shows that the first one was kept.
    apple->setAppStoreReceiptURL(URL::fileURL("/StoreKit/sandboxReceipt"));
    EXPECT_EQ(bundle.environment(), XBundle::Environment::appStore);  // kept

    XBundle assigned(bundleWith(PropertyList::Dictionary{}, "/StoreKit/sandboxReceipt"));
    // Assigned before any read, so the sandbox receipt is never consulted.
    assigned.setEnvironment(XBundle::Environment::debug);
    EXPECT_EQ(assigned.environment(), XBundle::Environment::debug);
}

TEST(XBundle, VersionsAreTextsOnly) {
    XBundle bundle(bundleWith(PropertyList::Dictionary{{"CFBundleShortVersionString", "3.4.1"},
                                                       {"CFBundleVersion", 120},
                                                       {"CFBundleDisplayName", "Quorvo"},
                                                       {"CFBundleIdentifier", "com.quorvo.app"}}));
    EXPECT_EQ(bundle.shortVersion(), "3.4.1");
    // The dictionary holds the number 120, which is not converted to "120": a value that is not a
    // text counts as absent.
    EXPECT_EQ(bundle.bundleVersion(), std::nullopt);
    EXPECT_EQ(bundle.displayName(), "Quorvo");
    EXPECT_EQ(bundle.bundleIdentifier(), "com.quorvo.app");
}

TEST(XBundle, ABundleWithoutInformationDictionary) {
    // Passes no dictionary at all, unlike the empty one used above, to reach the branch that
    // substitutes an empty dictionary.
    XBundle bundle(bundleWith(std::nullopt));
    EXPECT_TRUE(bundle.infoDictionary().empty());
    EXPECT_EQ(bundle.shortVersion(), std::nullopt);
    EXPECT_EQ(bundle.bundleVersion(), std::nullopt);
    EXPECT_EQ(bundle.bundleIdentifier(), std::nullopt);
}

TEST(XBundle, AnAssignedDictionaryReplacesTheKeptOneButNotTheIdentifier) {
    XBundle bundle(bundleWith(PropertyList::Dictionary{{"CFBundleVersion", "1"}, {"CFBundleIdentifier", "a"}}));
    // This read makes the wrapper keep the first dictionary, so the assignment that follows has to
    // replace a kept value, not just fill an unset one.
    EXPECT_EQ(bundle.bundleVersion(), "1");
    bundle.setInfoDictionary({{"CFBundleVersion", "2"}, {"CFBundleIdentifier", "b"}});
    EXPECT_EQ(bundle.bundleVersion(), "2");
    EXPECT_EQ(bundle.bundleIdentifier(), "a");
}

TEST(XBundleEnvironment, RawValuesAreExactAndCaseSensitive) {
    // The reverse lookup is built on rawValue(), so a misspelt text would still survive this round
    // trip. The literal check after the loop pins one spelling.
    for (auto e : {XBundle::Environment::debug, XBundle::Environment::testFlight, XBundle::Environment::appStore}) {
        EXPECT_EQ(XBundle::environment(XBundle::rawValue(e)), e);
    }
    EXPECT_EQ(XBundle::rawValue(XBundle::Environment::testFlight), "testFlight");
    EXPECT_EQ(XBundle::environment("testflight"), std::nullopt);
    EXPECT_EQ(XBundle::environment("AppStore"), std::nullopt);
    EXPECT_EQ(XBundle::environment(""), std::nullopt);
}

}  // namespace
