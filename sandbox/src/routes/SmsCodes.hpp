#pragma once
// What the sandbox's two code senders share (the app API's activation codes
// and the identity provider's phone sign-in): the phone-number check, the
// demo phone's documented code, fresh random codes for every other phone,
// the line that plays the SMS (printed to the sandbox's log, and listed by
// `quorvo-sandbox state`), and the limit on wrong codes per phone number.
//
// A code is good for ten minutes after it was sent, by the sandbox's clock
// (the app's virtual time in the host); a later check is refused as expired
// (not counted as a wrong code), and the code is used up once it signed in.
//
// Wrong codes are counted per phone number across both senders. From the
// fifth on, every check of that number is refused and counted too, the
// right code included, until an hour of the sandbox's clock has passed
// since the last failure; a successful check forgets the count. Sending a
// new code does not.
#include <cstdint>
#include <optional>
#include <string>

#include "sandbox/Database.hpp"
#include "sandbox/Sandbox.hpp"

namespace quorvo::sandbox::smscodes {

inline constexpr std::int64_t maxFailedAttempts = 5;
inline constexpr std::int64_t lockoutSeconds = 3600;
inline constexpr std::int64_t codeLifetimeSeconds = 600;

/// Creates the shared tables when missing and seeds the demo code.
void migrate(Database& db);
/// "+" and 6 to 15 digits.
bool isPhoneNumber(const std::string& number);
/// The number in its stored form, "+" and its digits: a number of 6 to 15
/// digits with or without its "+" (the app API's clients send the digits
/// alone); nothing for anything else.
std::optional<std::string> canonicalPhoneNumber(const std::string& number);
/// The demo phone's code ("123456" unless the database says otherwise).
std::string demoCode(Database& db);
/// The code to send to `phone`: the demo code for the demo phone, else six
/// random digits that no outstanding code and not the demo code has.
std::string codeFor(Database& db, const std::string& phone);
/// Logs the SMS the sandbox "sends" (subsystem "Sandbox", so that an
/// in-process peer's lines stay apart from the app's).
void announce(const std::string& sender, const std::string& phone, const std::string& code);

/// The sandbox's now in whole seconds since the epoch: the time codes are
/// sent, expire and lock out by.
std::int64_t nowSeconds(const Sandbox& sandbox);
/// Whether a code sent at `sentAt` is past its lifetime at `now`.
bool isExpired(std::int64_t sentAt, std::int64_t now);

/// Whether checks of this number are refused at `now`.
bool isLockedOut(Database& db, const std::string& phone, std::int64_t now);
/// Counts a refused check (a wrong code, or any code while locked out).
void countFailure(Database& db, const std::string& phone, std::int64_t now);
void forgetFailures(Database& db, const std::string& phone);
/// The failures counted for the number (0 when none).
std::int64_t failures(Database& db, const std::string& phone);

}  // namespace quorvo::sandbox::smscodes
