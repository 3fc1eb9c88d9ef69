#pragma once
// The service's sampling rules: deterministic yes/no filters over one event
// and the user's facts. A rule either gives a verdict or does not apply;
// a list of rules is decided by its first rule that applies
// (SetupResponse::shouldSend).
//
// JSON: {"name": <kind>, "value": <payload>} with the kinds "wrenlets",
// "premium_users", "standard" (boolean), "categories", "experiments"
// ([{"name", "value"}]), "severity" ([{"name": <severity>, "value"}]) and
// "and" (an array of rules). An unknown or missing name fails with
// SamplingRule::DecodingError (name not found); any other fault fails with
// the reader's own error, for the whole rule.
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "Tinglet/DebugEventWithMetadata.hpp"
#include "platform/foundation/Error.hpp"

namespace tinglet {

class SamplingRule {
public:
    struct NamedEntry {
        std::string name;
        bool value = false;
        friend bool operator==(const NamedEntry&, const NamedEntry&) = default;
        void encode(platform::Encoder& encoder) const;
        static NamedEntry decode(platform::Decoder& decoder);
    };
    struct SeverityEntry {
        DebugEvent::Severity severity = DebugEvent::Severity::info;
        bool value = false;
        friend bool operator==(const SeverityEntry&, const SeverityEntry&) = default;
        void encode(platform::Encoder& encoder) const;
        static SeverityEntry decode(platform::Decoder& decoder);
    };

    /// The one error of the rules' own: the "name" is missing or unknown.
    class DecodingError : public platform::Error {
    public:
        enum class Kind { nameNotFound };
        DecodingError();
        Kind kind() const noexcept { return Kind::nameNotFound; }
        std::string description() const override { return "nameNotFound"; }
    };

    enum class Kind { wrenlets, premiumUsers, categories, experiments, severity, standard, andRule };

    static SamplingRule wrenlets(bool value) { return SamplingRule(Kind::wrenlets, value); }
    static SamplingRule premiumUsers(bool value) { return SamplingRule(Kind::premiumUsers, value); }
    static SamplingRule categories(std::vector<NamedEntry> entries) { return SamplingRule(Kind::categories, std::move(entries)); }
    static SamplingRule experiments(std::vector<NamedEntry> entries) { return SamplingRule(Kind::experiments, std::move(entries)); }
    static SamplingRule severity(std::vector<SeverityEntry> entries) { return SamplingRule(Kind::severity, std::move(entries)); }
    static SamplingRule standard(bool value) { return SamplingRule(Kind::standard, value); }
    static SamplingRule andRule(std::vector<SamplingRule> rules) { return SamplingRule(Kind::andRule, std::move(rules)); }

    Kind kind() const noexcept { return kind_; }
    /// The payloads; each is set for its own kinds only.
    const bool* flag() const noexcept { return std::get_if<bool>(&payload_); }
    const std::vector<NamedEntry>* namedEntries() const noexcept { return std::get_if<std::vector<NamedEntry>>(&payload_); }
    const std::vector<SeverityEntry>* severityEntries() const noexcept {
        return std::get_if<std::vector<SeverityEntry>>(&payload_);
    }
    const std::vector<SamplingRule>* subRules() const noexcept { return std::get_if<std::vector<SamplingRule>>(&payload_); }

    /// True (send), false (do not send) or nothing (the rule does not apply).
    std::optional<bool> decision(const DebugEventWithMetadata& event, bool isPremium, bool isWrenlet,
                                 const std::vector<std::string>& experiments) const;

    friend bool operator==(const SamplingRule&, const SamplingRule&) = default;
    std::size_t hashValue() const;

    void encode(platform::Encoder& encoder) const;
    static SamplingRule decode(platform::Decoder& decoder);

    /// "wrenlets", "premium_users", "categories", "experiments", "severity",
    /// "standard", "and".
    static std::string_view kindName(Kind kind) noexcept;

private:
    using Payload = std::variant<bool, std::vector<NamedEntry>, std::vector<SeverityEntry>, std::vector<SamplingRule>>;
    SamplingRule(Kind kind, Payload payload) : kind_(kind), payload_(std::move(payload)) {}

    Kind kind_;
    Payload payload_;
};

}  // namespace tinglet
