/*
 * Turns legal screen events into analytics and log entries. trackLegalEvent picks a name, severity
 * and parameters for the event and sends the same key and text pairs to both nimbl and tinglet.
 * For shown and accepted events the pairs come from parameters, which describes the acceptance
 * kind by its document versions.
 */
#include "ZNTLegalImplementation/LegalEvents.hpp"

namespace zntlegal {

namespace {

/// The parameter names of a kind, as the analytics read them.
enum class Key { newToS, oldToS, newPP, oldPP };

// The switch has no default, so compilers can warn when a new key lacks a name. The final return
// is reached only by a value outside the enumerators.
const char* name(Key key) {
    switch (key) {
        case Key::newToS: return "new_tos_version";
        case Key::oldToS: return "old_tos_version";
        case Key::newPP: return "new_pp_version";
        case Key::oldPP: return "old_pp_version";
    }
    return "";
}

}  // namespace

// Maps a kind to its version parameters. A terms update from 3 to 4 gives new_tos_version = 4 and
// old_tos_version = 3; a first acceptance has no old versions to report.
std::map<std::string, std::string> LegalAcceptanceClient::parameters(const Kind& kind) {
    return std::visit(
        [](const auto& k) -> std::map<std::string, std::string> {
            using K = std::decay_t<decltype(k)>;
            if constexpr (std::is_same_v<K, Kind::FirstAcceptance>) {
                return {{name(Key::newToS), k.termsOfServiceVersion}, {name(Key::newPP), k.privacyPolicyVersion}};
            } else if constexpr (std::is_same_v<K, Kind::TermsOfServiceUpdate>) {
                return {{name(Key::newToS), k.to}, {name(Key::oldToS), k.fromVersion}};
            } else if constexpr (std::is_same_v<K, Kind::PrivacyPolicyUpdate>) {
                return {{name(Key::newPP), k.to}, {name(Key::oldPP), k.fromVersion}};
            } else {
                // Catches every remaining alternative, so a newly added kind has to offer these
                // four fields or get its own branch, or this will not compile.
                return {{name(Key::newPP), k.toPPVersion},
                        {name(Key::oldPP), k.fromPPVersion},
                        {name(Key::newToS), k.toToSVersion},
                        {name(Key::oldToS), k.fromToSVersion}};
            }
        },
        kind.value);
}

void trackLegalEvent(nimbl::NimblManager& nimbl, const tinglet::Tinglet& tinglet,
                     const LegalAcceptanceClient::Event& event) {
    using Event = LegalAcceptanceClient::Event;
    std::string eventName;
    std::map<std::string, std::string> parameters;
    auto severity = tinglet::DebugEvent::Severity::info;
    if (const auto* shown = std::get_if<Event::Shown>(&event.value)) {
        eventName = "legal_screen_displayed";
        parameters = LegalAcceptanceClient::parameters(shown->kind);
    } else if (const auto* accepted = std::get_if<Event::Accepted>(&event.value)) {
        eventName = "legal_screen_accepted";
        parameters = LegalAcceptanceClient::parameters(accepted->kind);
    } else {
        eventName = "legal_screen_error";
        // Assumes the last alternative is an error: std::get throws std::bad_variant_access for
        // anything else, so a new event type needs its own branch above.
        parameters = {{"error_code", std::get<Event::Error>(event.value).error}};
        severity = tinglet::DebugEvent::Severity::error;
    }
    nimbl::NimblDictionary values;
    tinglet::DebugEvent::Info info;
    // The two receivers use different value types, so each pair is converted twice.
    for (const auto& [key, text] : parameters) {
        values.emplace(key, nimbl::NimblValue(text));
        info.emplace(key, brasko::JSONValue(text));
    }
    nimbl.trackUserAction(eventName, values);
    tinglet.track(tinglet::DebugEvent(severity, {eventName}, std::nullopt, std::nullopt, std::move(info)),
                  tinglet::CallSite::current());
}

}  // namespace zntlegal
