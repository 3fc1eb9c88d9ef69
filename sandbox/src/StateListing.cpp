#include "sandbox/StateListing.hpp"

#include <fmt/core.h>

#include <algorithm>
#include <array>
#include <string_view>
#include <vector>

#include "sandbox/Database.hpp"

namespace quorvo::sandbox {
namespace {

constexpr std::size_t kMaxValueLength = 60;

// Keys that let whoever holds them in without signing in, under names that
// do not say so: a call's share-link key opens its shared page, a
// recording's audio key its audio.
constexpr std::array<std::string_view, 2> kBearerKeyColumns{"share_tag", "audio_key"};

bool isSecret(const std::string& column) {
    return column == "code" || column.find("code_digest") != std::string::npos ||
           column.find("token") != std::string::npos ||
           column.find("password") != std::string::npos || column.find("secret") != std::string::npos ||
           std::find(kBearerKeyColumns.begin(), kBearerKeyColumns.end(), column) != kBearerKeyColumns.end();
}

// One value for a line of text: control characters escaped, long texts cut.
std::string shown(const Database::Value& value) {
    if (Database::isNull(value)) return "null";
    if (const auto* i = std::get_if<std::int64_t>(&value)) return std::to_string(*i);
    if (const auto* d = std::get_if<double>(&value)) return fmt::format("{}", *d);
    const auto& text = std::get<std::string>(value);
    std::string out;
    for (char c : text.substr(0, kMaxValueLength)) {
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) out += fmt::format("\\x{:02x}", static_cast<unsigned char>(c));
        else out += c;
    }
    if (text.size() > kMaxValueLength) out += "...";
    return out;
}

std::string quotedIdentifier(const std::string& name) {
    std::string out = "\"";
    for (char c : name) out += c == '"' ? std::string("\"\"") : std::string(1, c);
    return out + "\"";
}

std::vector<std::string> tables(Database& db) {
    std::vector<std::string> names;
    for (const auto& row : db.query("SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite_%'"
                                    " ORDER BY name")) {
        names.push_back(Database::text(row[0]));
    }
    return names;
}

std::vector<std::string> columns(Database& db, const std::string& table) {
    std::vector<std::string> names;
    for (const auto& row : db.query("SELECT name FROM pragma_table_info(?) ORDER BY cid", {table})) {
        names.push_back(Database::text(row[0]));
    }
    return names;
}

// A column holding the app API's user id (other services have user ids of
// their own, stored as text).
bool hasAccountColumn(Database& db, const std::string& table) {
    return db.queryOne("SELECT 1 FROM pragma_table_info(?) WHERE name = 'user_id' AND upper(type) = 'INTEGER'",
                       {table})
        .has_value();
}

std::int64_t count(Database& db, std::string_view sql, const std::vector<Database::Value>& params) {
    auto row = db.queryOne(sql, params);
    return row ? Database::integer((*row)[0]) : 0;
}

// The rows of `table` whose `key` column equals `value`. Table and column
// names come from the database's own schema and are quoted as identifiers;
// the value is bound.
void appendRows(Database& db, const std::string& table, const std::vector<std::string>& cols, const std::string& key,
                const Database::Value& value, std::string& out) {
    const auto rows =
        db.query(fmt::format("SELECT * FROM {} WHERE {} = ?", quotedIdentifier(table), quotedIdentifier(key)), {value});
    if (rows.empty()) return;
    out += fmt::format("{} ({})\n", table, rows.size());
    for (const auto& row : rows) {
        std::string line = " ";
        for (std::size_t i = 0; i < cols.size() && i < row.size(); ++i) {
            if (cols[i] == key) continue;
            line += fmt::format(" {}={}", cols[i],
                                isSecret(cols[i]) && !Database::isNull(row[i]) ? "(hidden)" : shown(row[i]));
        }
        out += line + "\n";
    }
}

}  // namespace

std::string listUsers(Database& db) {
    const bool hasCalls = count(db, "SELECT COUNT(*) FROM sqlite_master WHERE type = 'table' AND name = 'app_calls'", {}) > 0;
    std::string out;
    for (const auto& row : db.query("SELECT id, phone_number FROM app_users ORDER BY id")) {
        const auto id = Database::integer(row[0]);
        out += fmt::format("user {} {} sessions={} calls={}\n", id, shown(row[1]),
                           count(db, "SELECT COUNT(*) FROM app_sessions WHERE user_id = ?", {id}),
                           hasCalls ? count(db, "SELECT COUNT(*) FROM app_calls WHERE user_id = ?", {id}) : 0);
    }
    if (out.empty()) out = "no users\n";
    // The codes the sandbox "sent" by SMS or call that are still waiting to be
    // entered (the database keeps their digests only: the code itself is in
    // the phone's inbox, Sandbox::deliveredCode).
    auto hasTable = [&](std::string_view name) {
        return count(db, "SELECT COUNT(*) FROM sqlite_master WHERE type = 'table' AND name = ?", {std::string(name)}) > 0;
    };
    // The wrong checks each code took (a code takes five).
    if (hasTable("app_activation_codes")) {
        for (const auto& row :
             db.query("SELECT phone_number, channel, checks FROM app_activation_codes ORDER BY issued")) {
            out += fmt::format("code sent to {} via app API ({}) failed_attempts={}\n", shown(row[0]), shown(row[1]),
                               Database::integer(row[2]));
        }
    }
    if (hasTable("identity_verifications")) {
        for (const auto& row : db.query("SELECT phone_number, checks FROM identity_verifications ORDER BY rowid")) {
            out += fmt::format("code sent to {} via identity provider failed_attempts={}\n", shown(row[0]),
                               Database::integer(row[1]));
        }
    }
    // Events the other services received, which belong to an install or a
    // service's own user id rather than to an account: counted per sender.
    for (const auto& table : tables(db)) {
        if (!table.ends_with("_events") || hasAccountColumn(db, table)) continue;
        const auto cols = columns(db, table);
        std::string sender;
        for (const char* candidate : {"client_id", "user_id", "app_id", "app"}) {
            if (std::find(cols.begin(), cols.end(), candidate) != cols.end()) {
                sender = candidate;
                break;
            }
        }
        const auto total = count(db, fmt::format("SELECT COUNT(*) FROM {}", quotedIdentifier(table)), {});
        out += fmt::format("{}: {} received\n", table, total);
        if (sender.empty() || total == 0) continue;
        for (const auto& row : db.query(fmt::format("SELECT {0}, COUNT(*) FROM {1} GROUP BY {0} ORDER BY {0}",
                                                    quotedIdentifier(sender), quotedIdentifier(table)))) {
            out += fmt::format("  {}={} {}\n", sender, shown(row[0]), Database::integer(row[1]));
        }
    }
    return out;
}

std::optional<std::string> describeUser(Database& db, const std::string& phoneNumber) {
    auto user = db.queryOne("SELECT id, consent_required FROM app_users WHERE phone_number = ?", {phoneNumber});
    if (!user) return std::nullopt;
    const auto id = Database::integer((*user)[0]);
    std::string out = fmt::format("user {} {} consent_required={}\n", id, shown(Database::Value(phoneNumber)),
                                  Database::integer((*user)[1]));
    // Lockdown is keyed by the number's digits.
    std::string digits;
    std::copy_if(phoneNumber.begin(), phoneNumber.end(), std::back_inserter(digits),
                 [](char c) { return c >= '0' && c <= '9'; });
    for (const auto& table : tables(db)) {
        if (table == "app_users") continue;
        const auto cols = columns(db, table);
        auto has = [&](const char* c) { return std::find(cols.begin(), cols.end(), c) != cols.end(); };
        if (hasAccountColumn(db, table)) {
            appendRows(db, table, cols, "user_id", id, out);
        } else if (has("phone_number")) {
            appendRows(db, table, cols, "phone_number", phoneNumber, out);
        } else if (has("phone_digits")) {
            appendRows(db, table, cols, "phone_digits", digits, out);
        }
    }
    return out;
}

}  // namespace quorvo::sandbox
