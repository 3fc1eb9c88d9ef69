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
// A code is good for ten minutes after it was sent, by the sandbox's clock
// (the app's virtual time in the host); a later check is refused as expired
// (not counted as a wrong code), and the code is used up once it signed in.
//
// Wrong codes count wherever they arrive (every sign-in path) three ways:
//  - per phone number: from the fifth on, every check of that number is
//    refused and counted too, the right code included, until an hour has
//    passed since the last failure; a successful check forgets the count;
//  - per client address: from the twentieth, every sign-in from that address
//    is refused until five minutes have passed since its last failure;
//  - in all: from the hundredth, every sign-in is refused until five minutes
//    have passed since the last failure.
// Sending a new code forgets nothing. A count is forgotten once its lockout
// time has passed since its last failure. A clock moved back (a last failure
// after now) takes the failure as made now: the lockout never ends early and
// lasts at most its length from the moment the clock went back.
#include <cstdint>
#include <optional>
#include <string>

#include "sandbox/Database.hpp"
#include "sandbox/HttpTypes.hpp"
#include "sandbox/Sandbox.hpp"

namespace quorvo::sandbox::smscodes {

inline constexpr std::int64_t maxFailedAttempts = 5;
inline constexpr std::int64_t lockoutSeconds = 3600;
inline constexpr std::int64_t maxFailedAttemptsPerClient = 20;
inline constexpr std::int64_t maxFailedAttemptsInAll = 100;
inline constexpr std::int64_t clientLockoutSeconds = 300;
inline constexpr std::int64_t codeLifetimeSeconds = 600;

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

/// The sandbox's now in whole seconds since the epoch: the time codes are
/// sent, expire and lock out by.
std::int64_t nowSeconds(const Sandbox& sandbox);
/// Whether a code sent at `sentAt` is past its lifetime at `now`.
bool isExpired(std::int64_t sentAt, std::int64_t now);

/// Whether checks of this number are refused at `now`.
bool isLockedOut(Database& db, const std::string& phone, std::int64_t now);
/// Whether sign-ins from the request's client are refused at `now`: its
/// address's limit, or the limit in all, reached.
bool isClientLockedOut(Database& db, const Request& request, std::int64_t now);
/// Counts a refused check (a wrong code, or any code while locked out)
/// against the number.
void countFailure(Database& db, const std::string& phone, std::int64_t now);
/// Counts a wrong code (or token) against the request's client and in all.
void countClientFailure(Database& db, const Request& request, std::int64_t now);
void forgetFailures(Database& db, const std::string& phone);
/// The failures counted for the number (0 when none).
std::int64_t failures(Database& db, const std::string& phone);

}  // namespace quorvo::sandbox::smscodes
