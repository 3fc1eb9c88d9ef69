#pragma once
// The legal and privacy analytics vocabulary.
//
// Legal screen events go to the analytics client (a user action) and to the
// monitoring client (a debug event whose categories are the event name,
// behind the client's own scope):
//   shown(kind)    "legal_screen_displayed" with the kind's versions   (info)
//   accepted(kind) "legal_screen_accepted"  with the kind's versions   (info)
//   error(text)    "legal_screen_error"     {"error_code": text}      (error)
// The versions of a kind are named "new_tos_version", "old_tos_version",
// "new_pp_version" and "old_pp_version", each present only where the kind
// carries it.
//
// The privacy events and the "privacy_settings" property are in
// PrivacyAnalytics.hpp.
#include <map>
#include <string>
#include <variant>

#include "Nimbl/NimblManager.hpp"
#include "Tinglet/Tinglet.hpp"
#include "ZNTLegalImplementation/LegalAcceptanceKinds.hpp"

namespace zntlegal {

namespace LegalAcceptanceClient {  // NOLINT(readability-identifier-naming)

struct Event {
    struct Shown {
        Kind kind;
        friend bool operator==(const Shown&, const Shown&) = default;
    };
    struct Accepted {
        Kind kind;
        friend bool operator==(const Accepted&, const Accepted&) = default;
    };
    struct Error {
        std::string error;
        friend bool operator==(const Error&, const Error&) = default;
    };
    std::variant<Shown, Accepted, Error> value;

    static Event shown(Kind kind) { return {Shown{std::move(kind)}}; }
    static Event accepted(Kind kind) { return {Accepted{std::move(kind)}}; }
    static Event error(std::string error) { return {Error{std::move(error)}}; }

    /// Same case with equal kinds (or equal texts).
    friend bool operator==(const Event&, const Event&) = default;
};

/// The version parameters of a kind.
std::map<std::string, std::string> parameters(const Kind& kind);

}  // namespace LegalAcceptanceClient

/// Reports one legal screen event to both clients (see the file comment).
void trackLegalEvent(nimbl::NimblManager& nimbl, const tinglet::Tinglet& tinglet,
                     const LegalAcceptanceClient::Event& event);

}  // namespace zntlegal
