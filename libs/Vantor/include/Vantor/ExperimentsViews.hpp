#pragma once
// The developer menu's experiments screen, drawn with the declarative
// layer over an ExperimentsViewModel:
//  - `ExperimentsView`: the search field, the "Show active experiments only"
//    switch and one row per displayed experiment (a favourite star and the
//    experiment's row), titled "All Experiments", with "Back" in place of
//    the back button and the model's alert;
//  - `SearchView`: the search field;
//  - `ExperimentListRowView`: an experiment's name, current segment, state
//    and compatibility; it opens the experiment's `SegmentsListView`;
//  - `SegmentsListView`: the segments to choose from, "not segmented" and
//    "Done", which applies the choices.
//
// `ExperimentsScreen` is the row the menu shows: it makes the screen's model
// on its client the first time it is drawn and keeps it while it is shown.
//
// Main actor only.
#include <functional>
#include <memory>
#include <string>

#include "Vantor/ExperimentsClient.hpp"
#include "Vantor/ExperimentsViewModel.hpp"
#include "platform/swiftui/AnyView.hpp"

namespace vantor {

namespace sw = platform::swiftui;

struct SearchView {
    sw::Binding<std::string> text;
    sw::AnyView body(sw::Context& ctx) const;
};

struct ExperimentListRowView {
    std::shared_ptr<ExperimentsViewModel> viewModel;
    Experiment experiment;
    /// The experiment's working segment when the screen built the row.
    Experiment::Segment selection;
    std::function<void()> forceSegment;
    sw::AnyView body(sw::Context& ctx) const;

    /// "<index> - <name>" of the first listed segment equal to `selection`,
    /// else "not segmented".
    static std::string segmentText(const Experiment& experiment, const Experiment::Segment& selection);
};

struct SegmentsListView {
    std::shared_ptr<ExperimentsViewModel> viewModel;
    Experiment experiment;
    std::function<void()> forceSegment;
    sw::AnyView body(sw::Context& ctx) const;
};

struct ExperimentsView {
    std::shared_ptr<ExperimentsViewModel> viewModel;
    sw::AnyView body(sw::Context& ctx) const;
};

struct ExperimentsScreen {
    std::shared_ptr<ExperimentsClient> client;
    sw::AnyView body(sw::Context& ctx) const;
};

}  // namespace vantor
