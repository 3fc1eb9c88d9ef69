// The install's attribution record kept in the client's namespaced defaults.
#include <gtest/gtest.h>

#include "QuorvoSDK/AccountService.hpp"
#include "platform/foundation/UserDefaults.hpp"
#include "platform/services/ADJAttribution.hpp"
#include "platform/testing/World.hpp"

using quorvo::sdk::AccountService;
using platform::services::ADJAttribution;

namespace {

// Spelled out in full rather than taken from the service, so a change to the stored key, which
// would orphan existing records, makes the test fail.
constexpr const char* storedKey = "quorvosdk::QuorvoSDK.AccountService.Account.Attribution";

TEST(AccountAttribution, RoundTripsThroughTheNamespacedDefaultsKey) {
    platform::test::World world;
    EXPECT_EQ(AccountService::attribution(), nullptr) << "nothing written yet";

    auto record = std::make_shared<ADJAttribution>();
    record->trackerToken = "abc123";
    record->trackerName = "Organic";
    record->network = "Organic";
    record->campaign = "spring";
    record->adgroup = "a";
    record->creative = "c";
    record->clickLabel = "label";
    record->adid = "0f1e";
    AccountService::setAttribution(record);
    // Looks at the raw defaults, since a read through the service alone would not show which key
    // was used.
    ASSERT_TRUE(platform::UserDefaults::standard()->data(storedKey).has_value());
    auto read = AccountService::attribution();
    ASSERT_NE(read, nullptr);
    // Compares the records by value; the one read back comes from the stored data.
    EXPECT_EQ(*read, *record);

    AccountService::setAttribution(nullptr);
    // Setting null overwrites the entry instead of removing it, so a present key does not mean
    // there is a record.
    EXPECT_TRUE(platform::UserDefaults::standard()->data(storedKey).has_value()) << "the key stays";
    EXPECT_EQ(AccountService::attribution(), nullptr);
}

TEST(AccountAttribution, StoredValuesThatAreNotARecordReadAsNone) {
    platform::test::World world;
    auto defaults = platform::UserDefaults::standard();
    // Three different ways to be wrong: not data at all, data that is no archive, and an archive
    // naming another class.
    const std::vector<platform::PropertyList> values = {
        platform::PropertyList("text"),
        platform::PropertyList(platform::Data::fromString("not an archive")),
        platform::PropertyList(platform::Data::fromString(R"({"$class":"QuorvoSDKConfigObject"})")),
    };
    for (const auto& value : values) {
        defaults->set(value, storedKey);
        EXPECT_EQ(AccountService::attribution(), nullptr);
    }
}

}  // namespace
