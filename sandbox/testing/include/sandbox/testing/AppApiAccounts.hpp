#pragma once
// The sandbox's app API users and sessions, for tests of the app API client:
// seeding users, opening and closing sessions as the service would, and
// probe endpoints that answer the caller's user id once the token check the
// service makes has passed. The sandbox keeps its JSON and routes to itself;
// this header carries none of them.
//
//   TrustedSandbox sandbox;  sandbox.start(world);
//   const auto user = *userWithPhoneNumber(*sandbox, std::string(demoPhoneNumber));
//   root->signIn(createSession(*sandbox, user));
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "sandbox/Sandbox.hpp"

namespace quorvo::sandbox::test {

/// The phone number of the seeded demo user.
inline constexpr std::string_view demoPhoneNumber = "+15555550100";

std::int64_t createUser(Sandbox& sandbox, const std::string& phoneNumber);
std::optional<std::int64_t> userWithPhoneNumber(Sandbox& sandbox, const std::string& phoneNumber);
/// A new session of the user; its token.
std::string createSession(Sandbox& sandbox, std::int64_t userId);
void deleteSession(Sandbox& sandbox, const std::string& token);
/// Whether the user has to consent before the service answers (451).
void setConsentRequired(Sandbox& sandbox, std::int64_t userId, bool required);

/// Both calendar scopes of the calendar provider, as a sign-in grants them.
inline constexpr std::string_view calendarScopes =
    "https://www.googleapis.com/auth/calendar.readonly https://www.googleapis.com/auth/calendar.events.readonly "
    "https://www.googleapis.com/auth/userinfo.email";
/// A server code of the calendar provider for `scopes`, as a completed
/// sign-in hands the app: "/v3/calendar/oauth" takes it once.
std::string issueCalendarServerCode(Sandbox& sandbox, const std::string& scopes = std::string(calendarScopes));

/// Probe endpoints answering {"code":0,"user":<id>} once the caller's token
/// passes: "GET /v3/probe" (query item "token"), "POST /v2/probe" (form field
/// "session[token]") and the legacy command "/api/?command=probe_session"
/// ("activation_token", answered {"status":"pass","user":<id>}).
void addSessionProbes(Sandbox& sandbox);

}  // namespace quorvo::sandbox::test
