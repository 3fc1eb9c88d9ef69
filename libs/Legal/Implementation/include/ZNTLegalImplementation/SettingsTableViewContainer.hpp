#pragma once
// The privacy-settings list: one grouped table with at most four rows — the
// description, the technical category, then one row per category that has
// trackers (analytics, then profiling). A new model updates the table as
// little as it can: nothing when equal, the visible rows reconfigured in
// place when one row's values changed, a reload when rows were added or
// removed, several rows changed or a category was expanded or collapsed.
// Actions of the category rows come out under the container's own names.
#include <memory>
#include <optional>
#include <string_view>
#include <variant>
#include <vector>

#include "FrittelSCA/FrittelView.hpp"
#include "ZNTLegalImplementation/SettingsCells.hpp"
#include "ZNTLegalImplementation/TrackingConsentState.hpp"
#include "platform/uikit/IndexPath.hpp"
#include "platform/uikit/TableView.hpp"

namespace zntlegal {

struct SettingsTableViewContainerVM {
    struct Cell {
        struct Description {
            DescriptionCellVM model;
            friend bool operator==(const Description&, const Description&) = default;
        };
        struct Basic {
            BasicCellVM model;
            friend bool operator==(const Basic&, const Basic&) = default;
        };
        struct Expandable {
            ExpandableCellVM model;
            friend bool operator==(const Expandable&, const Expandable&) = default;
        };
        std::variant<Description, Basic, Expandable> value;
        friend bool operator==(const Cell&, const Cell&) = default;
    };

    std::vector<Cell> cells;

    /// The rows: description, technical, then a category row for each
    /// category that has trackers (on when one of them is accepted).
    SettingsTableViewContainerVM(const TrackingConsentStyle& style, const std::optional<platform::URL>& privacyPolicyURL,
                                 const TrackerList& analyticsTrackers, bool isAnalyticsExpanded,
                                 const TrackerList& profilingTrackers, bool isProfilingExpanded);
    explicit SettingsTableViewContainerVM(std::vector<Cell> cells) : cells(std::move(cells)) {}
    friend bool operator==(const SettingsTableViewContainerVM&, const SettingsTableViewContainerVM&) = default;
};

struct SettingsTableViewContainerAction {
    struct DidToggleExpandableCell {
        TrackerCategory category;
        bool enabled;
        friend bool operator==(const DidToggleExpandableCell&, const DidToggleExpandableCell&) = default;
    };
    struct DidTapExpandSubCells {
        TrackerCategory category;
        friend bool operator==(const DidTapExpandSubCells&, const DidTapExpandSubCells&) = default;
    };
    struct DidToggleSubCell {
        TrackerInfo trackerInfo;
        bool enabled;
        friend bool operator==(const DidToggleSubCell&, const DidToggleSubCell&) = default;
    };
    struct DidTapSubCellInfoButton {
        TrackerInfo trackerInfo;
        friend bool operator==(const DidTapSubCellInfoButton&, const DidTapSubCellInfoButton&) = default;
    };
    std::variant<DidToggleExpandableCell, DidTapExpandSubCells, DidToggleSubCell, DidTapSubCellInfoButton> value;
    friend bool operator==(const SettingsTableViewContainerAction&, const SettingsTableViewContainerAction&) = default;
};

inline constexpr std::string_view kWrongCellTypeMessage = "Wrong cell type";
inline constexpr std::string_view kInvalidIndexPathMessage = "Invalid indexPath ";
inline constexpr std::string_view kSettingsTableIdentifier = "privacySettings.table";

class SettingsTableViewContainer
    : public frittel::FrittelView<SettingsTableViewContainerVM, SettingsTableViewContainerAction> {
public:
    using Action = SettingsTableViewContainerAction;
    enum class ChangeKind { none, reload, reconfigureVisibleRows };

    explicit SettingsTableViewContainer(platform::ui::Rect frame = {});
    ~SettingsTableViewContainer() override;

    void setup() override;
    void style() override;
    void update(const std::optional<SettingsTableViewContainerVM>& oldModel) override;
    void layoutSubviews() override;

    virtual void setupTableView();
    void configureTable();
    /// The cell of a row: configured from the model, or an unconfigured
    /// technical row when the row lies outside it.
    virtual std::shared_ptr<platform::ui::TableViewCell> cell(platform::ui::TableView& table,
                                                              platform::ui::IndexPath indexPath);
    void configureBasicCell(BasicCell& cell, platform::ui::IndexPath indexPath);
    void configureExpandableCell(ExpandableCell& cell, platform::ui::IndexPath indexPath);
    void configureDescriptionCell(DescriptionCell& cell, platform::ui::IndexPath indexPath);

    static ChangeKind changeKind(const std::optional<SettingsTableViewContainerVM>& from,
                                 const SettingsTableViewContainerVM& to);

    const std::shared_ptr<platform::ui::TableView> tableView;

private:
    class TableAdapter;
    const SettingsTableViewContainerVM::Cell& row(platform::ui::IndexPath indexPath) const;
    std::shared_ptr<TableAdapter> adapter_;
};

}  // namespace zntlegal
