/*
 * Keeps the segment chosen for each experiment and sends changed choices on. loadExperiments
 * fetches the list, pairs it with the assigned indices and stores the result twice, as the initial
 * and the current dictionary. updateExperimentsDictionary replaces the current one, and
 * applyForcedSegments acts when the two differ. Both dictionaries belong to the actor, so the
 * coroutines hop onto it before touching them.
 */
#include "Vantor/ExperimentsClient.hpp"

namespace vantor {

ExperimentsClient::ExperimentsClient(FetchExperiments fetchExperiments,
                                     ForceSegmentOnExperiments forceSegmentOnExperiments,
                                     VantorExperiments vantorExperiments, ResetSegmentation resetSegmentation,
                                     FavouriteExperiments secretMenuFavouriteExperiments,
                                     ToggleFavourite toggleSecretMenuFavourite)
    : Actor("ExperimentsClient"),
      secretMenuFavouriteExperiments(std::move(secretMenuFavouriteExperiments)),
      toggleSecretMenuFavourite(std::move(toggleSecretMenuFavourite)),
      fetchExperiments_(std::move(fetchExperiments)),
      forceSegmentOnExperiments_(std::move(forceSegmentOnExperiments)),
      vantorExperiments_(std::move(vantorExperiments)),
      resetSegmentation_(std::move(resetSegmentation)) {}

// With three segments, index 2 gives the last one, while 3, -1 or no index gives the marker.
Experiment::Segment ExperimentsClient::segmentAt(const Experiment& experiment, std::optional<std::int64_t> index) {
    // An index the backend gives outside the list pairs the experiment with
    // the marker, as an experiment it does not name is.
    if (!index || *index < 0 || static_cast<std::uint64_t>(*index) >= experiment.segments.size()) {
        return Experiment::Segment::notSegmented();
    }
    return experiment.segments[static_cast<std::size_t>(*index)];
}

// Translates chosen segments back to positions, keyed by experiment name. Segments are matched by
// name alone and the first match wins: choosing "b" from "a", "b" gives 1. Experiments paired with
// the marker are left out.
ExperimentsClient::SegmentIndexMap ExperimentsClient::forcedSegmentIndices(const ExperimentsDictionary& dictionary) {
    SegmentIndexMap indices;
    for (const auto& [experiment, segment] : dictionary) {
        if (segment == Experiment::Segment::notSegmented()) continue;
        std::optional<std::int64_t> found;
        for (std::size_t index = 0; index < experiment.segments.size(); ++index) {
            if (experiment.segments[index].name == segment.name) {
                found = static_cast<std::int64_t>(index);
                break;
            }
        }
        if (found) {
            indices.insert_or_assign(experiment.name, *found);
        } else {
            // The dictionary is keyed by whole experiments, so two may share a name. The later one
            // decides, even when its segment is not in its list: the earlier index is then
            // removed.
            indices.erase(experiment.name);
        }
    }
    return indices;
}

platform::Task<ExperimentsClient::ExperimentsDictionary> ExperimentsClient::loadExperiments() {
    co_await hop();
    auto fetching = fetchExperiments_();
    const std::vector<Experiment> experiments = co_await fetching;
    // The fetch may resume elsewhere, so this returns to the actor before the state is written.
    // The assigned indices are read after the fetch and so reflect that moment.
    co_await hop();
    const SegmentIndexMap assigned = vantorExperiments_();
    ExperimentsDictionary dictionary;
    for (const Experiment& experiment : experiments) {
        const auto found = assigned.find(experiment.name);
        const std::optional<std::int64_t> index =
            found == assigned.end() ? std::nullopt : std::optional<std::int64_t>(found->second);
        dictionary.insert_or_assign(experiment, segmentAt(experiment, index));
    }
    // Both copies start equal, so hasChanges is false after a load, and choices made before it are
    // replaced.
    initialExperimentsDictionary_ = dictionary;
    experimentsDictionary_ = dictionary;
    co_return dictionary;
}

platform::Task<void> ExperimentsClient::applyForcedSegments() {
    co_await hop();
    if (experimentsDictionary_ == initialExperimentsDictionary_) co_return;
    // Complete before the first request: later choices are not part of this apply.
    const SegmentIndexMap indices = forcedSegmentIndices(experimentsDictionary_);
    // The reset is awaited before the new indices are sent, so it cannot undo them; if it throws,
    // nothing is forced. The initial dictionary stays as loaded, so hasChanges still compares with
    // that.
    auto resetting = resetSegmentation_();
    co_await resetting;
    auto forcing = forceSegmentOnExperiments_(indices);
    co_await forcing;
}

platform::Task<bool> ExperimentsClient::hasChanges() {
    co_await hop();
    co_return experimentsDictionary_ != initialExperimentsDictionary_;
}

platform::Task<void> ExperimentsClient::updateExperimentsDictionary(ExperimentsDictionary dictionary) {
    co_await hop();
    experimentsDictionary_ = std::move(dictionary);
}

platform::Task<ExperimentsClient::ExperimentsDictionary> ExperimentsClient::initialExperimentsDictionary() {
    co_await hop();
    co_return initialExperimentsDictionary_;
}

platform::Task<ExperimentsClient::ExperimentsDictionary> ExperimentsClient::experimentsDictionary() {
    co_await hop();
    co_return experimentsDictionary_;
}

}  // namespace vantor
