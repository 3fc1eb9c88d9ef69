/*
 * Shows the privacy settings as a table whose rows come from a view model. The view model's
 * constructor lists the rows, TableAdapter answers the table from the container's current model,
 * and cell dequeues a view of the matching type and configures it. When the model changes, update
 * compares it with the old one and does nothing, configures the visible rows again or reloads the
 * table. Actions from the expandable cells are translated to the container's own action type and
 * sent on.
 */
#include "ZNTLegalImplementation/SettingsTableViewContainer.hpp"

#include <string>

#include "FrittelElements/ReusableCell.hpp"
#include "platform/core/Fatal.hpp"
#include "platform/uikit/Color.hpp"
#include "platform/foundation/Concatenated.hpp"

namespace zntlegal {

namespace ui = platform::ui;
using Cell = SettingsTableViewContainerVM::Cell;

namespace {

// A category counts as on as soon as one of its trackers is accepted; a consent other than
// accepted counts as off. One accepted and one not accepted tracker give isOn true, with sub-cells
// true and false.
ExpandableCellVM categoryRow(const TrackingConsentStyle& style, TrackerCategory category, const TrackerList& trackers,
                             bool isExpanded) {
    ExpandableCellVM vm{style, category, false, {}, isExpanded};
    for (const auto& tracker : trackers) {
        const bool accepted = tracker.consent == TrackerConsent::accepted;
        vm.isOn = vm.isOn || accepted;
        vm.subCells.push_back({style, tracker.info, accepted});
    }
    return vm;
}

std::string describe(ui::IndexPath indexPath) {
    return platform::concatenated("[", std::to_string(indexPath.section), ", ", std::to_string(indexPath.row), "]");
}

}  // namespace

// The order is fixed, but a category without trackers gets no row, so there are two to four rows.
// Profiling is at index 3 after analytics and at index 2 without it, so code must go by a row's
// type and not by its index.
SettingsTableViewContainerVM::SettingsTableViewContainerVM(const TrackingConsentStyle& style,
                                                           const std::optional<platform::URL>& privacyPolicyURL,
                                                           const TrackerList& analyticsTrackers, bool isAnalyticsExpanded,
                                                           const TrackerList& profilingTrackers, bool isProfilingExpanded) {
    cells.push_back({Cell::Description{{style, privacyPolicyURL}}});
    cells.push_back({Cell::Basic{{style}}});
    if (!analyticsTrackers.empty())
        cells.push_back(
            {Cell::Expandable{categoryRow(style, TrackerCategory::analytics, analyticsTrackers, isAnalyticsExpanded)}});
    if (!profilingTrackers.empty())
        cells.push_back(
            {Cell::Expandable{categoryRow(style, TrackerCategory::profiling, profilingTrackers, isProfilingExpanded)}});
}

// The table's data source and delegate; the container owns it.
class SettingsTableViewContainer::TableAdapter final : public ui::TableViewDataSource, public ui::TableViewDelegate {
public:
    explicit TableAdapter(SettingsTableViewContainer& owner) : owner_(&owner) {}
    // The container's destructor calls this, because the table or the adapter may still be held
    // elsewhere. From then on the adapter reports zero rows and does not follow the stale pointer.
    void detach() { owner_ = nullptr; }

    // The section is ignored, so the answer is the same for any section asked about.
    long numberOfRows(ui::TableView&, long) override {
        if (!owner_ || !owner_->model()) return 0;
        return static_cast<long>(owner_->model()->cells.size());
    }
    std::shared_ptr<ui::TableViewCell> cellForRow(ui::TableView& table, ui::IndexPath indexPath) override {
        // The table must be given a cell for the row it asks about, so without an owner it gets a
        // BasicCell that is not configured.
        if (!owner_) return table.dequeueReusableCell(frittel::reuseIdentifier<BasicCell>(), indexPath);
        return owner_->cell(table, indexPath);
    }

private:
    SettingsTableViewContainer* owner_;
};

SettingsTableViewContainer::SettingsTableViewContainer(ui::Rect frame)
    : FrittelView(frame), tableView(std::make_shared<ui::TableView>(ui::Rect{}, ui::TableViewStyle::grouped)) {
    // Must come before setup, which hands the adapter to the table.
    adapter_ = std::make_shared<TableAdapter>(*this);
    setup();
    style();
}

SettingsTableViewContainer::~SettingsTableViewContainer() { adapter_->detach(); }

void SettingsTableViewContainer::setup() {
    addSubview(tableView);
    setupTableView();
}

void SettingsTableViewContainer::style() {
    setBackgroundColor(ui::Color::clear());
    configureTable();
}

void SettingsTableViewContainer::setupTableView() {
    tableView->setAccessibilityIdentifier(std::string(kSettingsTableIdentifier));
    tableView->setDelegate(adapter_);
    tableView->setDataSource(adapter_);
    // The identifiers must be the ones that cell() asks for. A new kind of row needs its
    // registration here before it can be dequeued.
    tableView->registerCell<BasicCell>(frittel::reuseIdentifier<BasicCell>());
    tableView->registerCell<ExpandableCell>(frittel::reuseIdentifier<ExpandableCell>());
    tableView->registerCell<DescriptionCell>(frittel::reuseIdentifier<DescriptionCell>());
}

void SettingsTableViewContainer::configureTable() {
    auto& table = *tableView;
    table.setBackgroundColor(ui::Color::clear());
    table.allowsSelection = false;
    table.showsVerticalScrollIndicator = false;
    table.alwaysBounceVertical = true;
    table.separatorStyle = ui::TableViewSeparatorStyle::none;
    // Row heights come from the cells' own sizeThatFits. The estimate of 50 set below serves the
    // table until a row has been measured.
    table.setRowHeight(ui::automaticDimension);
    table.sectionHeaderHeight = ui::automaticDimension;
    table.setEstimatedRowHeight(50);
    table.estimatedSectionHeaderHeight = 40;
    table.setTableFooterView(std::make_shared<ui::View>(ui::Rect{}));
    table.sectionFooterHeight = 0;
    table.setClipsToBounds(true);
}

std::shared_ptr<ui::TableViewCell> SettingsTableViewContainer::cell(ui::TableView& table, ui::IndexPath indexPath) {
    const auto& vm = model();
    // Covers a missing model and a row outside the list with an unconfigured cell. row() treats
    // the same condition as fatal, so this test must come before the configure calls.
    if (!vm || indexPath.row < 0 || indexPath.row >= static_cast<long>(vm->cells.size()))
        return table.dequeueReusableCell(frittel::reuseIdentifier<BasicCell>(), indexPath);
    const auto& entry = vm->cells[static_cast<std::size_t>(indexPath.row)].value;
    // Whatever is neither Description nor Basic is taken to be Expandable, so a new kind of row
    // needs its own branch here.
    std::string identifier = std::holds_alternative<Cell::Description>(entry) ? frittel::reuseIdentifier<DescriptionCell>()
                             : std::holds_alternative<Cell::Basic>(entry)     ? frittel::reuseIdentifier<BasicCell>()
                                                                              : frittel::reuseIdentifier<ExpandableCell>();
    auto dequeued = table.dequeueReusableCell(identifier, indexPath);
    // The type of the dequeued view picks the configure method, which in turn checks the model's
    // entry against that type. A mismatch on either side ends in the fatal error.
    if (auto* basic = dynamic_cast<BasicCell*>(dequeued.get())) {
        configureBasicCell(*basic, indexPath);
    } else if (auto* expandable = dynamic_cast<ExpandableCell*>(dequeued.get())) {
        configureExpandableCell(*expandable, indexPath);
    } else if (auto* description = dynamic_cast<DescriptionCell*>(dequeued.get())) {
        configureDescriptionCell(*description, indexPath);
    } else {
        platform::fatalError(kWrongCellTypeMessage);
    }
    return dequeued;
}

// Returns a reference into the current model, so it must not be kept beyond the next model change.
const Cell& SettingsTableViewContainer::row(ui::IndexPath indexPath) const {
    const auto& vm = model();
    // The size is cast to the signed type and negative rows are tested first; a row of -1 cast to
    // std::size_t would become a huge index.
    if (!vm || indexPath.row < 0 || indexPath.row >= static_cast<long>(vm->cells.size()))
        platform::fatalError(std::string(kInvalidIndexPathMessage) + describe(indexPath));
    return vm->cells[static_cast<std::size_t>(indexPath.row)];
}

void SettingsTableViewContainer::configureBasicCell(BasicCell& cell, ui::IndexPath indexPath) {
    const auto* entry = std::get_if<Cell::Basic>(&row(indexPath).value);
    if (!entry) platform::fatalError(kWrongCellTypeMessage);
    cell.setModel(entry->model);
}

void SettingsTableViewContainer::configureDescriptionCell(DescriptionCell& cell, ui::IndexPath indexPath) {
    const auto* entry = std::get_if<Cell::Description>(&row(indexPath).value);
    if (!entry) platform::fatalError(kWrongCellTypeMessage);
    cell.setModel(entry->model);
}

void SettingsTableViewContainer::configureExpandableCell(ExpandableCell& cell, ui::IndexPath indexPath) {
    const auto* entry = std::get_if<Cell::Expandable>(&row(indexPath).value);
    if (!entry) platform::fatalError(kWrongCellTypeMessage);
    cell.setModel(entry->model);
    using In = ExpandableCellAction;
    // The closure is set each time the cell is configured, so a recycled cell reports to this
    // container. Returning a value for each action means that all of them are passed on.
    cell.setSend(sendClosure<In>([](const In& action) -> std::optional<Action> {
        return std::visit(
            [](const auto& a) -> Action {
                using A = std::decay_t<decltype(a)>;
                // The branch is chosen at compile time for each action type. A further alternative
                // needs a branch too, or the lambda would reach its end without returning a value.
                if constexpr (std::is_same_v<A, In::DidToggle>) return {Action::DidToggleExpandableCell{a.category, a.enabled}};
                if constexpr (std::is_same_v<A, In::DidTapExpandButton>) return {Action::DidTapExpandSubCells{a.category}};
                if constexpr (std::is_same_v<A, In::DidToggleSubCell>) return {Action::DidToggleSubCell{a.trackerInfo, a.enabled}};
                if constexpr (std::is_same_v<A, In::DidTapInfoButton>) return {Action::DidTapSubCellInfoButton{a.trackerInfo}};
            },
            action.value);
    }));
}

// Picks the lightest refresh that shows the new model. Equal rows give none, and one changed row
// whose expansion is the same gives reconfigureVisibleRows. A first model, a different number of
// rows, several changed rows or a flipped expansion give reload.
SettingsTableViewContainer::ChangeKind SettingsTableViewContainer::changeKind(
    const std::optional<SettingsTableViewContainerVM>& from, const SettingsTableViewContainerVM& to) {
    if (!from || from->cells.size() != to.cells.size()) return ChangeKind::reload;
    std::vector<std::size_t> changed;
    for (std::size_t i = 0; i < to.cells.size(); ++i)
        if (!(to.cells[i] == from->cells[i])) changed.push_back(i);
    if (changed.empty()) return ChangeKind::none;
    if (changed.size() > 1) return ChangeKind::reload;
    const Cell& next = to.cells[changed.front()];
    const auto* expandable = std::get_if<Cell::Expandable>(&next.value);
    if (!expandable) return ChangeKind::reconfigureVisibleRows;
    // Looks up the position of the changed row. The loop needs no bound, because `next` is itself
    // an element of to.cells, so it stops at changed.front() at the latest.
    std::size_t first = 0;
    while (!(to.cells[first] == next)) ++first;
    const auto* before = std::get_if<Cell::Expandable>(&from->cells[first].value);
    // With the same expansion, as after one tracker was switched, the row can be updated in place.
    // Expanding or collapsing changes its height, which calls for a reload, and so does a row that
    // was of another kind before.
    if (before && before->model.isExpanded == expandable->model.isExpanded) return ChangeKind::reconfigureVisibleRows;
    return ChangeKind::reload;
}

void SettingsTableViewContainer::update(const std::optional<SettingsTableViewContainerVM>& oldModel) {
    const auto& vm = model();
    if (!vm) return;
    switch (changeKind(oldModel, *vm)) {
        case ChangeKind::none:
            return;
        case ChangeKind::reload:
            tableView->reloadData();
            return;
        case ChangeKind::reconfigureVisibleRows:
            // Rows that are off screen can be left alone: the table asks for them through cell
            // when they scroll in, and they are then configured from the current model.
            for (const auto& indexPath : tableView->indexPathsForVisibleRows()) {
                auto shown = tableView->cellForRow(indexPath);
                // If the table returns null for a row, all three casts give null and the row is
                // passed over.
                if (auto* basic = dynamic_cast<BasicCell*>(shown.get())) {
                    configureBasicCell(*basic, indexPath);
                } else if (auto* expandable = dynamic_cast<ExpandableCell*>(shown.get())) {
                    configureExpandableCell(*expandable, indexPath);
                } else if (auto* description = dynamic_cast<DescriptionCell*>(shown.get())) {
                    configureDescriptionCell(*description, indexPath);
                }
            }
            return;
    }
}

void SettingsTableViewContainer::layoutSubviews() {
    FrittelView::layoutSubviews();
    // The table was created with an empty frame and gets its size here.
    tableView->setFrame(bounds());
}

}  // namespace zntlegal
