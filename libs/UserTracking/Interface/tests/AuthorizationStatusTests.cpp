// The status's persisted form and the client's stand-by values.
#include <gtest/gtest.h>

#include "Dependencies/DependencyValues.hpp"
#include "Tinglet/FailableOperations.hpp"
#include "UserTracking/ZNTUserTracking.hpp"
#include "platform/foundation/JSONDecoder.hpp"
#include "platform/foundation/JSONEncoder.hpp"
#include "platform/testing/World.hpp"

namespace usertracking {
namespace {

using Status = AuthorizationStatus;

// Decodes the status as the top-level JSON value, so the tests can state the exact text.
Status decode(const std::string& json) { return platform::JSONDecoder().decode<Status>(platform::Data::fromString(json)); }

TEST(AuthorizationStatusCoding, OneCaseMemberWhoseValueIsAnObject) {
    EXPECT_EQ(decode(R"({"authorized":{}})"), Status::authorized);
    // The unknown member is skipped before counting, so one case remains. The next check shows
    // that the content of the payload object is ignored too.
    EXPECT_EQ(decode(R"({"authorized":{},"extra":1})"), Status::authorized);
    EXPECT_EQ(decode(R"({"restricted":{"ignored":true}})"), Status::restricted);
    // The round trip covers every case, so a name that encodes but is not recognised on decoding
    // would fail here.
    for (auto status : {Status::notDetermined, Status::restricted, Status::denied, Status::authorized}) {
        EXPECT_EQ(decode(platform::JSONEncoder().encodeToString(status)), status);
    }
    EXPECT_EQ(platform::JSONEncoder().encodeToString(Status::notDetermined), R"({"notDetermined":{}})");

    // The numbers of recognised keys are 0, 2 and 0: none at all, one too many, and a single
    // unknown one. The last fails because unknown names do not count.
    for (const char* bad : {"{}", R"({"authorized":{},"denied":{}})", R"({"other":{}})"}) {
        try {
            decode(bad);
            ADD_FAILURE() << bad << " decoded";
        } catch (const platform::DecodingError& error) {
            EXPECT_EQ(error.kind(), platform::DecodingError::Kind::typeMismatch) << bad;
            EXPECT_EQ(error.debugDescriptionText(), "Invalid number of keys found, expected one.") << bad;
        }
    }
    // One case is found here, so the key count passes and the payload check rejects true. The next
    // input fails earlier, as a bare string has no members.
    EXPECT_THROW(decode(R"({"denied":true})"), platform::DecodingError);
    EXPECT_THROW(decode(R"("denied")"), platform::DecodingError);
}

TEST(UserTrackingClient, PreviewAnswersNotDeterminedAndTheTestValueReportsEachOperation) {
    platform::test::World world;
    const auto& preview = ZNTUserTracking::previewValue();
    EXPECT_EQ(preview.authorizationStatus(), Status::notDetermined);
    EXPECT_EQ(world.run(preview.requestTrackingAuthorization()), Status::notDetermined);

    std::vector<std::string> reports;
    // The earlier reporter is kept for the end of the test, because the new one refers to the
    // local list and must not outlive it.
    const auto previous =
        tinglet::setUnimplementedReporter([&](const std::string& description) { reports.push_back(description); });
    // In the test context the container hands out testValue(), so the reports come from the client
    // that dependants would receive.
    dependencies::setCurrentContext(dependencies::DependencyContext::test);
    const auto client = dependencies::DependencyValues::current().get<ZNTUserTracking>();
    client.authorizationStatus();
    world.run(client.requestTrackingAuthorization());
    EXPECT_EQ(reports, (std::vector<std::string>{"ZNTUserTracking.authorizationStatus",
                                                 "ZNTUserTracking.requestTrackingAuthorization"}));
    // Equal addresses show that one shared instance is returned, not a new one for each call.
    EXPECT_EQ(&ZNTUserTracking::testValue(), &ZNTUserTracking::testValue());
    tinglet::setUnimplementedReporter(previous);
}

TEST(UserTrackingClient, PlatformRawStatusesMapInOrderAndUnknownOnesAreDenied) {
    EXPECT_EQ(authorizationStatus(0), Status::notDetermined);
    EXPECT_EQ(authorizationStatus(1), Status::restricted);
    EXPECT_EQ(authorizationStatus(2), Status::denied);
    EXPECT_EQ(authorizationStatus(3), Status::authorized);
    // 4 is the first raw value past the four known cases, so it tests the edge of the table.
    EXPECT_EQ(authorizationStatus(4), Status::denied);
}

}  // namespace
}  // namespace usertracking
