#pragma once
// The client behind an experiments page of the developer menu: an actor
// that loads the page's experiments with the user's current segments and
// sends the developer's choices back to the backend.
//
//   auto client = ExperimentsClient::over(vantor, "/v2/secret/experiments");
//   auto loaded = co_await client->fetchExperimentsDictionary();
//   co_await client->updateExperimentsDictionary(chosen);     // the page
//   co_await client->forceCurrentSegments();                   // reset, then force
//
// The user's segments come from the experiments map of the cached setup
// response (experiment name -> segment position). An experiment the map
// does not name, or names with a position outside its segment list, gets
// the not-segmented marker.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "Brasko/JSONValue.hpp"
#include "Vantor/Experiment.hpp"
#include "Vantor/SetupResponse.hpp"
#include "Vantor/Vantor.hpp"
#include "platform/concurrency/Actor.hpp"
#include "platform/concurrency/Task.hpp"

namespace vantor {

class ExperimentsClient : public platform::Actor {
public:
    using ExperimentsDictionary = std::unordered_map<Experiment, Experiment::Segment>;
    /// Experiment name -> segment position.
    using SegmentPositions = std::map<std::string, std::int64_t>;

    using FetchExperiments = std::function<platform::Task<std::vector<Experiment>>()>;
    using ForceSegmentOnExperiments = std::function<platform::Task<void>(SegmentPositions)>;
    using VantorExperiments = std::function<SegmentPositions()>;
    using ResetSegmentation = std::function<platform::Task<void>()>;

    ExperimentsClient(FetchExperiments fetchExperiments, ForceSegmentOnExperiments forceSegmentOnExperiments,
                      VantorExperiments vantorExperiments, ResetSegmentation resetSegmentation);

    /// A client whose operations are requests of `vantor`: a "get" of
    /// `fetchPath` read as a list of experiments, a "put" of
    /// "/v2/secret/experiments" with the positions as the body, a "put" of
    /// "/v2/secret/exclude-from-segmentation" (both answered with a setup
    /// response, which is dropped), and the cached response's experiments.
    template <VantorSettings S>
    static std::shared_ptr<ExperimentsClient> over(Vantor<S> vantor, std::string fetchPath) {
        return std::make_shared<ExperimentsClient>(
            [vantor, fetchPath] { return vantor.template request<std::vector<Experiment>>(fetchPath, HTTPRequest::Method::get); },
            [vantor](SegmentPositions positions) { return forceSegments<S>(vantor, std::move(positions)); },
            [vantor] {
                const auto cached = vantor.cachedSetupResponse();
                return cached ? cached->settings().specialSettings().experiments() : SegmentPositions();
            },
            [vantor] { return resetSegments<S>(vantor); });
    }

    /// Loads the experiments and pairs each with its current segment; both
    /// stored dictionaries become the result. A failed fetch changes nothing.
    platform::Task<ExperimentsDictionary> fetchExperimentsDictionary();
    /// When the chosen segments differ from the loaded ones: the reset
    /// request, then (when it succeeded) the force request naming every
    /// experiment whose chosen segment is not the marker. Sends nothing
    /// otherwise; changes neither dictionary.
    platform::Task<void> forceCurrentSegments();

    /// The page's choice replaces the working dictionary.
    platform::Task<void> updateExperimentsDictionary(ExperimentsDictionary dictionary);
    platform::Task<ExperimentsDictionary> initialExperimentsDictionary();
    platform::Task<ExperimentsDictionary> experimentsDictionary();

    /// The segment at `position` of the experiment, or the marker when the
    /// position is absent or outside the segment list.
    static Experiment::Segment segmentAt(const Experiment& experiment, std::optional<std::int64_t> position);
    /// The positions the force request sends for a working dictionary.
    static SegmentPositions forcedPositions(const ExperimentsDictionary& dictionary);

private:
    template <VantorSettings S>
    static platform::Task<void> forceSegments(Vantor<S> vantor, SegmentPositions positions) {
        std::map<std::string, brasko::JSONValue> body;
        for (const auto& [name, position] : positions) body.emplace(name, brasko::JSONValue(position));
        auto requesting = vantor.template request<SetupResponse<S>>("/v2/secret/experiments", HTTPRequest::Method::put,
                                                                    {}, std::move(body));
        static_cast<void>(co_await requesting);
    }

    template <VantorSettings S>
    static platform::Task<void> resetSegments(Vantor<S> vantor) {
        auto requesting =
            vantor.template request<SetupResponse<S>>("/v2/secret/exclude-from-segmentation", HTTPRequest::Method::put);
        static_cast<void>(co_await requesting);
    }

    const FetchExperiments fetchExperiments_;
    const ForceSegmentOnExperiments forceSegmentOnExperiments_;
    const VantorExperiments vantorExperiments_;
    const ResetSegmentation resetSegmentation_;
    ExperimentsDictionary initialExperimentsDictionary_;
    ExperimentsDictionary experimentsDictionary_;
};

}  // namespace vantor
