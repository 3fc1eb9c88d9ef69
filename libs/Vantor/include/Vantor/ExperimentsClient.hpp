#pragma once
// The client behind an experiments page of the developer menu: an actor
// that loads the page's experiments paired with the user's current
// segments, keeps the loaded pairing and a working copy that the developer
// edits, and applies the working copy to the backend (the exclusion from
// segmentation first, then the forced segments).
//
//   auto client = ExperimentsClient::live(vantor, stateManager, "/v2/secret/experiments");
//   auto loaded = co_await client->loadExperiments();
//   co_await client->updateExperimentsDictionary(chosen);   // the screen's choices
//   if (co_await client->hasChanges()) co_await client->applyForcedSegments();
//
// The user's segments come from the experiments map of the cached setup
// response (experiment name -> segment index). An experiment the map does
// not name, or names with an index outside its segment list (negative or
// too large), is paired with the not-segmented marker.
//
// The favourites closures are plain constants: any thread may call them
// without entering the actor.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "Vantor/Experiment.hpp"
#include "Vantor/StateManager.hpp"
#include "Vantor/Vantor.hpp"
#include "platform/concurrency/Actor.hpp"
#include "platform/concurrency/Task.hpp"

namespace vantor {

class ExperimentsClient : public platform::Actor {
public:
    /// Experiment -> the segment the user is (or is to be) in.
    using ExperimentsDictionary = std::unordered_map<Experiment, Experiment::Segment>;
    /// Experiment name -> segment index, as the backend states and receives it.
    using SegmentIndexMap = std::map<std::string, std::int64_t>;

    using FetchExperiments = std::function<platform::Task<std::vector<Experiment>>()>;
    using ForceSegmentOnExperiments = std::function<platform::Task<void>(SegmentIndexMap)>;
    using VantorExperiments = std::function<SegmentIndexMap()>;
    using ResetSegmentation = std::function<platform::Task<void>()>;
    using FavouriteExperiments = std::function<std::set<std::string>()>;
    using ToggleFavourite = std::function<void(const std::string&)>;

    ExperimentsClient(FetchExperiments fetchExperiments, ForceSegmentOnExperiments forceSegmentOnExperiments,
                      VantorExperiments vantorExperiments, ResetSegmentation resetSegmentation,
                      FavouriteExperiments secretMenuFavouriteExperiments, ToggleFavourite toggleSecretMenuFavourite);

    /// The client of one experiments page: the experiments listed at
    /// `listingPath`, the forcing and exclusion requests of `vantor`, its
    /// cached response's experiments, and the favourites of the state.
    template <VantorSettings S>
    static std::shared_ptr<ExperimentsClient> live(Vantor<S> vantor,
                                                   std::shared_ptr<VantorImplementation::StateManager<S>> stateManager,
                                                   std::string listingPath) {
        return std::make_shared<ExperimentsClient>(
            [vantor, listingPath] { return vantor.requestExperiments(listingPath); },
            [vantor](SegmentIndexMap indices) { return vantor.forceSegments(std::move(indices)); },
            [vantor] {
                const auto cached = vantor.cachedSetupResponse();
                return cached ? cached->settings().specialSettings().experiments() : SegmentIndexMap();
            },
            [vantor] { return vantor.excludeFromSegmentation(); },
            [stateManager] { return stateManager->currentState().secretMenuFavouriteExperiments(); },
            [stateManager](const std::string& name) { stateManager->toggleSecretMenuFavourite(name); });
    }

    /// Fetches the experiments and pairs each with its current segment; the
    /// result becomes the loaded and the working dictionary (earlier
    /// choices are dropped). A failed fetch changes nothing.
    platform::Task<ExperimentsDictionary> loadExperiments();
    /// Unless the working dictionary equals the loaded one: the exclusion
    /// request, then (when it succeeded) the force request naming every
    /// experiment whose working segment is not the marker. Neither
    /// dictionary changes, so a failed apply can be repeated.
    platform::Task<void> applyForcedSegments();
    /// Whether the working dictionary differs from the loaded one.
    platform::Task<bool> hasChanges();
    /// The screen's choices replace the working dictionary.
    platform::Task<void> updateExperimentsDictionary(ExperimentsDictionary dictionary);
    platform::Task<ExperimentsDictionary> initialExperimentsDictionary();
    platform::Task<ExperimentsDictionary> experimentsDictionary();

    /// The segment at `index` of the experiment, or the marker when the
    /// index is absent or outside the segment list.
    static Experiment::Segment segmentAt(const Experiment& experiment, std::optional<std::int64_t> index);
    /// The indices the force request sends for a working dictionary: every
    /// entry not paired with the marker, looked up by segment name (weights
    /// not compared); an entry whose segment name its experiment lacks takes
    /// its experiment's name out of the map.
    static SegmentIndexMap forcedSegmentIndices(const ExperimentsDictionary& dictionary);

    /// The favourite experiments' names (any thread).
    const FavouriteExperiments secretMenuFavouriteExperiments;
    /// Adds the name to the favourites, or removes it; persisted (any thread).
    const ToggleFavourite toggleSecretMenuFavourite;

private:
    const FetchExperiments fetchExperiments_;
    const ForceSegmentOnExperiments forceSegmentOnExperiments_;
    const VantorExperiments vantorExperiments_;
    const ResetSegmentation resetSegmentation_;
    ExperimentsDictionary initialExperimentsDictionary_;
    ExperimentsDictionary experimentsDictionary_;
};

}  // namespace vantor
