/*
 * Holds the state behind the experiments screen and turns a dictionary of experiments and chosen
 * segments into sorted, filtered rows. Loading fills the dictionary from the client, a selection
 * changes it here and sends the client a copy, and an apply sends the whole dictionary again
 * before the segments are forced. Observers are told through objectWillChange before a field
 * changes. The coroutines hop to the main actor before they touch this state, and hop again after
 * a client call if they go on to change it.
 */
#include "Vantor/ExperimentsViewModel.hpp"

#include <algorithm>

#include "Vantor/ErrorText.hpp"
#include "platform/concurrency/MainActor.hpp"
#include "platform/foundation/StringExtensions.hpp"

namespace vantor {

std::string ExperimentsViewModel::Error::errorDescription() const { return vantor::errorDescription(underlying); }

ExperimentsViewModel::ExperimentsViewModel(std::shared_ptr<ExperimentsClient> client, brasko::Logger logger)
    : client_(std::move(client)), logger_(std::move(logger)) {}

// Use this rather than the constructor, which starts no load. The task holds its own shared
// pointer to the model.
std::shared_ptr<ExperimentsViewModel> ExperimentsViewModel::make(std::shared_ptr<ExperimentsClient> client,
                                                                 brasko::Logger logger) {
    auto model = std::make_shared<ExperimentsViewModel>(std::move(client), std::move(logger));
    // The load runs to its end even when the screen has gone.
    static_cast<void>(platform::startTask([model] { return model->loadExperiments(); }));
    return model;
}

void ExperimentsViewModel::setSearchText(std::string text) {
    objectWillChange.send();
    searchText_ = std::move(text);
}

void ExperimentsViewModel::setShowSegmentedOnly(bool value) {
    objectWillChange.send();
    showSegmentedOnly_ = value;
}

void ExperimentsViewModel::setAlert(std::optional<AlertKind> alert) {
    objectWillChange.send();
    alert_ = std::move(alert);
}

void ExperimentsViewModel::setLoading(bool value) {
    objectWillChange.send();
    isLoading_ = value;
}

// Sends the dictionary first because the answer comes from the client's copy. An exception from
// either call passes to the awaiting caller and raises no alert here.
platform::Task<bool> ExperimentsViewModel::hasChanges() {
    co_await platform::MainActor::hop();
    // As for an apply: the choices on screen, not whichever update landed last.
    co_await client_->updateExperimentsDictionary(experimentsDictionary_);
    co_return co_await client_->hasChanges();
}

platform::Task<void> ExperimentsViewModel::loadExperiments() {
    co_await platform::MainActor::hop();
    setLoading(true);
    std::optional<Dictionary> loaded;
    // The exception is carried out of the handler because co_await is not allowed inside a catch
    // block, and the hop to the main actor has to come before the alert is set. On failure the
    // earlier dictionary and favourites stay as they were.
    std::exception_ptr failure;
    try {
        loaded = co_await client_->loadExperiments();
    } catch (...) {
        failure = std::current_exception();
    }
    co_await platform::MainActor::hop();
    if (failure) {
        setAlert(AlertKind::failure(Error{Error::Case::fetchExperiments, failure}));
        setLoading(false);
        co_return;
    }
    // Read before the announcement, so that one announcement covers the dictionary and the
    // favourites, which then change together.
    std::set<std::string> favourites = client_->secretMenuFavouriteExperiments();
    objectWillChange.send();
    experimentsDictionary_ = std::move(*loaded);
    favouriteExperiments_ = std::move(favourites);
    setLoading(false);
}

// Success ends in the crash alert, failure in an alert and a log entry with the same error text.
// Loading is switched off on both paths, since a flag left on would keep the page disabled.
platform::Task<void> ExperimentsViewModel::forceSegmentOnExperiments() {
    co_await platform::MainActor::hop();
    setLoading(true);
    std::exception_ptr failure;
    try {
        // The client's working copy is updated by tasks that may land in any
        // order; the choices on screen are the ones applied.
        co_await client_->updateExperimentsDictionary(experimentsDictionary_);
        co_await client_->applyForcedSegments();
    } catch (...) {
        failure = std::current_exception();
    }
    co_await platform::MainActor::hop();
    if (failure) {
        Error error{Error::Case::forceSegment, failure};
        setAlert(AlertKind::failure(error));
        logger_.error("Failed to force experiments: " + error.errorDescription(), std::nullopt, __FILE__,
                      "forceSegmentOnExperiments()", __LINE__);
    } else {
        setAlert(AlertKind::crash());
    }
    setLoading(false);
}

// The screen's dictionary changes at once, replacing an earlier choice for the same experiment.
// The task gets a copy of it, so a later selection cannot alter what this one sends.
void ExperimentsViewModel::selectSegment(const Experiment::Segment& segment, const Experiment& experiment) {
    objectWillChange.send();
    experimentsDictionary_.insert_or_assign(experiment, segment);
    static_cast<void>(platform::startTask([client = client_, dictionary = experimentsDictionary_] {
        return client->updateExperimentsDictionary(dictionary);
    }));
}

// The client owns the favourites: the set is read back after the toggle rather than edited here,
// so the two cannot drift apart.
void ExperimentsViewModel::toggleFavourite(const std::string& name) {
    client_->toggleSecretMenuFavourite(name);
    objectWillChange.send();
    favouriteExperiments_ = client_->secretMenuFavouriteExperiments();
}

std::vector<ExperimentsViewModel::DisplayedRow> ExperimentsViewModel::displayedExperiments() const {
    std::vector<DisplayedRow> rows;
    rows.reserve(experimentsDictionary_.size());
    for (const auto& [experiment, segment] : experimentsDictionary_) rows.push_back({experiment, segment});
    // Favourites come first, and names decide within each group: with "b" as the one favourite
    // among "a", "b" and "c", the order is "b", "a", "c".
    std::sort(rows.begin(), rows.end(), [&](const DisplayedRow& a, const DisplayedRow& b) {
        const bool aFavourite = favouriteExperiments_.contains(a.experiment.name);
        const bool bFavourite = favouriteExperiments_.contains(b.experiment.name);
        if (aFavourite != bFavourite) return aFavourite;
        // Code point order of the canonically normalised names: an accent
        // typed as a combining mark sorts as the precomposed letter.
        return platform::compareCanonically(a.experiment.name, b.experiment.name) < 0;
    });
    std::vector<DisplayedRow> kept;
    for (auto& row : rows) {
        // An experiment counts as segmented when its chosen segment is one of its own, so any
        // other choice drops the row while the filter is on.
        if (showSegmentedOnly_ && std::find(row.experiment.segments.begin(), row.experiment.segments.end(),
                                            row.segment) == row.experiment.segments.end()) {
            continue;
        }
        // A plain substring match that respects case: "home" does not find "HomeFeed". Empty
        // search text keeps the row.
        if (!searchText_.empty() && row.experiment.name.find(searchText_) == std::string::npos) continue;
        kept.push_back(std::move(row));
    }
    return kept;
}

// A kind other than crash must carry an error, because it is dereferenced without a check.
secretmenu::Alert ExperimentsViewModel::alertFor(const AlertKind& kind) const {
    if (kind.kind == AlertKind::Case::crash) {
        secretmenu::Alert::Action crash{"Crash 💥", platform::ui::AlertActionStyle::defaultStyle,
                                        [logger = logger_](platform::ui::AlertController&) {
                                            logger.fault(crashToUpdateExperimentsMessage);
                                        }};
        return secretmenu::Alert{"Successfully updated the experiments", std::nullopt, {std::move(crash)}, {}};
    }
    const Error& error = *kind.error;
    const char* title = error.kind == Error::Case::fetchExperiments ? "Failed to fetch experiments"
                                                                     : "Failed to force segment on experiments";
    return secretmenu::Alert{title, error.errorDescription(), {secretmenu::Alert::Action::cancel()}, {}};
}

}  // namespace vantor
