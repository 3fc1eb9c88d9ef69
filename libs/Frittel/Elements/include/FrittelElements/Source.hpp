#pragma once
// The content of a collection view as a source: sections, items at
// positions, and the diff from an older source of the same type.
//
// A source is shared by reference (std::shared_ptr) between its owner and
// the data source. Positions outside the content are not errors: a missing
// section has 0 items and a missing position has no item (negative indices
// included). `diff(from)` is called on the new source with the old one.
#include <concepts>
#include <optional>
#include <vector>

#include "platform/uikit/IndexPath.hpp"

namespace frittel {

/// The changes that turn an old content into a new one. `deletes` are
/// positions in the old content, `inserts` in the new one, `moves` go from
/// the old position to the new one, and `updates` are the new positions of
/// items that were replaced (refreshed after the other changes, not
/// inserted or deleted).
struct DiffWithIndexPath {
    struct Move {
        platform::ui::IndexPath from;
        platform::ui::IndexPath to;
        friend bool operator==(const Move&, const Move&) = default;
    };
    std::vector<platform::ui::IndexPath> deletes;
    std::vector<platform::ui::IndexPath> inserts;
    std::vector<Move> moves;
    std::vector<platform::ui::IndexPath> updates;

    bool isEmpty() const { return deletes.empty() && inserts.empty() && moves.empty() && updates.empty(); }
    friend bool operator==(const DiffWithIndexPath&, const DiffWithIndexPath&) = default;
};

template <class S>
concept Source = std::equality_comparable<typename S::SourceType> &&
                 requires(const S& source, long index) {
                     { source.numberOfSections() } -> std::convertible_to<long>;
                     { source.numberOfItems(index) } -> std::convertible_to<long>;
                     { source.item(index, index) } -> std::same_as<std::optional<typename S::SourceType>>;
                     { source.diff(source) } -> std::same_as<DiffWithIndexPath>;
                 };

/// A source that also carries one header model.
template <class S>
concept SourceWithHeader = Source<S> && std::equality_comparable<typename S::HeaderDataType> &&
                           requires(S& source) {
                               { source.headerModel } -> std::convertible_to<std::optional<typename S::HeaderDataType>>;
                           };

/// A source that also carries one footer model.
template <class S>
concept SourceWithFooter = Source<S> && std::equality_comparable<typename S::FooterDataType> &&
                           requires(S& source) {
                               { source.footerModel } -> std::convertible_to<std::optional<typename S::FooterDataType>>;
                           };

}  // namespace frittel
