#pragma once
// The flow layout: items in lines (rows when scrolling vertically, columns
// when horizontally), wrapping at the view's width (height), with section
// insets, line and item spacing and header and footer sizes; the delegate's
// per-item answers win over the layout's values. Full lines spread their
// items evenly; the last line of a section keeps the minimum spacing.
#include <optional>
#include <string>
#include <vector>

#include "platform/uikit/EdgeInsets.hpp"
#include "platform/uikit/IndexPath.hpp"
#include "platform/uikit/Rect.hpp"

namespace platform::ui {

class CollectionView;

enum class CollectionViewScrollDirection { vertical = 0, horizontal = 1 };

struct CollectionViewLayoutAttributes {
    IndexPath indexPath;
    Rect frame;
    std::string elementKind;  // empty for cells
};

class CollectionViewFlowLayout {
public:
    static inline const std::string sectionHeader = "UICollectionElementKindSectionHeader";
    static inline const std::string sectionFooter = "UICollectionElementKindSectionFooter";

    CollectionViewScrollDirection scrollDirection = CollectionViewScrollDirection::vertical;
    Size itemSize{50, 50};
    Size estimatedItemSize;
    double minimumLineSpacing = 10;
    double minimumInteritemSpacing = 10;
    EdgeInsets sectionInset;
    Size headerReferenceSize;
    Size footerReferenceSize;
    bool sectionHeadersPinToVisibleBounds = false;

    virtual ~CollectionViewFlowLayout() = default;
    /// Computes every frame for the view's current data and size. A layout
    /// that places its items itself overrides this and ends with `setPrepared`.
    virtual void prepare(CollectionView& view);
    Size collectionViewContentSize() const { return contentSize_; }
    std::optional<CollectionViewLayoutAttributes> attributesForItem(IndexPath p) const;
    std::optional<CollectionViewLayoutAttributes> attributesForSupplementary(const std::string& kind, long section) const;
    std::vector<CollectionViewLayoutAttributes> attributesInRect(Rect rect) const;
    void invalidateLayout() { valid_ = false; }
    bool isValid() const { return valid_; }

protected:
    struct Section {
        std::vector<Rect> items;
        std::optional<Rect> header;
        std::optional<Rect> footer;
        Rect bounds;
    };
    void setPrepared(std::vector<Section> sections, Size contentSize) {
        sections_ = std::move(sections);
        contentSize_ = contentSize;
        valid_ = true;
    }

private:
    std::vector<Section> sections_;
    Size contentSize_;
    bool valid_ = false;
};

}  // namespace platform::ui
