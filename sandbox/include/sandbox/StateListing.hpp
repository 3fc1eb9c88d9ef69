#pragma once
// What the sandbox keeps about people, as text for `quorvo-sandbox state`:
// every user with counts, or for one person every stored row that belongs to
// them (sessions, account, calls, lists, meetings, feedback and whatever a
// route module stores with a "user_id" or "phone_number" column). Secrets
// (tokens, codes, passwords, share-link and audio keys) show as "(hidden)".
#include <optional>
#include <string>

namespace quorvo::sandbox {

class Database;

/// The users, one line each: id, phone number, sessions and calls; the codes
/// sent and not yet entered ("code sent to PHONE via ... failed_attempts=N",
/// never the code);
/// then the events the other services received (analytics, monitoring),
/// counted per sender.
std::string listUsers(Database& db);

/// Everything stored for the user with this phone number, table by table;
/// nothing when there is no such user.
std::optional<std::string> describeUser(Database& db, const std::string& phoneNumber);

}  // namespace quorvo::sandbox
