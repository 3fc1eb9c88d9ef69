/*
 * Gives reusable views an identifier and a reset hook, then builds cells on top with a content
 * view, two optional backgrounds and selected and highlighted flags.
 */
#pragma once
// Reusable views of collection views: supplementary views (headers,
// footers) and cells with a content view and selection states.
#include <memory>
#include <string>

#include "platform/uikit/View.hpp"

namespace platform::ui {

class CollectionReusableView : public View {
public:
    explicit CollectionReusableView(Rect frame = {}) : View(frame) {}
    const std::string& reuseIdentifier() const { return reuseIdentifier_; }
    void setReuseIdentifier(std::string id) { reuseIdentifier_ = std::move(id); }
    // Empty here, so a subclass that keeps per-item state overrides it to clear that state before
    // the view shows another item.
    virtual void prepareForReuse() {}

private:
    std::string reuseIdentifier_;
};

class CollectionViewCell : public CollectionReusableView {
public:
    explicit CollectionViewCell(Rect frame = {});
    View& contentView() { return *content_; }
    bool isSelected() const { return selected_; }
    // The flag behind isSelected is private, so an override must call this base method for the
    // state to change.
    virtual void setSelected(bool selected);
    bool isHighlighted() const { return highlighted_; }
    virtual void setHighlighted(bool highlighted);
    std::shared_ptr<View> backgroundView() const { return backgroundView_; }
    void setBackgroundView(std::shared_ptr<View> view);
    std::shared_ptr<View> selectedBackgroundView() const { return selectedBackgroundView_; }
    void setSelectedBackgroundView(std::shared_ptr<View> view);
    void layoutSubviews() override;
    void appendDumpDetails(std::string& out) const override;

private:
    std::shared_ptr<View> content_;
    std::shared_ptr<View> backgroundView_;
    std::shared_ptr<View> selectedBackgroundView_;
    bool selected_ = false;
    bool highlighted_ = false;
};

}  // namespace platform::ui
