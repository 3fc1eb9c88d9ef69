#pragma once
// The observable model of the developer menu's experiments screen. It loads
// the experiments through the page's ExperimentsClient as soon as it is
// made, publishes each experiment's working segment, the favourites, a
// loading flag and the alert to show, and carries out the screen's actions:
// choosing a segment, toggling a favourite, applying the choices.
//
//   auto model = ExperimentsViewModel::make(client);   // starts the load
//   model->selectSegment(segment, experiment);          // working copy, here and in the client
//   co_await model->forceSegmentOnExperiments();        // the crash alert, or the error alert
//
// Main actor only: every member is read and written on the main thread;
// each change is announced on `objectWillChange` before it is made.
#include <exception>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "Brasko/Logger.hpp"
#include "SecretMenu/SecretMenu.hpp"
#include "Vantor/ExperimentsClient.hpp"
#include "Vantor/VantorLogger.hpp"
#include "platform/concurrency/Task.hpp"
#include "platform/swiftui/AnyView.hpp"

namespace vantor {

class ExperimentsViewModel : public platform::swiftui::ObservableObject,
                             public std::enable_shared_from_this<ExperimentsViewModel> {
public:
    using Dictionary = ExperimentsClient::ExperimentsDictionary;

    /// What the screen reports: loading or applying failed, with the cause.
    struct Error {
        enum class Case { fetchExperiments, forceSegment };
        Case kind;
        std::exception_ptr underlying;

        /// The cause's text form; also the identifier.
        std::string errorDescription() const;
        std::string id() const { return errorDescription(); }
    };

    /// The screen's alert: an error, or the success that offers to end the process.
    struct AlertKind {
        enum class Case { error, crash };
        Case kind;
        std::optional<Error> error;

        static AlertKind crash() { return {Case::crash, std::nullopt}; }
        static AlertKind failure(Error error) { return {Case::error, std::move(error)}; }
        /// "crash", or the error's identifier.
        std::string id() const { return kind == Case::crash ? "crash" : error->id(); }
    };

    /// One line of the list: an experiment and its working segment.
    struct DisplayedRow {
        Experiment experiment;
        Experiment::Segment segment;
    };

    /// A model over `client` that has started loading.
    static std::shared_ptr<ExperimentsViewModel> make(std::shared_ptr<ExperimentsClient> client,
                                                      brasko::Logger logger = vantorLogger());

    /// Loads the experiments and the favourites; a failure becomes the
    /// fetch alert.
    platform::Task<void> loadExperiments();
    /// Applies the working copy: the crash alert on success (also when
    /// nothing had to be sent), the force alert (logged) on failure.
    platform::Task<void> forceSegmentOnExperiments();
    /// Whether the choices on screen differ from the loaded ones (they are
    /// handed to the client first, as for an apply).
    platform::Task<bool> hasChanges();
    /// Makes `segment` the experiment's working segment, here at once and
    /// in the client through a task of its own.
    void selectSegment(const Experiment::Segment& segment, const Experiment& experiment);
    /// Toggles the favourite (persisted by the client) and re-reads them.
    void toggleFavourite(const std::string& name);

    /// Favourites first, then by name (code point order); filtered by the
    /// switch (rows in one of their experiment's own segments) and by the
    /// search text (case-sensitive substring of the name).
    std::vector<DisplayedRow> displayedExperiments() const;

    /// The alert for `kind`: its title, message and only button.
    secretmenu::Alert alertFor(const AlertKind& kind) const;

    const std::shared_ptr<ExperimentsClient>& client() const { return client_; }
    const std::string& searchText() const { return searchText_; }
    const Dictionary& experimentsDictionary() const { return experimentsDictionary_; }
    const std::optional<AlertKind>& alert() const { return alert_; }
    bool isLoading() const { return isLoading_; }
    bool showSegmentedOnly() const { return showSegmentedOnly_; }
    const std::set<std::string>& favouriteExperiments() const { return favouriteExperiments_; }

    void setSearchText(std::string text);
    void setShowSegmentedOnly(bool value);
    void setAlert(std::optional<AlertKind> alert);

    ExperimentsViewModel(std::shared_ptr<ExperimentsClient> client, brasko::Logger logger);

private:
    void setLoading(bool value);

    const std::shared_ptr<ExperimentsClient> client_;
    const brasko::Logger logger_;
    std::string searchText_;
    Dictionary experimentsDictionary_;
    std::optional<AlertKind> alert_;
    bool isLoading_ = false;
    bool showSegmentedOnly_ = false;
    std::set<std::string> favouriteExperiments_;
};

/// The message the success alert's button logs before it ends the process.
inline constexpr const char* crashToUpdateExperimentsMessage =
    "Crash the app from SecretMenu to update experiment settings";

}  // namespace vantor
