/*
 * Draws the experiments screen: a searchable list of experiments, a segment list for each one, and
 * the alert that follows a load or an apply. The views keep no choices of their own; they read the
 * shared view model and send selections, favourites and filter changes back to it. The action that
 * applies the choices is made once in the main page and handed down through the rows to the "Done"
 * button of the segment list. "Back" first asks the model whether anything changed and then either
 * leaves or applies.
 */
#include "Vantor/ExperimentsViews.hpp"

#include <cstdio>

#include "SecretMenu/Views.hpp"
#include "platform/concurrency/MainActor.hpp"
#include "platform/swiftui/Views.hpp"

namespace vantor {

namespace {

using sw::AnyView;

/// The colour of the rows' secondary lines.
constexpr platform::ui::Color secondaryColor = platform::ui::Color::systemGray();

// Fixed to two decimals, so 0.5 becomes "0.50". snprintf stays within the buffer and would cut a
// longer text short.
std::string weightText(double weight) {
    char text[64];
    std::snprintf(text, sizeof text, "%.2f", weight);
    return text;
}

/// A list row laid out as a segment: the texts, a spacer, a checkmark when chosen.
AnyView choiceRow(std::vector<AnyView> texts, bool chosen, std::function<void()> action) {
    std::vector<AnyView> line{sw::VStack{sw::HorizontalAlignment::leading, std::move(texts)}, sw::Spacer{}};
    if (chosen) line.push_back(sw::Image{"checkmark"});
    return sw::LabelButton{sw::HStack{std::move(line)}, std::move(action)};
}

// The shared pointer is a parameter, so the coroutine frame keeps the model alive until the apply
// ends, even if the page goes away.
platform::Task<void> applyChoices(std::shared_ptr<ExperimentsViewModel> model) {
    co_await platform::MainActor::hop();
    co_await model->forceSegmentOnExperiments();
}

// Leaves the page when nothing changed. Otherwise the page stays and the changes are applied, so
// the user meets the alert that the apply sets on the model.
platform::Task<void> goBack(std::shared_ptr<ExperimentsViewModel> model, std::function<void()> dismiss) {
    co_await platform::MainActor::hop();
    const bool changed = co_await model->hasChanges();
    co_await platform::MainActor::hop();
    if (!changed) {
        // The callback is empty when the page was built without a presentation mode, and calling
        // an empty std::function would throw.
        if (dismiss) dismiss();
        co_return;
    }
    co_await model->forceSegmentOnExperiments();
}

}  // namespace

AnyView SearchView::body(sw::Context&) const {
    AnyView field = sw::TextField{"Search by name", text, false, false};
    return sw::VStack{sw::HorizontalAlignment::leading,
                      {sw::HStack{{sw::Image{"magnifyingglass"},
                                   sw::AccessibilityIdentifier{field, "experiments.search"}}}}};
}

// The number is the zero-based position of the first equal segment: with segments "control" and
// "blue", choosing "blue" gives "1 - blue". A selection found nowhere in the list reads "not
// segmented".
std::string ExperimentListRowView::segmentText(const Experiment& experiment, const Experiment::Segment& selection) {
    for (std::size_t index = 0; index < experiment.segments.size(); ++index) {
        if (experiment.segments[index] == selection) return std::to_string(index) + " - " + selection.name;
    }
    return "not segmented";
}

AnyView ExperimentListRowView::body(sw::Context& ctx) const {
    auto active = ctx.state<bool>("navigationActive", false);
    std::vector<AnyView> details{sw::Text{"Current Segment: " + segmentText(experiment, selection), sw::Font::caption}};
    if (experiment.state) details.push_back(sw::Text{"State: " + *experiment.state, sw::Font::caption});
    // Tests whether a value is present, not whether it is true: a known false still gets a line
    // with a cross, and an unknown value gets none.
    if (experiment.isCompatible) {
        details.push_back(
            sw::Text{std::string("Compatible: ") + (*experiment.isCompatible ? "✅" : "❌"), sw::Font::caption});
    }
    AnyView label = sw::VStack{
        sw::HorizontalAlignment::leading,
        {sw::Text{experiment.name, sw::Font::body, sw::FontWeight::bold},
         sw::ForegroundColor{sw::VStack{sw::HorizontalAlignment::leading, std::move(details)}, secondaryColor}}};
    // The destination closure copies the model pointer, the experiment and the action instead of
    // capturing this, so it does not depend on the row view still existing when the link is
    // opened.
    return sw::NavigationLink{active.binding(), label,
                              [model = viewModel, experiment = experiment, force = forceSegment] {
                                  return AnyView(SegmentsListView{model, experiment, force});
                              }};
}

AnyView SegmentsListView::body(sw::Context& ctx) const {
    ctx.onReceive(viewModel->objectWillChange);
    const auto& working = viewModel->experimentsDictionary();
    const auto found = working.find(experiment);
    // Stays empty when the dictionary has no entry for the experiment. An empty optional equals no
    // segment, so no row gets a checkmark then, not even "not segmented".
    const std::optional<Experiment::Segment> current =
        found == working.end() ? std::nullopt : std::optional(found->second);

    std::vector<AnyView> rows{sw::Text{
        "Press \"Done\" to apply changes and crash, press \"Back\" to edit other settings first"}};
    // Runs in step with rows: each row added below needs one ID added at the same position.
    std::vector<std::string> ids{"hint"};
    for (std::size_t index = 0; index < experiment.segments.size(); ++index) {
        const Experiment::Segment& segment = experiment.segments[index];
        rows.push_back(choiceRow({sw::Text{segment.name}, sw::Text{weightText(segment.weight), sw::Font::caption}},
                                 current == segment, [model = viewModel, segment, experiment = experiment] {
                                     model->selectSegment(segment, experiment);
                                 }));
        // Identified by name; the position tells apart two segments of one name.
        ids.push_back("segment:" + segment.name + "#" + std::to_string(index));
    }
    // This choice is not taken from the experiment's segments, so it gets a row and a fixed ID of
    // its own after the loop.
    rows.push_back(choiceRow({sw::Text{"not segmented"}}, current == Experiment::Segment::notSegmented(),
                             [model = viewModel, experiment = experiment] {
                                 model->selectSegment(Experiment::Segment::notSegmented(), experiment);
                             }));
    ids.push_back("notSegmented");
    return sw::NavigationBar{sw::List{std::move(rows), std::move(ids)}, experiment.name, std::string("Done"),
                             forceSegment};
}

AnyView ExperimentsView::body(sw::Context& ctx) const {
    ctx.onReceive(viewModel->objectWillChange);
    const auto& model = viewModel;
    std::function<void()> dismiss;
    if (auto mode = ctx.environmentObjectIfPresent<sw::PresentationMode>()) dismiss = mode->dismiss;
    // Starts the apply and returns at once, as a button callback cannot wait for it. The result
    // reaches the page through the model's alert and loading flag.
    auto apply = [model] { static_cast<void>(platform::startTask([model] { return applyChoices(model); })); };

    std::vector<AnyView> elements;
    elements.push_back(SearchView{sw::Binding<std::string>([model] { return model->searchText(); },
                                                           [model](std::string text) { model->setSearchText(text); })});
    elements.push_back(sw::Toggle{"Show active experiments only",
                                  sw::Binding<bool>([model] { return model->showSegmentedOnly(); },
                                                    [model](bool on) { model->setShowSegmentedOnly(on); })});
    for (const auto& row : model->displayedExperiments()) {
        // Favourites are looked up by name, the same key that the star button passes to
        // toggleFavourite.
        const bool favourite = model->favouriteExperiments().contains(row.experiment.name);
        AnyView star = sw::Image{favourite ? "star.fill" : "star"};
        if (favourite) star = sw::ForegroundColor{star, platform::ui::Color::yellow()};
        AnyView button = sw::Frame{
            sw::AccessibilityIdentifier{
                sw::LabelButton{star, [model, name = row.experiment.name] { model->toggleFavourite(name); }},
                "experiments.favourite." + row.experiment.name},
            0, 0, 0, 0, 24.0, std::nullopt, 0, 24.0};
        elements.push_back(sw::HStack{{button, ExperimentListRowView{model, row.experiment, row.segment, apply}}});
    }

    std::optional<secretmenu::Alert> alert;
    // Built from the model's alert on each pass, so the content and the presented binding below
    // follow the same state.
    if (model->alert()) alert = model->alertFor(*model->alert());
    sw::Binding<bool> presented([model] { return model->alert().has_value(); },
                                [model](bool shown) {
                                    // A write of false clears the model's alert. The second test
                                    // avoids announcing a change when the alert is already gone,
                                    // and a write of true is ignored because the model alone
                                    // decides when to show one.
                                    if (!shown && model->alert()) model->setAlert(std::nullopt);
                                });
    AnyView page = sw::Overlay{sw::VStack{sw::HorizontalAlignment::leading, std::move(elements)},
                               secretmenu::UIKitAlert{std::move(alert), presented}, true};
    page = sw::NavigationBar{page,
                             std::string("All Experiments"),
                             std::nullopt,
                             {},
                             std::string("Back"),
                             [model, dismiss] {
                                 // Back does not dismiss directly: goBack has to wait for the
                                 // client's answer about changes, so it runs as a task with its
                                 // own copies of the model and the callback.
                                 static_cast<void>(platform::startTask([model, dismiss] { return goBack(model, dismiss); }));
                             },
                             true};
    // The flag is set during a load and during an apply, so the page takes no input while the
    // dictionary is being replaced or sent.
    return sw::Disabled{page, model->isLoading()};
}

AnyView ExperimentsScreen::body(sw::Context& ctx) const {
    // Passed as a factory because make also starts a load, so creating the model is left to the
    // slot instead of happening on each call of body.
    auto model = ctx.slot<ExperimentsViewModel>("model", [&] { return ExperimentsViewModel::make(client); });
    return ExperimentsView{model};
}

}  // namespace vantor
