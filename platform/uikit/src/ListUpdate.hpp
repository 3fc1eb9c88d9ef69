#pragma once
// One batch of changes to a table or collection view, checked the way the
// platform checks it: indices must exist before (deletes, reloads, move
// sources) or after (inserts, move targets) the update, and the counts the
// data source reports afterwards must equal the counts before plus inserts
// minus deletes, plus moves in minus moves out. A broken batch goes to the
// fatal hook with the platform's message. A valid one maps every surviving
// row from its old index to its new one.
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/uikit/IndexPath.hpp"

namespace platform::ui {

struct ListWording {
    const char* container;  // "table view"
    const char* rows;       // "rows"
    const char* row;        // "row"
};

class ListUpdate {
public:
    void insert(const std::vector<IndexPath>& paths) {
        inserted_.insert(inserted_.end(), paths.begin(), paths.end());
        insertedCount_ += paths.size();
    }
    void remove(const std::vector<IndexPath>& paths) {
        deleted_.insert(deleted_.end(), paths.begin(), paths.end());
        deletedCount_ += paths.size();
    }
    void reload(const std::vector<IndexPath>& paths) {
        reloaded_.insert(reloaded_.end(), paths.begin(), paths.end());
        reloadedCount_ += paths.size();
    }
    void move(IndexPath from, IndexPath to) { moves_.emplace_back(from, to); }
    void insertSections(const std::vector<long>& s) { insertedSections_.insert(s.begin(), s.end()); }
    void removeSections(const std::vector<long>& s) { deletedSections_.insert(s.begin(), s.end()); }
    void reloadSections(const std::vector<long>& s) { reloadedSections_.insert(s.begin(), s.end()); }
    void moveSection(long from, long to) { sectionMoves_.emplace_back(from, to); }
    bool empty() const;

    struct Result {
        /// Old section -> new section, -1 when it went away (deleted or reloaded).
        std::vector<long> sectionMap;
        /// Per old section with row changes: old row -> new row, -1 when gone.
        std::map<long, std::vector<long>> rowMaps;
        /// New sections whose content is all new (inserted, reloaded).
        std::set<long> freshSections;
        /// Per new section: sorted rows whose content is new (inserted,
        /// reloaded, moved in from another section).
        std::map<long, std::vector<long>> freshRows;
        std::optional<IndexPath> map(IndexPath old) const;
        /// Whether the row at this new index path needs a new cell.
        bool isFresh(IndexPath p) const;
    };

    /// Checks the batch against the counts before and after; the fatal hook
    /// on a broken batch. Sorts the batch's own lists of rows in place (a
    /// batch of thousands of rows is not copied again), so it runs once.
    Result resolve(const std::vector<long>& before, const std::vector<long>& after, const ListWording& wording);

    /// The rows named, as given (a row named twice counts twice).
    std::size_t insertedCount() const { return insertedCount_; }
    std::size_t deletedCount() const { return deletedCount_; }
    std::size_t reloadedCount() const { return reloadedCount_; }
    const std::set<long>& insertedSections() const { return insertedSections_; }
    const std::set<long>& deletedSections() const { return deletedSections_; }

private:
    std::vector<IndexPath> inserted_, deleted_, reloaded_;  // sorted and made unique when resolved
    std::size_t insertedCount_ = 0, deletedCount_ = 0, reloadedCount_ = 0;
    std::vector<std::pair<IndexPath, IndexPath>> moves_;
    std::set<long> insertedSections_, deletedSections_, reloadedSections_;
    std::vector<std::pair<long, long>> sectionMoves_;
};

}  // namespace platform::ui
