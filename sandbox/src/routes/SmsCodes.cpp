#include "routes/SmsCodes.hpp"

#include <fmt/core.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <span>

#include "Digests.hpp"
#include "platform/system/PhoneNumbers.hpp"
#include "platform/core/Console.hpp"
#include "routes/AppApi.hpp"

namespace quorvo::sandbox::smscodes {
namespace {

constexpr const char* defaultDemoCode = "123456";
constexpr const char* codeKeyName = "sms-codes";
constexpr const char* sendLogKeyName = "sms-sends";
constexpr const char* inAllSubject = "all";

/// Data folders of earlier builds lack the columns added since: the send
/// time (their outstanding codes count as sent long ago), the count of a
/// code's checks and the address a code was asked from.
void addColumn(Database& db, const char* table, const char* column, const char* type) {
    for (const auto& existing : db.query("SELECT name FROM pragma_table_info(?)", {std::string(table)})) {
        if (Database::text(existing[0]) == column) return;
    }
    db.execute(fmt::format("ALTER TABLE {} ADD COLUMN {} {}", table, column, type));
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
std::string numberSubject(const std::string& phone) { return "number " + phone; }

/// A count kept in fixed windows (sign_in_failures): the failures of the
/// window that began at `window_start`, and the end of a lock.
struct Count {
    std::int64_t failures = 0;
    std::int64_t windowStart = 0;
    std::int64_t lockedUntil = 0;
};

Count readCount(Database& db, const std::string& subject) {
    auto row = db.queryOne("SELECT failures, window_start, locked_until FROM sign_in_failures WHERE subject = ?",
                           {subject});
    if (!row) return {};
    return {Database::integer((*row)[0]), Database::integer((*row)[1]), Database::integer((*row)[2])};
}

// One more failure for `subject`: a window past its length starts again, and
// the `limit`th failure of a window locks for `lockSeconds` from that
// failure (or from the window's start). A subject already locked is not
// counted, so its lock keeps its end.
void countFailureOf(Database& db, const std::string& subject, std::int64_t now, std::int64_t window,
                    std::int64_t limit, bool lockFromWindowStart, std::int64_t lockSeconds) {
    auto count = readCount(db, subject);
    if (now < count.lockedUntil) return;
    if (count.failures == 0 || now - count.windowStart >= window) count = {0, now, 0};
    ++count.failures;
    if (count.failures >= limit) {
        count.lockedUntil = (lockFromWindowStart ? count.windowStart : now) + lockSeconds;
    }
    db.execute(
        "INSERT OR REPLACE INTO sign_in_failures (subject, failures, window_start, locked_until) VALUES (?, ?, ?, ?)",
        {subject, count.failures, count.windowStart, count.lockedUntil});
}

std::optional<Refusal> lockOf(Database& db, const std::string& subject, std::int64_t now, Refusal::Scope scope) {
    const auto count = readCount(db, subject);
    if (now >= count.lockedUntil) return std::nullopt;
    return Refusal{scope, count.lockedUntil - now};
}

/// The send log's name for a subject: a digest under this start's key (the
/// log lives for one start), so the log keeps no number or address.
std::string sendSubject(Sandbox& sandbox, std::string_view sender, const std::string& subject) {
    return keyedDigestHex(sandbox.runtimeKey(sendLogKeyName), std::string(sender) + " " + subject);
}

// The wait until `subject` may send again under `limits`, 0 when it may now.
std::int64_t sendWait(Database& db, const std::string& subject, std::span<const SendLimit> limits, std::int64_t now) {
    std::int64_t wait = 0;
    for (const auto& limit : limits) {
        // The limit'th most recent send within the window: once it leaves
        // the window, one more may go.
        auto row = db.queryOne(
            "SELECT sent_at FROM sms_sends WHERE subject = ? AND sent_at > ? ORDER BY sent_at DESC LIMIT 1 OFFSET ?",
            {subject, now - limit.seconds, limit.count - 1});
        if (row) wait = std::max(wait, Database::integer((*row)[0]) + limit.seconds - now);
    }
    return wait;
}

}  // namespace

void migrate(Database& db) {
    db.execute("CREATE TABLE IF NOT EXISTS app_demo_codes (name TEXT PRIMARY KEY, value TEXT NOT NULL)");
    db.execute("INSERT OR IGNORE INTO app_demo_codes (name, value) VALUES ('activation_code', ?)", {defaultDemoCode});
    // A new folder's tables have every column at once (each column added
    // later changes the schema, which SQLite then reads again whole).
    db.execute(
        "CREATE TABLE IF NOT EXISTS app_activation_codes ("
        " phone_number TEXT PRIMARY KEY, code_digest TEXT NOT NULL, channel TEXT NOT NULL,"
        " issued INTEGER NOT NULL, sent_at INTEGER NOT NULL DEFAULT 0, requested_by TEXT NOT NULL DEFAULT '',"
        " checks INTEGER NOT NULL DEFAULT 0)");
    db.execute(
        "CREATE TABLE IF NOT EXISTS identity_verifications ("
        " session_info TEXT PRIMARY KEY, phone_number TEXT NOT NULL UNIQUE, code_digest TEXT NOT NULL,"
        " sent_at INTEGER NOT NULL DEFAULT 0, checks INTEGER NOT NULL DEFAULT 0)");
    addColumn(db, "app_activation_codes", "requested_by", "TEXT NOT NULL DEFAULT ''");
    for (const char* table : {"app_activation_codes", "identity_verifications"}) {
        addColumn(db, table, "sent_at", "INTEGER NOT NULL DEFAULT 0");
        addColumn(db, table, "checks", "INTEGER NOT NULL DEFAULT 0");
        keepDigestsOnly(db, table);
        // Keyed with an earlier start's key (and sent on its monotonic
        // time): no code can match them.
        db.execute(std::string("DELETE FROM ") + table);
    }
    // Wrong codes counted per number by earlier builds: codes count them now.
    db.execute("DROP TABLE IF EXISTS sms_code_failures");
    // Counts and sends on an earlier start's monotonic time mean nothing now
    // (tables of earlier builds, on the wall clock, go as well).
    db.execute("DROP TABLE IF EXISTS sign_in_failures");
    db.execute(
        "CREATE TABLE sign_in_failures (subject TEXT PRIMARY KEY, failures INTEGER NOT NULL,"
        " window_start INTEGER NOT NULL, locked_until INTEGER NOT NULL)");
    db.execute("DROP TABLE IF EXISTS sms_sends");
    db.execute("CREATE TABLE sms_sends (subject TEXT NOT NULL, sent_at INTEGER NOT NULL)");
    db.execute("CREATE INDEX sms_sends_subject ON sms_sends (subject, sent_at)");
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
    return std::chrono::duration_cast<std::chrono::seconds>(sandbox.uptime()).count();
}

bool isExpired(std::int64_t sentAt, std::int64_t now) { return now - sentAt >= codeLifetimeSeconds; }

std::optional<Refusal> clientRefusal(Database& db, const Request& request, std::int64_t now) {
    return lockOf(db, clientSubject(request), now, Refusal::Scope::client);
}

void countClientFailure(Database& db, const Request& request, std::int64_t now) {
    countFailureOf(db, clientSubject(request), now, clientLockoutSeconds, maxFailedAttemptsPerClient, false,
                   clientLockoutSeconds);
}

std::optional<Refusal> inAllRefusal(Database& db, std::int64_t now) {
    return lockOf(db, inAllSubject, now, Refusal::Scope::inAll);
}

void countInAllFailure(Database& db, std::int64_t now) {
    // The lock ends with its window: guesses in all never make it longer.
    countFailureOf(db, inAllSubject, now, inAllWindowSeconds, maxFailedAttemptsInAll, true, inAllWindowSeconds);
}

std::optional<Refusal> sendRefusal(Sandbox& sandbox, std::string_view sender, const std::string& phone,
                                   const Request& request, std::int64_t now) {
    auto& db = sandbox.database();
    std::optional<Refusal> refusal;
    const std::pair<std::string, std::span<const SendLimit>> subjects[] = {
        {sendSubject(sandbox, sender, numberSubject(phone)), sendsPerNumber},
        {sendSubject(sandbox, sender, clientSubject(request)), sendsPerClient},
        {sendSubject(sandbox, sender, inAllSubject), sendsInAll},
    };
    const Refusal::Scope scopes[] = {Refusal::Scope::number, Refusal::Scope::client, Refusal::Scope::inAll};
    for (std::size_t i = 0; i < std::size(subjects); ++i) {
        const auto wait = sendWait(db, subjects[i].first, subjects[i].second, now);
        if (wait <= 0) continue;
        // The scope named is the widest refusing, the wait the longest.
        if (!refusal) refusal = Refusal{scopes[i], wait};
        refusal->scope = scopes[i];
        refusal->retryAfter = std::max(refusal->retryAfter, wait);
    }
    return refusal;
}

void countSend(Sandbox& sandbox, std::string_view sender, const std::string& phone, const Request& request,
               std::int64_t now) {
    constexpr std::int64_t longestWindow = 86400;
    auto& db = sandbox.database();
    db.transaction([&] {
        for (const auto& subject : {numberSubject(phone), clientSubject(request), std::string(inAllSubject)}) {
            db.execute("INSERT INTO sms_sends (subject, sent_at) VALUES (?, ?)",
                       {sendSubject(sandbox, sender, subject), now});
        }
        db.execute("DELETE FROM sms_sends WHERE sent_at <= ?", {now - longestWindow});
    });
}

void addRetryAfter(Response& response, const Refusal& refusal) {
    if (refusal.retryAfter > 0) response.headers.emplace_back("Retry-After", std::to_string(refusal.retryAfter));
}

}  // namespace quorvo::sandbox::smscodes
