/*
 * Checks the pieces of the client that can be tested without a server: the text forms of methods,
 * the names of response types, and a client that answers from one fixed response. The last of
 * these runs its tasks in a World and must give the same response through setup, cache, stream and
 * request.
 */
#include <gtest/gtest.h>

#include "Vantor/AppSettings.hpp"
#include "Vantor/Vantor.hpp"
#include "platform/foundation/RawRepresentable.hpp"
#include "platform/testing/World.hpp"

namespace vantor::test {
namespace {

using Method = HTTPRequest::Method;
using Client = Vantor<AppSettings>;

TEST(HTTPRequestMethod, RawValuesAreLowerCase) {
    EXPECT_EQ(platform::fromRawValue<Method>("get"), Method::get);
    // Matching is case-sensitive, so the upper-case form has no method.
    EXPECT_EQ(platform::fromRawValue<Method>("GET"), std::nullopt);
    EXPECT_EQ(platform::rawValue(Method::put), "put");
    // The trailing underscore is needed because delete is a C++ keyword; the raw value does not
    // carry it.
    EXPECT_EQ(platform::rawValue(Method::delete_), "delete");
}

TEST(ResponseTypeName, IsUnqualified) {
    EXPECT_EQ(ResponseType::of<SetupResponse<AppSettings>>().name, "SetupResponse<AppSettings>");
    EXPECT_TRUE(ResponseType::of<SetupResponse<AppSettings>>().isSetupResponse);
    EXPECT_FALSE(ResponseType::of<brasko::JSONValue>().isSetupResponse);
}

TEST(DefaultResponseClient, ServesOneResponseEverywhere) {
    platform::test::World world;
    const Client client = Client::withDefaultResponse(AppSettings(false), {{"onboarding", 1}});
    const auto response = world.run(client.setup());
    EXPECT_EQ(client.cachedSetupResponse(), response);
    EXPECT_FALSE(response.settings().appSettings().isLegalUpdateScreenEnabled());
    EXPECT_EQ(response.settings().specialSettings().experiments().at("onboarding"), 1);
    EXPECT_FALSE(response.settingsHash());

    auto stream = client.setupResponseStream();
    // Tries to push a response whose flag is true. The three pulls below still give the original,
    // so the push has no effect on this client.
    client.forceYieldSetupResponseOnStream(Client::withDefaultResponse(AppSettings(true), {}).cachedSetupResponse().value());
    for (int pull = 0; pull < 3; ++pull) EXPECT_EQ(world.run(stream.next()), response);
    EXPECT_EQ(client.cachedSetupResponse(), response);

    EXPECT_EQ(world.run(client.request<SetupResponse<AppSettings>>("/v2/secret/experiments", Method::put)), response);
    try {
        // The type asked for decides the outcome, not the path; without the FAIL after it, a call
        // that did not throw would pass unnoticed.
        world.run(client.request<brasko::JSONValue>("/v2/users/legal", Method::get));
        FAIL() << "a request for another type succeeded";
    } catch (const VantorError& error) {
        EXPECT_NE(error.description().find("is not of type JSONValue"), std::string::npos) << error.description();
    }
}

}  // namespace
}  // namespace vantor::test
