#pragma once
// Segments with titles or images; a tap on a segment selects it and sends
// valueChanged (momentary controls select nothing). The segments appear in
// dumps as "Segment" lines with their titles.
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/uikit/Control.hpp"
#include "platform/uikit/Image.hpp"
#include "platform/uikit/TextAttributes.hpp"

namespace platform::ui {

class Label;

class SegmentedControl : public Control {
public:
    static constexpr long noSegment = -1;

    SegmentedControl();
    explicit SegmentedControl(std::vector<std::string> titles);

    std::size_t numberOfSegments() const { return segments_.size(); }
    void insertSegment(std::string title, std::size_t at, bool animated = false);
    void insertSegment(Image image, std::size_t at, bool animated = false);
    void removeSegment(std::size_t at, bool animated = false);
    void removeAllSegments();
    void setTitle(std::optional<std::string> title, std::size_t segment);
    std::optional<std::string> titleForSegment(std::size_t segment) const;
    void setImage(std::optional<Image> image, std::size_t segment);
    void setEnabled(bool enabled, std::size_t segment);
    bool isEnabled(std::size_t segment) const;
    using Control::isEnabled;
    using Control::setEnabled;

    long selectedSegmentIndex() const { return selected_; }
    void setSelectedSegmentIndex(long index);
    bool isMomentary = false;
    std::optional<Color> selectedSegmentTintColor;
    void setTitleTextAttributes(std::optional<TextAttributes> attributes, ControlState state);
    std::optional<TextAttributes> titleTextAttributes(ControlState state) const;

    /// What the system draws under the titles in the control's appearance:
    /// the track, and the selected segment's plate (its tint when set; grey
    /// in dark mode, white otherwise) in the plate's rectangle of the bounds,
    /// null without a selected segment.
    Color trackColor() const;
    Color selectedPlateColor() const;
    Rect selectedPlateRect() const;

    Size intrinsicContentSize() const override;
    void layoutSubviews() override;
    void touchesEnded(const Touches& touches, const Event& event) override;
    void appendDumpDetails(std::string& out) const override;

protected:
    bool defaultIsAccessibilityElement() const override { return false; }

private:
    struct Segment {
        std::optional<std::string> title;
        std::optional<Image> image;
        bool enabled = true;
        std::shared_ptr<Label> view;
    };
    void rebuild();
    std::vector<Segment> segments_;
    long selected_ = noSegment;
    std::map<ControlState, TextAttributes> attributes_;
};

}  // namespace platform::ui
