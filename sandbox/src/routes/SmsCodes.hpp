#pragma once
// What the sandbox's two code senders share (the app API's activation codes
// and the identity provider's phone sign-in): the phone-number check, the
// demo phone's documented code, fresh random codes for every other phone,
// the text message that carries the code (to the phone's inbox,
// Sandbox::deliverCode; the log only says that a code went out), and the
// limits on wrong codes.
//
// The database keeps a keyed digest of each outstanding code, never the
// code: the key lives in memory for the sandbox's life, so a code in flight
// when the sandbox stops is forgotten at the next start (a new one must be
// asked for).
//
// Time here is the sandbox's monotonic time (Sandbox::uptime), which a clock
// set back or forward does not move: a code's life, the lockouts and the
// send windows run on it. Its values mean nothing at the next start, so the
// codes (see above), the counts and the send log are forgotten at each one.
//
// A code is good for ten minutes after it was sent; a later check is refused
// as expired (not counted as a wrong code), and the code is used up once it
// signed in.
//
// Wrong codes belong to the code they were tried against, as a verification
// service counts them: a code takes five checks, then it is spent (even the
// right code is refused) and a new one must be asked for, whose checks start
// from none. Nothing locks the number itself, so a stranger who guesses
// cannot keep the owner out: the owner's own new code, which no stranger has
// tried, signs in at its first check.
// A wrong code (or identity token) also counts against the client's address:
// from the twentieth within five minutes, every sign-in from that address is
// refused for five minutes. Tries made during that lock are refused without
// being counted, so they never stretch it. A wrong try against a number
// with no live code counts against the client only.
// The code-only login names no number, so its wrong codes cannot be charged
// to a code: they also count in all, and from the hundredth within five
// minutes to the end of those five minutes that login takes a code only from
// the address it was asked from (the owner's phone); any other is refused
// unheard.
//
// Sends (texts and calls) are limited, as a sign-in provider limits them,
// each sender (the app API, the identity provider) on its own: per number
// one every 30 seconds, 5 an hour and 10 a day; per client address 50 an
// hour and 200 a day; in all 500 an hour and 2,000 a day. A send refused
// sends nothing and changes no code; its answer says when the next would be
// taken (Retry-After).
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "sandbox/Database.hpp"
#include "sandbox/HttpTypes.hpp"
#include "sandbox/Sandbox.hpp"

namespace quorvo::sandbox::smscodes {

inline constexpr std::int64_t maxChecksPerCode = 5;
inline constexpr std::int64_t maxFailedAttemptsPerClient = 20;
inline constexpr std::int64_t clientLockoutSeconds = 300;
inline constexpr std::int64_t maxFailedAttemptsInAll = 100;
inline constexpr std::int64_t inAllWindowSeconds = 300;
inline constexpr std::int64_t codeLifetimeSeconds = 600;

/// A limit on sends: at most `count` within `seconds` for one subject.
struct SendLimit {
    std::int64_t count;
    std::int64_t seconds;
};
inline constexpr SendLimit sendsPerNumber[] = {{1, 30}, {5, 3600}, {10, 86400}};
inline constexpr SendLimit sendsPerClient[] = {{50, 3600}, {200, 86400}};
inline constexpr SendLimit sendsInAll[] = {{500, 3600}, {2000, 86400}};

/// Why a send or a sign-in is refused now, and when to ask again.
struct Refusal {
    enum class Scope { number, client, inAll, code };
    Scope scope;
    /// Seconds until the same request would be heard (at least 1); 0 when
    /// waiting does not help (a spent code: a new one must be asked for).
    std::int64_t retryAfter = 0;
};

/// Creates the shared tables when missing, seeds the demo code and forgets
/// codes whose digests were made under an earlier start's key.
void migrate(Database& db);
/// "+" and 6 to 15 digits.
bool isPhoneNumber(const std::string& number);
/// The number in its stored form, "+" and its digits: a number of 6 to 15
/// digits with or without its "+" (the app API's clients send the digits
/// alone); nothing for anything else.
std::optional<std::string> canonicalPhoneNumber(const std::string& number);
/// A number a code can be sent to: valid, and written in E.164 exactly (the
/// phone-number library decides), or one of the numbers for testing, +1 555
/// 555 0000 to 9999, in an area code no phone has (the demo phone among them).
bool isValidE164Number(const std::string& phone);
/// The demo phone's code ("123456" unless the database says otherwise).
std::string demoCode(Database& db);
/// The code to send to `phone`: the demo code for the demo phone, else six
/// random digits that no outstanding code and not the demo code has.
std::string codeFor(Sandbox& sandbox, const std::string& phone);
/// What the database keeps of a code.
std::string codeDigest(Sandbox& sandbox, const std::string& code);
/// Sends the text message with the code to the phone and logs that a code
/// went out (subsystem "Sandbox"), without the code and with only the last
/// two digits of the number.
void send(Sandbox& sandbox, const std::string& sender, const std::string& phone, const std::string& code);

/// The sandbox's monotonic time in whole seconds: what codes are sent,
/// expire and lock out by.
std::int64_t nowSeconds(const Sandbox& sandbox);
/// Whether a code sent at `sentAt` is past its lifetime at `now`.
bool isExpired(std::int64_t sentAt, std::int64_t now);
/// Whether a code checked `checks` times wrongly is spent.
inline bool isSpent(std::int64_t checks) { return checks >= maxChecksPerCode; }

/// Whether sign-ins from the request's client are refused at `now`.
std::optional<Refusal> clientRefusal(Database& db, const Request& request, std::int64_t now);
/// Counts a wrong code (or token) against the request's client.
void countClientFailure(Database& db, const Request& request, std::int64_t now);
/// Whether the code-only login past its limit in all is refused now.
std::optional<Refusal> inAllRefusal(Database& db, std::int64_t now);
/// Counts a wrong code of the code-only login in all.
void countInAllFailure(Database& db, std::int64_t now);

/// Whether `sender`'s send to `phone` from the request's client is refused
/// at `now` (the longest wait of every limit it meets).
std::optional<Refusal> sendRefusal(Sandbox& sandbox, std::string_view sender, const std::string& phone,
                                   const Request& request, std::int64_t now);
/// Counts a send made (the log keeps digests of its numbers and addresses,
/// under this start's key).
void countSend(Sandbox& sandbox, std::string_view sender, const std::string& phone, const Request& request,
               std::int64_t now);

/// Puts the refusal's wait in the reply's Retry-After (nothing when
/// waiting does not help).
void addRetryAfter(Response& response, const Refusal& refusal);

}  // namespace quorvo::sandbox::smscodes
