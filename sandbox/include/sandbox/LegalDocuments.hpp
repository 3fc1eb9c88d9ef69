#pragma once
// The versions of the app API's legal documents (the privacy policy and the
// terms of service). Every user has accepted a version (a user the sandbox
// has no record for: version 1, the first); a user whose accepted version is
// behind the current one is answered 451 on the app API until consent to
// the current documents is given. Publishing an update revises both texts
// (so their hashes change) and moves the current version on: the host's
// `legalUpdate` and tests use it to bring the update screen.
#include <cstdint>
#include <string>
#include <string_view>

namespace quorvo::sandbox {

class Database;

inline constexpr std::string_view privacyPolicyDocument = "privacy_policy";
inline constexpr std::string_view termsOfServiceDocument = "terms_of_service";

/// The current version, 1 until an update is published.
std::int64_t legalVersion(Database& db);
/// Publishes a new version of both documents; answers it.
std::int64_t publishLegalUpdate(Database& db);
/// The document's hash as the app computes it: SHA-256 of the text as
/// served, upper-case hexadecimal; empty for an unknown document.
std::string legalDocumentHash(Database& db, std::string_view kind);

}  // namespace quorvo::sandbox
