#include "routes/SmsCodes.hpp"

#include <fmt/core.h>

#include <cctype>
#include <chrono>

#include "Digests.hpp"
#include "platform/system/PhoneNumbers.hpp"
#include "platform/core/Console.hpp"
#include "routes/AppApi.hpp"

namespace quorvo::sandbox::smscodes {
namespace {

constexpr const char* defaultDemoCode = "123456";
constexpr const char* codeKeyName = "sms-codes";
constexpr const char* inAllSubject = "all";

/// Data folders made before codes expired lack the send time; their
/// outstanding codes count as sent long ago.
void addSentAt(Database& db, const char* table) {
    for (const auto& column : db.query("SELECT name FROM pragma_table_info(?)", {std::string(table)})) {
        if (Database::text(column[0]) == "sent_at") return;
    }
    db.execute(std::string("ALTER TABLE ") + table + " ADD COLUMN sent_at INTEGER NOT NULL DEFAULT 0");
}

/// Data folders made before codes were kept as digests hold codes in the
/// clear under "code": those go, and the column takes its new name.
void keepDigestsOnly(Database& db, const char* table) {
    for (const auto& column : db.query("SELECT name FROM pragma_table_info(?)", {std::string(table)})) {
        if (Database::text(column[0]) != "code") continue;
        db.execute(std::string("DELETE FROM ") + table);
        db.execute(std::string("ALTER TABLE ") + table + " RENAME COLUMN code TO code_digest");
        return;
    }
}

bool isOutstanding(Database& db, const std::string& digest) {
    if (db.queryOne("SELECT 1 FROM app_activation_codes WHERE code_digest = ?", {digest})) return true;
    return db.queryOne("SELECT 1 FROM identity_verifications WHERE code_digest = ?", {digest}).has_value();
}

std::string clientSubject(const Request& request) { return "client " + request.clientAddress; }

/// A count's row: failures and last failure, with a last failure after
/// `now` (the clock went back) moved to `now`, and a count whose lockout
/// has passed forgotten.
std::optional<std::int64_t> liveFailures(Database& db, const char* table, const char* key, const std::string& subject,
                                         std::int64_t now, std::int64_t lockout) {
    const std::string select = fmt::format("SELECT failures, last_failure FROM {} WHERE {} = ?", table, key);
    auto row = db.queryOne(select, {subject});
    if (!row) return std::nullopt;
    const auto last = Database::integer((*row)[1]);
    if (last > now) {
        db.execute(fmt::format("UPDATE {} SET last_failure = ? WHERE {} = ?", table, key), {now, subject});
    } else if (now - last >= lockout) {
        db.execute(fmt::format("DELETE FROM {} WHERE {} = ?", table, key), {subject});
        return std::nullopt;
    }
    return Database::integer((*row)[0]);
}

void countAgainst(Database& db, const char* table, const char* key, const std::string& subject, std::int64_t now) {
    db.execute(fmt::format("INSERT INTO {0} ({1}, failures, last_failure) VALUES (?, 1, ?)"
                           " ON CONFLICT({1}) DO UPDATE SET failures = failures + 1,"
                           " last_failure = MAX(last_failure, excluded.last_failure)",
                           table, key),
               {subject, now});
}

}  // namespace

void migrate(Database& db) {
    db.execute("CREATE TABLE IF NOT EXISTS app_demo_codes (name TEXT PRIMARY KEY, value TEXT NOT NULL)");
    db.execute("INSERT OR IGNORE INTO app_demo_codes (name, value) VALUES ('activation_code', ?)", {defaultDemoCode});
    db.execute(
        "CREATE TABLE IF NOT EXISTS app_activation_codes ("
        " phone_number TEXT PRIMARY KEY, code_digest TEXT NOT NULL, channel TEXT NOT NULL,"
        " issued INTEGER NOT NULL, sent_at INTEGER NOT NULL DEFAULT 0)");
    db.execute(
        "CREATE TABLE IF NOT EXISTS identity_verifications ("
        " session_info TEXT PRIMARY KEY, phone_number TEXT NOT NULL UNIQUE, code_digest TEXT NOT NULL,"
        " sent_at INTEGER NOT NULL DEFAULT 0)");
    for (const char* table : {"app_activation_codes", "identity_verifications"}) {
        addSentAt(db, table);
        keepDigestsOnly(db, table);
        // Keyed with an earlier start's key: no code can match them.
        db.execute(std::string("DELETE FROM ") + table);
    }
    db.execute(
        "CREATE TABLE IF NOT EXISTS sms_code_failures ("
        " phone_number TEXT PRIMARY KEY, failures INTEGER NOT NULL, last_failure INTEGER NOT NULL)");
    db.execute(
        "CREATE TABLE IF NOT EXISTS sign_in_failures ("
        " subject TEXT PRIMARY KEY, failures INTEGER NOT NULL, last_failure INTEGER NOT NULL)");
}

bool isPhoneNumber(const std::string& number) {
    if (number.size() < 7 || number.size() > 16 || number[0] != '+') return false;
    for (std::size_t i = 1; i < number.size(); ++i) {
        if (!std::isdigit(static_cast<unsigned char>(number[i]))) return false;
    }
    return true;
}

std::optional<std::string> canonicalPhoneNumber(const std::string& number) {
    const std::string withPlus = number.starts_with('+') ? number : "+" + number;
    if (!isPhoneNumber(withPlus)) return std::nullopt;
    return withPlus;
}

bool isValidE164Number(const std::string& phone) {
    constexpr std::string_view testNumbersPrefix = "+1555555";
    if (!isPhoneNumber(phone)) return false;
    if (phone.size() == testNumbersPrefix.size() + 4 && phone.starts_with(testNumbersPrefix)) return true;
    auto numbers = platform::system::phonenumbers::module();
    if (!numbers) return false;
    auto read = (*numbers)->inspect(phone, "ZZ");
    return read && read->valid && read->extension.empty() && read->e164 == phone;
}

std::string demoCode(Database& db) {
    auto row = db.queryOne("SELECT value FROM app_demo_codes WHERE name = 'activation_code'");
    return row ? Database::text((*row)[0]) : std::string(defaultDemoCode);
}

std::string codeDigest(Sandbox& sandbox, const std::string& code) {
    return keyedDigestHex(sandbox.runtimeKey(codeKeyName), code);
}

std::string codeFor(Sandbox& sandbox, const std::string& phone) {
    auto& db = sandbox.database();
    const std::string demo = demoCode(db);
    if (phone == appapi::demoPhoneNumber) return demo;
    for (;;) {
        const auto value = std::stoull(appapi::randomHex(4), nullptr, 16) % 1000000;
        std::string code = std::to_string(value);
        code.insert(0, 6 - code.size(), '0');
        if (code != demo && !isOutstanding(db, codeDigest(sandbox, code))) return code;
    }
}

void send(Sandbox& sandbox, const std::string& sender, const std::string& phone, const std::string& code) {
    sandbox.deliverCode(phone, code);
    platform::console::log(platform::console::Level::info,
                           fmt::format("sandbox: {} sent a code to the number ending {}", sender,
                                       phone.substr(phone.size() >= 2 ? phone.size() - 2 : 0)),
                           "Sandbox");
}

std::int64_t nowSeconds(const Sandbox& sandbox) {
    return std::chrono::duration_cast<std::chrono::seconds>(sandbox.now().time_since_epoch()).count();
}

bool isExpired(std::int64_t sentAt, std::int64_t now) { return now - sentAt >= codeLifetimeSeconds; }

bool isLockedOut(Database& db, const std::string& phone, std::int64_t now) {
    const auto counted = liveFailures(db, "sms_code_failures", "phone_number", phone, now, lockoutSeconds);
    return counted && *counted >= maxFailedAttempts;
}

bool isClientLockedOut(Database& db, const Request& request, std::int64_t now) {
    const auto client = liveFailures(db, "sign_in_failures", "subject", clientSubject(request), now, clientLockoutSeconds);
    const auto inAll = liveFailures(db, "sign_in_failures", "subject", inAllSubject, now, clientLockoutSeconds);
    return (client && *client >= maxFailedAttemptsPerClient) || (inAll && *inAll >= maxFailedAttemptsInAll);
}

void countFailure(Database& db, const std::string& phone, std::int64_t now) {
    countAgainst(db, "sms_code_failures", "phone_number", phone, now);
}

void countClientFailure(Database& db, const Request& request, std::int64_t now) {
    countAgainst(db, "sign_in_failures", "subject", clientSubject(request), now);
    countAgainst(db, "sign_in_failures", "subject", inAllSubject, now);
}

void forgetFailures(Database& db, const std::string& phone) {
    db.execute("DELETE FROM sms_code_failures WHERE phone_number = ?", {phone});
}

std::int64_t failures(Database& db, const std::string& phone) {
    auto row = db.queryOne("SELECT failures FROM sms_code_failures WHERE phone_number = ?", {phone});
    return row ? Database::integer((*row)[0]) : 0;
}

}  // namespace quorvo::sandbox::smscodes
