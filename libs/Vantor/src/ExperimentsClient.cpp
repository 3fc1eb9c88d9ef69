#include "Vantor/ExperimentsClient.hpp"

namespace vantor {

ExperimentsClient::ExperimentsClient(FetchExperiments fetchExperiments,
                                     ForceSegmentOnExperiments forceSegmentOnExperiments,
                                     VantorExperiments vantorExperiments, ResetSegmentation resetSegmentation)
    : Actor("ExperimentsClient"),
      fetchExperiments_(std::move(fetchExperiments)),
      forceSegmentOnExperiments_(std::move(forceSegmentOnExperiments)),
      vantorExperiments_(std::move(vantorExperiments)),
      resetSegmentation_(std::move(resetSegmentation)) {}

Experiment::Segment ExperimentsClient::segmentAt(const Experiment& experiment, std::optional<std::int64_t> position) {
    // A position the backend gives outside the list pairs the experiment
    // with the marker, as an unnamed experiment is.
    if (!position || *position < 0 || static_cast<std::uint64_t>(*position) >= experiment.segments.size()) {
        return Experiment::Segment::notSegmented();
    }
    return experiment.segments[static_cast<std::size_t>(*position)];
}

ExperimentsClient::SegmentPositions ExperimentsClient::forcedPositions(const ExperimentsDictionary& dictionary) {
    SegmentPositions positions;
    for (const auto& [experiment, segment] : dictionary) {
        if (segment == Experiment::Segment::notSegmented()) continue;
        // The first segment of that name; weights are not compared.
        std::optional<std::int64_t> found;
        for (std::size_t index = 0; index < experiment.segments.size(); ++index) {
            if (experiment.segments[index].name == segment.name) {
                found = static_cast<std::int64_t>(index);
                break;
            }
        }
        if (found) {
            positions.insert_or_assign(experiment.name, *found);
        } else {
            positions.erase(experiment.name);
        }
    }
    return positions;
}

platform::Task<ExperimentsClient::ExperimentsDictionary> ExperimentsClient::fetchExperimentsDictionary() {
    co_await hop();
    auto fetching = fetchExperiments_();
    const std::vector<Experiment> experiments = co_await fetching;
    co_await hop();
    const SegmentPositions current = vantorExperiments_();
    ExperimentsDictionary dictionary;
    for (const Experiment& experiment : experiments) {
        const auto found = current.find(experiment.name);
        const std::optional<std::int64_t> position =
            found == current.end() ? std::nullopt : std::optional<std::int64_t>(found->second);
        dictionary.insert_or_assign(experiment, segmentAt(experiment, position));
    }
    initialExperimentsDictionary_ = dictionary;
    experimentsDictionary_ = dictionary;
    co_return dictionary;
}

platform::Task<void> ExperimentsClient::forceCurrentSegments() {
    co_await hop();
    if (experimentsDictionary_ == initialExperimentsDictionary_) co_return;
    const SegmentPositions positions = forcedPositions(experimentsDictionary_);
    auto resetting = resetSegmentation_();
    co_await resetting;
    auto forcing = forceSegmentOnExperiments_(positions);
    co_await forcing;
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
