/*
 * Draws the rows of the privacy settings table: a row whose switch is fixed on, a description
 * text, and a category that expands into one sub-row per tracker. Each cell is driven by its
 * model: update fills and styles the views, layoutSubviews sets their frames by hand, and
 * sizeThatFits reports the height, so the offsets in the last two must agree. User input travels
 * upward as actions: a sub-cell sends to its category cell, which converts the action and passes
 * it on. A tap is reported and does not change the model here.
 */
#include "ZNTLegalImplementation/SettingsCells.hpp"

#include <algorithm>
#include <any>

#include "Brasko/TargetActionable.hpp"
#include "Brasko/Visibility.hpp"
#include "ZNTLegal/Localizable.hpp"
#include "platform/uikit/Color.hpp"

namespace zntlegal {

namespace ui = platform::ui;

namespace {

// Stands for no height limit when measuring, so text gets the full height it needs at the given
// width.
constexpr double kUnlimited = 1e7;

double fittingHeight(const ui::View& view, double width) { return view.sizeThatFits({width, kUnlimited}).height; }

UITextViewStyle::Values privacyPolicyValues(const std::optional<platform::URL>& url) {
    UITextViewStyle::Values values;
    // The key is present in both cases, but the type inside std::any differs: a URL when there is
    // one, an empty optional when there is none. A reader has to cast to the right type for each.
    values["pp"] = url ? std::any(*url) : std::any(std::optional<platform::URL>());
    return values;
}

}  // namespace

std::string categoryToggleIdentifier(TrackerCategory category) {
    return "privacySettings." + std::string(rawValue(category)) + ".toggle";
}
std::string categoryExpandIdentifier(TrackerCategory category) {
    return "privacySettings." + std::string(rawValue(category)) + ".expand";
}
// For the id "abc" this gives "privacySettings.tracker.abc.toggle". The "tracker." part keeps
// these identifiers apart from those of the categories.
std::string trackerToggleIdentifier(const std::string& trackerID) { return "privacySettings.tracker." + trackerID + ".toggle"; }
std::string trackerInfoIdentifier(const std::string& trackerID) { return "privacySettings.tracker." + trackerID + ".info"; }

// --- BasicCell ------------------------------------------------------------------

BasicCell::BasicCell(ui::TableViewCellStyle style, std::string reuseIdentifier)
    : ui::TableViewCell(style, std::move(reuseIdentifier)),
      title(std::make_shared<ui::Label>()),
      subtitle(std::make_shared<ui::Label>()),
      toggle(std::make_shared<ui::Switch>()) {
    contentView().addSubview(title);
    contentView().addSubview(subtitle);
    contentView().addSubview(toggle);
    toggle->setAccessibilityIdentifier(std::string(kTechnicalToggleIdentifier));
    setBackgroundColor(ui::Color::clear());
}

// The old model is ignored: the texts, styles and switch state are applied again on each update.
void BasicCell::update(const std::optional<BasicCellVM>&) {
    const auto& vm = model();
    if (!vm) return;
    vm->style.cellTitle().style(*title, Localizable::PrivacySettings::Technical::title());
    vm->style.cellSubtitle().style(*subtitle, Localizable::PrivacySettings::Technical::subtitle());
    vm->style.cellToggle().style(*toggle);
    // The switch is fixed on and disabled, and no target is attached to it, so this row has no
    // action to send.
    toggle->setEnabled(false);
    toggle->setOn(true, false);
}

void BasicCell::layoutSubviews() {
    ui::TableViewCell::layoutSubviews();
    // The labels get the width less 71, which leaves the right side to the switch. sizeThatFits
    // must subtract the same amount, or the text would wrap differently when measured and when
    // shown.
    const double width = contentView().bounds().width() - 71;
    title->setFrame({0, 25, width, fittingHeight(*title, width)});
    const ui::Rect t = title->frame();
    subtitle->setFrame({t.minX(), t.maxY() + 7, width, fittingHeight(*subtitle, width)});
    const ui::Size s = toggle->intrinsicContentSize();
    // Centres the switch on the block of title, gap and subtitle. With a title 20 high at 25, a
    // subtitle of 33 and a switch of 31, the top is 25 + (33 + 7 + 20 - 31) / 2 = 39.5.
    const double top = t.minY() + (subtitle->frame().height() + 7 + t.height() - s.height) / 2;
    toggle->setFrame({contentView().bounds().width() - 2 - s.width, top, s.width, s.height});
}

ui::Size BasicCell::sizeThatFits(ui::Size size) const {
    if (!model()) return ui::Size::zero();
    const double width = size.width - 71;
    // Adds up the vertical layout above plus 8 at the bottom: a title of 20 and a subtitle of 33
    // give 25 + 20 + 7 + 33 + 8 = 93.
    return {size.width, 25 + fittingHeight(*title, width) + 7 + fittingHeight(*subtitle, width) + 8};
}

// --- DescriptionCell --------------------------------------------------------------

DescriptionCell::DescriptionCell(ui::TableViewCellStyle style, std::string reuseIdentifier)
    : FrittelView(style, std::move(reuseIdentifier)), descriptionTextView(std::make_shared<ui::TextView>()) {
    setup();
    // The call is qualified because a virtual call in a constructor would not reach an override in
    // a derived class anyway.
    DescriptionCell::style();
}

void DescriptionCell::setup() {
    descriptionTextView->setAccessibilityIdentifier(std::string(kDescriptionIdentifier));
    contentView().addSubview(descriptionTextView);
}

void DescriptionCell::style() { setBackgroundColor(ui::Color::clear()); }

void DescriptionCell::update(const std::optional<DescriptionCellVM>&) {
    const auto& vm = model();
    if (!vm) return;
    vm->style.cellDescription().style(*descriptionTextView, Localizable::PrivacySettings::description(),
                                      privacyPolicyValues(vm->privacyPolicyURL));
    // The new text may need another height, so the cell asks for a fresh layout pass.
    setNeedsLayout();
}

void DescriptionCell::layoutSubviews() {
    ui::TableViewCell::layoutSubviews();
    descriptionTextView->setFrame(contentView().bounds());
}

// The text view fills the content view without margins, so its own fitting height at the full
// width is the height of the cell.
ui::Size DescriptionCell::sizeThatFits(ui::Size size) const {
    return {size.width, fittingHeight(*descriptionTextView, size.width)};
}

namespace {
// Touches that began in the text view reached it already (they come up the
// responder chain from it); only the others are handed to it.
bool beganOutside(const ui::Touches& touches, const ui::View& textView) {
    // One touch in the text view or in a view below it makes the answer false for the whole set.
    // Null touches and touches without a view are passed over, so a set of just these counts as
    // outside, as does an empty set.
    for (const auto& touch : touches)
        if (touch && touch->view() && (touch->view() == &textView || touch->view()->isDescendant(&textView)))
            return false;
    return true;
}
}  // namespace

// The text view gets outside touches first, then the base class handles the event in either case.
// All four handlers use the same test, so a touch takes the same route from its beginning to its
// end or cancellation.
void DescriptionCell::touchesBegan(const ui::Touches& touches, const ui::Event& event) {
    if (beganOutside(touches, *descriptionTextView)) descriptionTextView->touchesBegan(touches, event);
    ui::TableViewCell::touchesBegan(touches, event);
}
void DescriptionCell::touchesMoved(const ui::Touches& touches, const ui::Event& event) {
    if (beganOutside(touches, *descriptionTextView)) descriptionTextView->touchesMoved(touches, event);
    ui::TableViewCell::touchesMoved(touches, event);
}
void DescriptionCell::touchesEnded(const ui::Touches& touches, const ui::Event& event) {
    if (beganOutside(touches, *descriptionTextView)) descriptionTextView->touchesEnded(touches, event);
    ui::TableViewCell::touchesEnded(touches, event);
}
void DescriptionCell::touchesCancelled(const ui::Touches& touches, const ui::Event& event) {
    if (beganOutside(touches, *descriptionTextView)) descriptionTextView->touchesCancelled(touches, event);
    ui::TableViewCell::touchesCancelled(touches, event);
}

// --- ExpandedSubCell ------------------------------------------------------------------

ExpandedSubCell::ExpandedSubCell(ui::Rect frame)
    : FrittelView(frame),
      title(std::make_shared<ui::Label>()),
      toggle(std::make_shared<ui::Switch>()),
      infoButton(std::make_shared<frittel::ImageButton>()) {
    setup();
    ExpandedSubCell::style();
}

void ExpandedSubCell::setup() {
    addSubview(title);
    addSubview(toggle);
    addSubview(infoButton);
    // The handlers are attached once and look up the model when they fire, so they stay right when
    // the view is given another model.
    toggle->addTarget([this](ui::Control& sender) { handleDidToggle(static_cast<ui::Switch&>(sender)); },
                      ui::ControlEvent::valueChanged);
    brasko::setAction<frittel::ImageButton>(*infoButton, ui::ControlEvent::touchUpInside,
                                            [this](frittel::ImageButton&) {
                                                if (!model()) return;
                                                send()(Action{Action::DidTapInfoButton{model()->trackerInfo}});
                                            });
}

void ExpandedSubCell::style() { setBackgroundColor(ui::Color::clear()); }

// The switch has already moved when this runs, so isOn() is the value the user asks for, while the
// model still holds the old one.
void ExpandedSubCell::handleDidToggle(ui::Switch& sender) {
    if (!model()) return;
    send()(Action{Action::DidToggle{model()->trackerInfo, sender.isOn()}});
}

void ExpandedSubCell::update(const std::optional<ExpandedSubCellVM>& oldModel) {
    const auto& vm = model();
    if (!vm) return;
    toggle->setAccessibilityIdentifier(trackerToggleIdentifier(vm->trackerInfo.id));
    infoButton->setAccessibilityIdentifier(trackerInfoIdentifier(vm->trackerInfo.id));
    vm->style.subcellTitle().style(*title, vm->trackerInfo.title);
    vm->style.cellToggle().style(*toggle);
    // Puts the switch at the model's value without animation, which also takes back a tap that the
    // model did not adopt.
    toggle->setOn(vm->isOn, false);
    // The style draws the icon at each call: only a new style draws it again.
    if (!oldModel || oldModel->style.subcellInfoButton() != vm->style.subcellInfoButton())
        vm->style.subcellInfoButton().style(*infoButton, true);
    // An unchanged model needs no layout. Otherwise the layout runs at once and not in the next
    // pass, so the frames fit the new title when update returns.
    if (!oldModel || *oldModel != *vm) {
        setNeedsLayout();
        layoutIfNeeded();
    }
}

void ExpandedSubCell::layoutSubviews() {
    FrittelView::layoutSubviews();
    const ui::Size fitted = title->sizeThatFits(title->frame().size);
    title->setFrame({0, 25, fitted.width, fitted.height});
    const ui::Rect t = title->frame();
    const ui::Size s = toggle->intrinsicContentSize();
    const double toggleTop = t.minY() + (t.height() - s.height) / 2;
    // The switch sits 2 from the trailing edge: at the left in right-to-left layouts, at the right
    // otherwise.
    if (effectiveUserInterfaceLayoutDirection() == ui::LayoutDirection::rightToLeft) {
        toggle->setFrame({2, toggleTop, s.width, s.height});
    } else {
        toggle->setFrame({bounds().width() - 2 - s.width, toggleTop, s.width, s.height});
    }
    const ui::Size i = infoButton->intrinsicContentSize();
    // The button follows the end of the title with a gap of 10, so a title 120 wide puts it at
    // 130, centred on the title's height.
    infoButton->setFrame({t.maxX() + 10, t.midY() - i.height / 2, i.width, i.height});
}

// ExpandableCell uses this height to stack its sub-cells. A title 20 high gives 25 + 20 + 8 = 53.
ui::Size ExpandedSubCell::sizeThatFits(ui::Size size) const {
    if (!model()) return ui::Size::zero();
    return {size.width, 25 + fittingHeight(*title, size.width - 71) + 8};
}

// --- ExpandableCell ------------------------------------------------------------------

ExpandableCell::ExpandableCell(ui::TableViewCellStyle style, std::string reuseIdentifier)
    : FrittelView(style, std::move(reuseIdentifier)),
      title(std::make_shared<ui::Label>()),
      subtitle(std::make_shared<ui::Label>()),
      toggle(std::make_shared<ui::Switch>()),
      expandButton(std::make_shared<frittel::ImageButton>()) {
    setup();
    ExpandableCell::style();
}

void ExpandableCell::setup() {
    contentView().addSubview(title);
    contentView().addSubview(subtitle);
    contentView().addSubview(toggle);
    contentView().addSubview(expandButton);
    toggle->addTarget([this](ui::Control& sender) { handleDidToggle(static_cast<ui::Switch&>(sender)); },
                      ui::ControlEvent::valueChanged);
    brasko::setAction<frittel::ImageButton>(*expandButton, ui::ControlEvent::touchUpInside,
                                            [this](frittel::ImageButton&) {
                                                if (!model()) return;
                                                send()(Action{Action::DidTapExpandButton{model()->category}});
                                            });
}

void ExpandableCell::style() { setBackgroundColor(ui::Color::clear()); }

void ExpandableCell::handleDidToggle(ui::Switch& sender) {
    if (!model()) return;
    send()(Action{Action::DidToggle{model()->category, sender.isOn()}});
}

// Brings a possibly reused cell in line with its new model. Sub-cells are matched to the model
// before their visibility is set, so that freshly built ones are shown or hidden as well.
void ExpandableCell::update(const std::optional<ExpandableCellVM>& oldModel) {
    const auto& vm = model();
    if (!vm) return;
    toggle->setAccessibilityIdentifier(categoryToggleIdentifier(vm->category));
    expandButton->setAccessibilityIdentifier(categoryExpandIdentifier(vm->category));
    vm->style.cellTitle().style(*title, zntlegal::title(vm->category));
    vm->style.cellSubtitle().style(*subtitle, zntlegal::subtitle(vm->category));
    vm->style.cellToggle().style(*toggle);
    toggle->setOn(vm->isOn, false);
    // With an equal count the existing sub-cells just take the new models, even if these describe
    // other trackers. A first model or a different count needs new views.
    if (oldModel && oldModel->subCells.size() == vm->subCells.size()) {
        updateSubCells();
    } else {
        rebuildSubCells();
    }
    // The button is styled again just when its style or the expanded state differs, so flipping a
    // switch leaves it untouched.
    if (!oldModel || oldModel->style.cellExpandButton() != vm->style.cellExpandButton() ||
        oldModel->isExpanded != vm->isExpanded)
        vm->style.cellExpandButton().style(*expandButton, vm->isExpanded);
    for (auto& sub : subCells) brasko::setVisible(*sub, vm->isExpanded);
    if (!oldModel || *oldModel != *vm) setNeedsLayout();
}

void ExpandableCell::rebuildSubCells() {
    const auto& vm = model();
    if (!vm) return;
    // Clearing the vector alone would leave the old views in the content view.
    for (auto& sub : subCells) sub->removeFromSuperview();
    subCells.clear();
    for (std::size_t i = 0; i < vm->subCells.size(); ++i) {
        auto sub = std::make_shared<ExpandedSubCell>(ui::Rect{});
        subCells.push_back(sub);
        contentView().addSubview(sub);
        // Converts a sub-cell's action to this cell's own type. Whatever is not DidToggle is taken
        // to be DidTapInfoButton, so a further alternative needs its own branch or std::get would
        // throw.
        sub->setSend(sendClosure<ExpandedSubCellAction>([](const ExpandedSubCellAction& action) -> std::optional<Action> {
            if (const auto* toggled = std::get_if<ExpandedSubCellAction::DidToggle>(&action.value))
                return Action{Action::DidToggleSubCell{toggled->trackerInfo, toggled->enabled}};
            return Action{Action::DidTapInfoButton{std::get<ExpandedSubCellAction::DidTapInfoButton>(action.value).trackerInfo}};
        }));
    }
    // The new sub-cells have no model yet and show nothing of their tracker until this call.
    updateSubCells();
}

void ExpandableCell::updateSubCells() {
    const auto& vm = model();
    // Both lists are read with the same index, so their sizes must match. On a mismatch the
    // sub-cells keep what they have.
    if (!vm || subCells.size() != vm->subCells.size()) return;
    for (std::size_t i = 0; i < subCells.size(); ++i) subCells[i]->setModel(vm->subCells[i]);
}

// A normal layout pass uses the cell's current width, while sizeThatFits passes the width it is
// asked about.
void ExpandableCell::performLayout() { performLayout(bounds().width()); }

// Can be const although it moves views, because it changes the objects behind the shared pointers
// and not the cell's own members. The texts and controls follow the content view's width, the
// sub-cells follow `cellWidth`.
void ExpandableCell::performLayout(double cellWidth) const {
    const double width = contentView().bounds().width();
    const ui::Size e = expandButton->intrinsicContentSize();
    const ui::Size s = toggle->intrinsicContentSize();
    const bool expanded = model() && model()->isExpanded;

    // The 52 is two gaps of 25 plus 2 at the right edge. For a width of 320, a button of 24 and a
    // switch of 51 the text gets 193; the switch then spans 218 to 269 and the button 294 to 318.
    // The lower bound keeps the width from going negative in a narrow cell.
    const double textWidth = std::max(0.0, width - e.width - s.width - 52);
    title->setFrame({0, 25, textWidth, fittingHeight(*title, textWidth)});
    const ui::Rect t = title->frame();
    subtitle->setFrame({t.minX(), t.maxY() + 7, t.width(), fittingHeight(*subtitle, t.width())});
    const ui::Rect st = subtitle->frame();
    toggle->setFrame({st.maxX() + 25, t.minY() + (st.height() + 7 + t.height() - s.height) / 2, s.width, s.height});
    const ui::Rect tg = toggle->frame();
    expandButton->setFrame({tg.maxX() + 25, tg.midY() - e.height / 2, e.width, e.height});

    // Leaves 5 on either side: a cell 320 wide has sub-cells 310 wide, starting at 5.
    const double subWidth = cellWidth - 10;
    double top = st.maxY();
    for (const auto& sub : subCells) {
        // A collapsed sub-cell gets height 0, so all of them stay at the subtitle's bottom edge
        // and add nothing to the measured height.
        const double height = expanded ? sub->sizeThatFits({subWidth, kUnlimited}).height : 0;
        sub->setFrame({5, top, subWidth, height});
        top += height;
    }
}

void ExpandableCell::layoutSubviews() {
    ui::TableViewCell::layoutSubviews();
    performLayout();
}

ui::Size ExpandableCell::sizeThatFits(ui::Size size) const {
    if (!model()) return ui::Size::zero();
    // Measuring lays the cell out at the proposed width, as on the platform.
    auto& self = const_cast<ExpandableCell&>(*this);
    ui::Rect frame = self.frame();
    frame.size.width = size.width;
    self.setFrame(frame);
    // Lets the base class adjust the content view to the new width before performLayout reads it.
    // The cell's own override is bypassed, since it would also run performLayout with the current
    // bounds. The measured width stays on the cell afterwards.
    self.ui::TableViewCell::layoutSubviews();
    performLayout(size.width);
    double bottom = subtitle->frame().maxY();
    double subBottom = 0;
    for (const auto& sub : subCells) subBottom = std::max(subBottom, sub->frame().maxY());
    // With the subtitle ending at 85 and two sub-cells of 53, the last one ends at 191 and the
    // height is 199. Collapsed or without sub-cells, it is 85 + 8 = 93.
    return {size.width, std::max(bottom, subBottom) + 8};
}

}  // namespace zntlegal
