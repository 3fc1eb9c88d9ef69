/*
 * Gathers a table's layout, display, selection and swipe callbacks in one interface. Each method
 * has a default, so a delegate overrides just those it needs. Because the class extends
 * ScrollViewDelegate, one object can also take the table's scrolling callbacks.
 */
#pragma once
// What a table tells and asks its delegate. Optional answers: nothing means
// "not implemented" (the table's own setting applies).
#include <memory>
#include <optional>
#include <vector>

#include "platform/uikit/ContextualAction.hpp"
#include "platform/uikit/IndexPath.hpp"
#include "platform/uikit/ScrollView.hpp"
#include "platform/uikit/TableViewCell.hpp"

namespace platform::ui {

class TableView;

class TableViewDelegate : public ScrollViewDelegate {
public:
    // An empty optional is the unanswered case, so 0.0 is a real answer and must not be used to
    // mean "no opinion".
    virtual std::optional<double> heightForRow(TableView&, IndexPath) { return std::nullopt; }
    virtual std::optional<double> estimatedHeightForRow(TableView&, IndexPath) { return std::nullopt; }
    virtual std::optional<double> heightForHeader(TableView&, long section) { return std::nullopt; }
    virtual std::optional<double> heightForFooter(TableView&, long section) { return std::nullopt; }
    virtual std::shared_ptr<View> viewForHeader(TableView&, long section) { return nullptr; }
    virtual std::shared_ptr<View> viewForFooter(TableView&, long section) { return nullptr; }
    virtual void willDisplay(TableView&, TableViewCell&, IndexPath) {}
    virtual void didEndDisplaying(TableView&, TableViewCell&, IndexPath) {}
    virtual void willDisplayHeaderView(TableView&, View&, long section) {}
    virtual void willDisplayFooterView(TableView&, View&, long section) {}
    virtual bool shouldHighlightRow(TableView&, IndexPath) { return true; }
    /// The row to select instead, or nothing to select none.
    virtual std::optional<IndexPath> willSelectRow(TableView&, IndexPath indexPath) { return indexPath; }
    virtual void didSelectRow(TableView&, IndexPath) {}
    // The default hands the row back unchanged, as willSelectRow does, so an empty result is a
    // deliberate answer here and not the unimplemented case.
    virtual std::optional<IndexPath> willDeselectRow(TableView&, IndexPath indexPath) { return indexPath; }
    virtual void didDeselectRow(TableView&, IndexPath) {}
    // Null is also the default, so a caller cannot tell an override that returns null from a
    // missing one.
    virtual std::shared_ptr<SwipeActionsConfiguration> trailingSwipeActions(TableView&, IndexPath) { return nullptr; }
    virtual std::shared_ptr<SwipeActionsConfiguration> leadingSwipeActions(TableView&, IndexPath) { return nullptr; }
    virtual std::vector<std::shared_ptr<TableViewRowAction>> editActions(TableView&, IndexPath) { return {}; }
    // Combined with canEditRow's default of true, rows start out as deletable; override either one
    // to change that.
    virtual TableViewCellEditingStyle editingStyle(TableView&, IndexPath) { return TableViewCellEditingStyle::deleteStyle; }
};

}  // namespace platform::ui
