/*
 * Converts experiments and their segments to and from coded containers, and hashes them for use as
 * keys. Encoding and decoding share one set of key constants, so a renamed key changes both
 * directions together. The hashes take in the coded fields one after another, with nested segments
 * going through their own hash.
 */
#include "Vantor/Experiment.hpp"

#include <functional>

namespace vantor {

namespace {
constexpr std::string_view nameKey = "name";
constexpr std::string_view weightKey = "weight";
constexpr std::string_view descriptionKey = "description";
constexpr std::string_view segmentsKey = "segments";
constexpr std::string_view stateKey = "state";
constexpr std::string_view isCompatibleKey = "is_compatible";

// The seed is mixed with shifted copies of itself, so the order of calls matters: the same fields
// combined in another order generally give another hash. Overflow wraps, as the type is unsigned.
void combine(std::size_t& seed, std::size_t value) noexcept {
    seed ^= value + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2);
}
}  // namespace

// One shared marker that lives until the program ends, so the reference stays valid.
// ExperimentsClient uses it for an experiment without an assigned segment and skips it when
// collecting forced ones.
const Experiment::Segment& Experiment::Segment::notSegmented() {
    static const Segment marker{"NOT_SEGMENTED", 0};
    return marker;
}

void Experiment::Segment::encode(platform::Encoder& encoder) const {
    auto container = encoder.container();
    container.encode(nameKey, name);
    container.encode(weightKey, weight);
}

Experiment::Segment Experiment::Segment::decode(platform::Decoder& decoder) {
    auto container = decoder.container();
    return Segment{container.decode<std::string>(nameKey), container.decode<double>(weightKey)};
}

void Experiment::encode(platform::Encoder& encoder) const {
    auto container = encoder.container();
    container.encode(nameKey, name);
    container.encode(descriptionKey, description);
    container.encode(segmentsKey, segments);
    // The two optional fields use the IfPresent calls here and in decode, so absence survives a
    // round trip instead of turning into an empty string or false.
    container.encodeIfPresent(stateKey, state);
    container.encodeIfPresent(isCompatibleKey, isCompatible);
}

Experiment Experiment::decode(platform::Decoder& decoder) {
    auto container = decoder.container();
    Experiment experiment;
    experiment.name = container.decode<std::string>(nameKey);
    experiment.description = container.decode<std::string>(descriptionKey);
    experiment.segments = container.decode<std::vector<Segment>>(segmentsKey);
    experiment.state = container.decodeIfPresent<std::string>(stateKey);
    experiment.isCompatible = container.decodeIfPresent<bool>(isCompatibleKey);
    return experiment;
}

}  // namespace vantor

std::size_t std::hash<vantor::Experiment::Segment>::operator()(
    const vantor::Experiment::Segment& segment) const noexcept {
    std::size_t seed = std::hash<std::string>{}(segment.name);
    // -0 hashes as 0, as the two compare equal.
    vantor::combine(seed, std::hash<double>{}(segment.weight == 0 ? 0.0 : segment.weight));
    return seed;
}

std::size_t std::hash<vantor::Experiment>::operator()(const vantor::Experiment& experiment) const noexcept {
    std::size_t seed = std::hash<std::string>{}(experiment.name);
    vantor::combine(seed, std::hash<std::string>{}(experiment.description));
    // The count goes in before the elements, which marks where the list ends and the later fields
    // begin.
    vantor::combine(seed, experiment.segments.size());
    for (const auto& segment : experiment.segments) {
        vantor::combine(seed, std::hash<vantor::Experiment::Segment>{}(segment));
    }
    // Presence is mixed in before the value, so absent and false stay apart: for isCompatible,
    // absent adds 0, false adds 1 then 0, and true adds 1 then 1.
    vantor::combine(seed, experiment.state ? 1 : 0);
    if (experiment.state) vantor::combine(seed, std::hash<std::string>{}(*experiment.state));
    vantor::combine(seed, experiment.isCompatible ? 1 : 0);
    if (experiment.isCompatible) vantor::combine(seed, *experiment.isCompatible ? 1 : 0);
    return seed;
}
