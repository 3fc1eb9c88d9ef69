// Whether the installation predates the analytics library: the strategies,
// the cached flag and the environment check.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "Tamblo/InstalledBeforeNimblProvider.hpp"
#include "platform/foundation/Bundle.hpp"
#include "platform/foundation/UserDefaults.hpp"
#include "platform/security/SecConstants.hpp"
#include "platform/security/SecItem.hpp"
#include "platform/testing/World.hpp"

namespace tamblo {
namespace {

using Provider = InstalledBeforeNimblProvider;
using Strategy = Provider::Strategy;

ReadReceipt receiptWith(std::string version) {
    // The version is held by the lambda and not by the running task, so the ReadReceipt must
    // outlive the task it returns.
    return [version]() -> platform::Task<StoreReceipt> { co_return StoreReceipt{version}; };
}
ReadReceipt unreadableReceipt() {
    return []() -> platform::Task<StoreReceipt> {
        throw std::runtime_error("no receipt");
        // Not reached, but the co_return makes this lambda a coroutine. Without it the exception
        // would leave the call itself and not the awaited task.
        co_return StoreReceipt{};
    };
}
// `calls` counts how often the strategy is really run and may be left out. When given, the counter
// must outlive the strategy.
Strategy answering(bool value, int* calls = nullptr) {
    return Strategy::custom([value, calls]() -> platform::Task<bool> {
        if (calls) ++*calls;
        co_return value;
    });
}
Strategy failing() {
    return Strategy::custom([]() -> platform::Task<bool> {
        throw std::runtime_error("custom failed");
        co_return false;
    });
}

class InstalledBeforeTest : public ::testing::Test {
protected:
    // The receipt is unreadable by default, so a strategy that needs one fails unless the test
    // supplies it.
    bool get(Strategy strategy, ReadReceipt receipt = unreadableReceipt()) {
        Provider provider(std::move(strategy), std::move(receipt));
        return world.run(provider.get());
    }
    Provider::Error::Kind errorOf(Strategy strategy, ReadReceipt receipt,
                                  std::vector<std::exception_ptr>* errors = nullptr) {
        try {
            get(std::move(strategy), std::move(receipt));
        } catch (const Provider::Error& error) {
            // Replaces the caller's list and does not add to it, so one vector can be used for
            // several checks in a row.
            if (errors) *errors = error.errors();
            return error.kind();
        }
        // The failure is recorded here, so the kind returned below is just a filler: a caller that
        // expects that very kind still fails.
        ADD_FAILURE() << "no error";
        return Provider::Error::Kind::unableToGetReceipt;
    }
    void useMainBundle(const std::string& info) {
        const auto dir = world.containerRoot().parent_path() / "bundle";
        std::filesystem::create_directories(dir);
        // The temporary stream closes at the end of the statement, so Info.json is complete before
        // the bundle is pointed at the directory.
        std::ofstream(dir / "Info.json") << info;
        platform::Bundle::setMainBundlePath(dir);
    }

    platform::test::World world;
};

TEST_F(InstalledBeforeTest, TheOriginalVersionIsComparedWithTheFirstBuild) {
    struct Case {
        const char* version;
        bool before;
    };
    // The first build itself does not count as before: 499 gives true and 500 gives false. A
    // leading sign is accepted, so "-3" is a number below 500.
    for (const auto& c : std::vector<Case>{{"499", true}, {"500", false}, {"501", false}, {"+499", true}, {"-3", true}}) {
        SCOPED_TRACE(c.version);
        EXPECT_EQ(get(Strategy::originalAppVersion(500), receiptWith(c.version)), c.before);
    }
    // The whole text must be a number: a lone sign and trailing letters are refused. The last
    // value has 20 digits, more than a 64-bit integer can hold, and must give the error and not a
    // wrapped number.
    for (const char* version : {"1.0", "", "+", "12a", "99999999999999999999"}) {
        SCOPED_TRACE(version);
        EXPECT_EQ(errorOf(Strategy::originalAppVersion(500), receiptWith(version)),
                  Provider::Error::Kind::originalAppVersionIsNotAnInteger);
    }
    EXPECT_EQ(errorOf(Strategy::originalAppVersion(500), unreadableReceipt()), Provider::Error::Kind::unableToGetReceipt);
}

TEST_F(InstalledBeforeTest, ConcatenateAnswersWithTheFirstMemberThatAnswers) {
    int laterCalls = 0;
    // The first member fails on the receipt and the second answers false. False is an answer like
    // any other, so the search ends and the third member is not run.
    EXPECT_FALSE(get(Strategy::concatenate({Strategy::originalAppVersion(500), answering(false), answering(true, &laterCalls)})));
    EXPECT_EQ(laterCalls, 0);
    // An inner list in which nobody answers counts as one failed member, and the outer list goes
    // on to the next.
    EXPECT_TRUE(get(Strategy::concatenate({Strategy::concatenate({failing()}), answering(true)})));

    std::vector<std::exception_ptr> errors;
    EXPECT_EQ(errorOf(Strategy::concatenate({Strategy::originalAppVersion(500), failing()}), unreadableReceipt(), &errors),
              Provider::Error::Kind::noValidStrategyFound);
    ASSERT_EQ(errors.size(), 2u);
    // The errors keep the order of the members: first the receipt error, then the one thrown by
    // the custom strategy.
    EXPECT_THROW(std::rethrow_exception(errors[0]), Provider::Error);
    EXPECT_THROW(std::rethrow_exception(errors[1]), std::runtime_error);
    EXPECT_EQ(errorOf(Strategy::concatenate({}), unreadableReceipt(), &errors), Provider::Error::Kind::noValidStrategyFound);
    EXPECT_TRUE(errors.empty());
}

TEST_F(InstalledBeforeTest, TheCachedFlagComesFromTheKeychainThenTheDefaultsThenTheDecisionOnce) {
    useMainBundle(R"({"CFBundleIdentifier":"com.quorvo.tamblo"})");
    auto defaults = platform::UserDefaults::standard();
    int decisions = 0;
    auto decision = [&decisions]() -> platform::Task<bool> {
        ++decisions;
        co_return true;
    };

    // Nothing stored: the decision runs once and both stores keep it.
    EXPECT_TRUE(get(Provider::live(decision)));
    // get() makes a new provider for each call, so this second answer can only come from what the
    // first one stored.
    EXPECT_TRUE(get(Provider::live(decision)));
    EXPECT_EQ(decisions, 1);
    EXPECT_EQ(readKeychainData(installedBeforeNimblCachedKey)->view(), "true");
    EXPECT_EQ(defaults->data(installedBeforeNimblCachedKey)->view(), "true");

    // The keychain wins over the defaults.
    writeKeychainData(platform::Data::fromString("false"), installedBeforeNimblCachedKey);
    // The defaults still hold "true" at this point, so the answer false shows which store is read
    // first.
    EXPECT_FALSE(get(Provider::live(decision)));
    EXPECT_EQ(decisions, 1);

    // Only a defaults value that is no JSON Boolean: the decision runs and overwrites both.
    writeKeychainData(platform::Data::fromString("maybe"), installedBeforeNimblCachedKey);
    // "1" is valid JSON but a number, and "maybe" is no JSON at all. Both stores have to be
    // spoiled, since one readable value would answer before the decision is reached.
    defaults->set(platform::PropertyList(platform::Data::fromString("1")), installedBeforeNimblCachedKey);
    EXPECT_TRUE(get(Provider::live(decision)));
    EXPECT_EQ(decisions, 2);
    EXPECT_EQ(readCachedBoolFromKeychain(installedBeforeNimblCachedKey), true);
    EXPECT_EQ(readCachedBoolFromUserDefaults(installedBeforeNimblCachedKey), true);
}

TEST_F(InstalledBeforeTest, KeychainItemsAreReplacedAndKeptUnderAnEmptyServiceWithoutABundleIdentifier) {
    namespace sec = platform::security;
    ASSERT_FALSE(platform::Bundle::main()->bundleIdentifier());
    EXPECT_EQ(readKeychainData("account"), std::nullopt);
    writeKeychainData(platform::Data::fromString("one"), "account");
    // The keychain refuses to add a second item with the same class, service and account, so
    // writing has to replace the first one.
    writeKeychainData(platform::Data::fromString("two"), "account");
    EXPECT_EQ(readKeychainData("account")->view(), "two");
    const sec::SecDictionary emptyService{{sec::SecValue(sec::kSecClass), sec::SecValue(sec::kSecClassGenericPassword)},
                                          {sec::SecValue(sec::kSecAttrService), sec::SecValue("")},
                                          {sec::SecValue(sec::kSecAttrAccount), sec::SecValue("account")},
                                          {sec::SecValue(sec::kSecReturnData), sec::SecValue(true)}};
    sec::SecValue item;
    ASSERT_EQ(sec::SecItemCopyMatching(emptyService, &item), sec::errSecSuccess);
    ASSERT_TRUE(item.get_if<sec::SecData>());
    EXPECT_EQ(*item.get_if<sec::SecData>(), platform::Data::fromString("two"));
    // Items are filed under the bundle identifier as their service. A changed identifier therefore
    // hides what was written before, without deleting it.
    useMainBundle(R"({"CFBundleIdentifier":"com.quorvo.other"})");
    EXPECT_EQ(readKeychainData("account"), std::nullopt);  // another service
}

TEST_F(InstalledBeforeTest, OnlyASandboxReceiptIsNotProduction) {
    useMainBundle(R"({"CFBundleIdentifier":"com.quorvo.tamblo"})");
    const auto bundle = platform::Bundle::main();
    // A missing receipt URL counts as production. The test creates no file at the paths that
    // follow, so the answer depends on the URL and not on a receipt's contents.
    bundle->setAppStoreReceiptURL(std::nullopt);
    EXPECT_TRUE(isProductionEnvironment());
    bundle->setAppStoreReceiptURL(platform::URL::fileURL("/receipts/sandboxReceipt"));
    EXPECT_FALSE(isProductionEnvironment());
    bundle->setAppStoreReceiptURL(platform::URL::fileURL("/receipts/receipt"));
    EXPECT_TRUE(isProductionEnvironment());
}

}  // namespace
}  // namespace tamblo
