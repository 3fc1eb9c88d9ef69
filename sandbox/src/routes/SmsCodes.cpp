#include "routes/SmsCodes.hpp"

#include <fmt/core.h>

#include <cctype>
#include <chrono>

#include "platform/core/Console.hpp"
#include "routes/AppApi.hpp"

namespace quorvo::sandbox::smscodes {
namespace {

constexpr const char* defaultDemoCode = "123456";

/// Data folders made before codes expired lack the send time; their
/// outstanding codes count as sent long ago.
void addSentAt(Database& db, const char* table) {
    for (const auto& column : db.query("SELECT name FROM pragma_table_info(?)", {std::string(table)})) {
        if (Database::text(column[0]) == "sent_at") return;
    }
    db.execute(std::string("ALTER TABLE ") + table + " ADD COLUMN sent_at INTEGER NOT NULL DEFAULT 0");
}

bool isOutstanding(Database& db, const std::string& code) {
    if (db.queryOne("SELECT 1 FROM app_activation_codes WHERE code = ?", {code})) return true;
    return db.queryOne("SELECT 1 FROM identity_verifications WHERE code = ?", {code}).has_value();
}

}  // namespace

void migrate(Database& db) {
    db.execute("CREATE TABLE IF NOT EXISTS app_demo_codes (name TEXT PRIMARY KEY, value TEXT NOT NULL)");
    db.execute("INSERT OR IGNORE INTO app_demo_codes (name, value) VALUES ('activation_code', ?)", {defaultDemoCode});
    db.execute(
        "CREATE TABLE IF NOT EXISTS app_activation_codes ("
        " phone_number TEXT PRIMARY KEY, code TEXT NOT NULL, channel TEXT NOT NULL,"
        " issued INTEGER NOT NULL, sent_at INTEGER NOT NULL DEFAULT 0)");
    db.execute(
        "CREATE TABLE IF NOT EXISTS identity_verifications ("
        " session_info TEXT PRIMARY KEY, phone_number TEXT NOT NULL UNIQUE, code TEXT NOT NULL,"
        " sent_at INTEGER NOT NULL DEFAULT 0)");
    addSentAt(db, "app_activation_codes");
    addSentAt(db, "identity_verifications");
    db.execute(
        "CREATE TABLE IF NOT EXISTS sms_code_failures ("
        " phone_number TEXT PRIMARY KEY, failures INTEGER NOT NULL, last_failure INTEGER NOT NULL)");
    db.execute(
        "CREATE TABLE IF NOT EXISTS app_identity_tokens (id_token TEXT PRIMARY KEY, phone_number TEXT NOT NULL)");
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

std::string demoCode(Database& db) {
    auto row = db.queryOne("SELECT value FROM app_demo_codes WHERE name = 'activation_code'");
    return row ? Database::text((*row)[0]) : std::string(defaultDemoCode);
}

std::string codeFor(Database& db, const std::string& phone) {
    const std::string demo = demoCode(db);
    if (phone == appapi::demoPhoneNumber) return demo;
    for (;;) {
        const auto value = std::stoull(appapi::randomHex(4), nullptr, 16) % 1000000;
        std::string code = std::to_string(value);
        code.insert(0, 6 - code.size(), '0');
        if (code != demo && !isOutstanding(db, code)) return code;
    }
}

void announce(const std::string& sender, const std::string& phone, const std::string& code) {
    platform::console::log(platform::console::Level::info,
                           fmt::format("sandbox: {} sent the code {} to {}", sender, code, phone), "Sandbox");
}

std::int64_t nowSeconds(const Sandbox& sandbox) {
    return std::chrono::duration_cast<std::chrono::seconds>(sandbox.now().time_since_epoch()).count();
}

bool isExpired(std::int64_t sentAt, std::int64_t now) { return now - sentAt >= codeLifetimeSeconds; }

bool isLockedOut(Database& db, const std::string& phone, std::int64_t now) {
    auto row = db.queryOne("SELECT failures, last_failure FROM sms_code_failures WHERE phone_number = ?", {phone});
    if (!row) return false;
    if (now - Database::integer((*row)[1]) >= lockoutSeconds) {
        forgetFailures(db, phone);
        return false;
    }
    return Database::integer((*row)[0]) >= maxFailedAttempts;
}

void countFailure(Database& db, const std::string& phone, std::int64_t now) {
    db.execute(
        "INSERT INTO sms_code_failures (phone_number, failures, last_failure) VALUES (?, 1, ?)"
        " ON CONFLICT(phone_number) DO UPDATE SET failures = failures + 1, last_failure = excluded.last_failure",
        {phone, now});
}

void forgetFailures(Database& db, const std::string& phone) {
    db.execute("DELETE FROM sms_code_failures WHERE phone_number = ?", {phone});
}

std::int64_t failures(Database& db, const std::string& phone) {
    auto row = db.queryOne("SELECT failures FROM sms_code_failures WHERE phone_number = ?", {phone});
    return row ? Database::integer((*row)[0]) : 0;
}

}  // namespace quorvo::sandbox::smscodes
