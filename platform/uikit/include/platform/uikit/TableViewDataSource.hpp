/*
 * The questions a table puts to the object that holds its rows. Subclasses must supply the row
 * count and the cells; the other methods default to one section, no titles or index, and rows that
 * can be edited but not moved.
 */
#pragma once
// What a table asks its data source.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/uikit/IndexPath.hpp"
#include "platform/uikit/TableViewCell.hpp"

namespace platform::ui {

class TableView;

class TableViewDataSource {
public:
    virtual ~TableViewDataSource() = default;
    virtual long numberOfSections(TableView&) { return 1; }
    virtual long numberOfRows(TableView&, long section) = 0;
    virtual std::shared_ptr<TableViewCell> cellForRow(TableView&, IndexPath indexPath) = 0;
    virtual std::optional<std::string> titleForHeader(TableView&, long section) { return std::nullopt; }
    virtual std::optional<std::string> titleForFooter(TableView&, long section) { return std::nullopt; }
    virtual std::vector<std::string> sectionIndexTitles(TableView&) { return {}; }
    virtual bool canEditRow(TableView&, IndexPath) { return true; }
    virtual bool canMoveRow(TableView&, IndexPath) { return false; }
    // Does nothing by default although canEditRow answers true, so a source that allows edits must
    // override this to change its data.
    virtual void commitEditing(TableView&, TableViewCellEditingStyle, IndexPath) {}
    virtual void moveRow(TableView&, IndexPath from, IndexPath to) {}
};

}  // namespace platform::ui
