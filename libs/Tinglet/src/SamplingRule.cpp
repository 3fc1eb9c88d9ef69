/*
 * Decides whether a sampling rule has a verdict on a debug event, and converts rules to and from
 * their encoded form. A rule is a kind plus a payload whose type follows from that kind: one flag,
 * named entries, severity entries or nested rules. decode pairs the two, and decision dereferences
 * the payload on the strength of that pairing. An empty decision means that the rule does not
 * apply, which is different from false: SetupResponse goes on to its next rule only after an empty
 * one.
 */
#include "Tinglet/SamplingRule.hpp"

#include <algorithm>
#include <array>
#include <functional>

#include "platform/foundation/StringExtensions.hpp"

namespace tinglet {
namespace {

// Read in both directions: kindName turns a kind into text for encode, and decode looks the text
// up again. A new kind needs a row here, or it would be written as "standard" and could not be
// read back as itself.
constexpr std::array<std::pair<SamplingRule::Kind, std::string_view>, 7> kindNames{{
    {SamplingRule::Kind::wrenlets, "wrenlets"},
    {SamplingRule::Kind::premiumUsers, "premium_users"},
    {SamplingRule::Kind::categories, "categories"},
    {SamplingRule::Kind::experiments, "experiments"},
    {SamplingRule::Kind::severity, "severity"},
    {SamplingRule::Kind::standard, "standard"},
    {SamplingRule::Kind::andRule, "and"},
}};

// Gives one lowercase string: {"Player", "Ads"} becomes "player/ads", and an empty list becomes an
// empty string.
std::string joinedPath(const std::vector<std::string>& categories) {
    std::string path;
    for (std::size_t i = 0; i < categories.size(); ++i) {
        if (i) path += '/';
        path += categories[i];
    }
    return platform::lowercased(path);
}

// Folds one value into the seed in place. The result depends on the order of the calls, so the
// same entries in another order normally give another hash.
void combine(std::size_t& seed, std::size_t value) { seed ^= value + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2); }

}  // namespace

SamplingRule::DecodingError::DecodingError() : platform::Error("Tinglet.SamplingRule.DecodingError", 0) {
    refreshWhat();
}

std::string_view SamplingRule::kindName(Kind kind) noexcept {
    for (const auto& [k, name] : kindNames) {
        if (k == kind) return name;
    }
    return "standard";
}

std::optional<bool> SamplingRule::decision(const DebugEventWithMetadata& event, bool isPremium, bool isWrenlet,
                                           const std::vector<std::string>& experiments) const {
    switch (kind_) {
        case Kind::wrenlets:
            if (isWrenlet) return *flag();
            return std::nullopt;
        case Kind::premiumUsers:
            if (isPremium) return *flag();
            return std::nullopt;
        case Kind::standard: return *flag();
        case Kind::categories: {
            const std::string path = joinedPath(event.categories);
            for (const auto& entry : *namedEntries()) {
                // An empty name is found in any string, so without this check such an entry would
                // match each event.
                if (entry.name.empty()) continue;
                // A substring match over the joined path, where the first matching entry wins:
                // "player/ads" matches "video/player/ads/start", and so does "play".
                if (path.find(platform::lowercased(entry.name)) != std::string::npos) return entry.value;
            }
            return std::nullopt;
        }
        case Kind::experiments: {
            for (const auto& entry : *namedEntries()) {
                // Only the rule's name is lowercased. The caller's experiments are compared as
                // passed, so they have to be lowercase to match.
                const std::string name = platform::lowercased(entry.name);
                if (std::find(experiments.begin(), experiments.end(), name) != experiments.end()) return entry.value;
            }
            return std::nullopt;
        }
        case Kind::severity: {
            for (const auto& entry : *severityEntries()) {
                if (entry.severity == event.severity) return entry.value;
            }
            return std::nullopt;
        }
        case Kind::andRule: {
            // With no sub-rules the loop is skipped and the verdict is true.
            bool all = true;
            for (const auto& rule : *subRules()) {
                auto verdict = rule.decision(event, isPremium, isWrenlet, experiments);
                // One sub-rule without a verdict leaves the whole rule without one, even after a
                // false. The loop therefore cannot stop at the first false: {false, empty} gives
                // empty, while {true, false} gives false.
                if (!verdict) return std::nullopt;
                all = all && *verdict;
            }
            return all;
        }
    }
    return std::nullopt;
}

std::size_t SamplingRule::hashValue() const {
    std::size_t seed = static_cast<std::size_t>(kind_);
    std::visit(
        [&](const auto& payload) {
            using P = std::decay_t<decltype(payload)>;
            if constexpr (std::is_same_v<P, bool>) {
                combine(seed, std::hash<bool>{}(payload));
            } else if constexpr (std::is_same_v<P, std::vector<NamedEntry>>) {
                for (const auto& e : payload) {
                    combine(seed, std::hash<std::string>{}(e.name));
                    combine(seed, std::hash<bool>{}(e.value));
                }
            } else if constexpr (std::is_same_v<P, std::vector<SeverityEntry>>) {
                for (const auto& e : payload) {
                    combine(seed, static_cast<std::size_t>(e.severity));
                    combine(seed, std::hash<bool>{}(e.value));
                }
            } else {
                for (const auto& r : payload) combine(seed, r.hashValue());
            }
        },
        payload_);
    return seed;
}

void SamplingRule::NamedEntry::encode(platform::Encoder& encoder) const {
    auto c = encoder.container();
    c.encode("name", name);
    c.encode("value", value);
}

SamplingRule::NamedEntry SamplingRule::NamedEntry::decode(platform::Decoder& decoder) {
    auto c = decoder.container();
    NamedEntry entry;
    entry.name = c.decode<std::string>("name");
    entry.value = c.decode<bool>("value");
    return entry;
}

void SamplingRule::SeverityEntry::encode(platform::Encoder& encoder) const {
    auto c = encoder.container();
    // The severity is stored under "name", the key that NamedEntry uses too, and decode reads it
    // from there.
    c.encode("name", severity);
    c.encode("value", value);
}

SamplingRule::SeverityEntry SamplingRule::SeverityEntry::decode(platform::Decoder& decoder) {
    auto c = decoder.container();
    SeverityEntry entry;
    entry.severity = c.decode<DebugEvent::Severity>("name");
    entry.value = c.decode<bool>("value");
    return entry;
}

void SamplingRule::encode(platform::Encoder& encoder) const {
    auto c = encoder.container();
    c.encode("name", kindName(kind_));
    std::visit([&](const auto& payload) { c.encode("value", payload); }, payload_);
}

SamplingRule SamplingRule::decode(platform::Decoder& decoder) {
    auto c = decoder.container();
    std::optional<Kind> kind;
    // A platform::Error from reading the name is dropped and leaves kind empty, so an unreadable
    // name and an unknown one both end in DecodingError. Errors from reading "value" pass through
    // unchanged.
    try {
        const std::string name = c.decode<std::string>("name");
        for (const auto& [k, text] : kindNames) {
            if (text == name) kind = k;
        }
    } catch (const platform::Error&) {
    }
    if (!kind) throw DecodingError();
    switch (*kind) {
        case Kind::wrenlets:
        case Kind::premiumUsers:
        case Kind::standard: return SamplingRule(*kind, c.decode<bool>("value"));
        case Kind::categories:
        case Kind::experiments: return SamplingRule(*kind, c.decode<std::vector<NamedEntry>>("value"));
        case Kind::severity: return SamplingRule(*kind, c.decode<std::vector<SeverityEntry>>("value"));
        case Kind::andRule: return SamplingRule(*kind, c.decode<std::vector<SamplingRule>>("value"));
    }
    throw DecodingError();
}

}  // namespace tinglet
