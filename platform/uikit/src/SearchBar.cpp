/*
 * Joins a text field and a Cancel button into one search bar and passes what happens in them on to
 * the bar's delegate. Editing callbacks and Return come through a small adapter set as the field's
 * delegate, while text changes and Cancel taps come through control targets. The text and
 * placeholder live in the field alone, so the bar's accessors go straight to it. Shared defaults
 * are applied during construction, and layout gives the field the width that a shown Cancel
 * leaves.
 */
#include "platform/uikit/SearchBar.hpp"

#include <algorithm>

#include "platform/uikit/Button.hpp"
#include "platform/core/ResetHooks.hpp"

namespace platform::ui {

// Holds a plain pointer to the bar, which the bar's destructor clears. Each callback checks it
// first, because the field and this adapter are shared objects that may outlive the bar.
class SearchBar::FieldDelegate : public TextFieldDelegate {
public:
    explicit FieldDelegate(SearchBar* bar) : bar_(bar) {}
    bool textFieldShouldBeginEditing(TextField&) override {
        if (!bar_) return true;
        auto d = bar_->delegate.lock();
        return !d || d->searchBarShouldBeginEditing(*bar_);
    }
    void textFieldDidBeginEditing(TextField&) override {
        if (!bar_) return;
        if (auto d = bar_->delegate.lock()) d->searchBarTextDidBeginEditing(*bar_);
    }
    void textFieldDidEndEditing(TextField&) override {
        if (!bar_) return;
        if (auto d = bar_->delegate.lock()) d->searchBarTextDidEndEditing(*bar_);
    }
    bool textFieldShouldReturn(TextField&) override {
        if (!bar_) return true;
        if (auto d = bar_->delegate.lock()) d->searchButtonClicked(*bar_);
        return true;
    }
    SearchBar* bar_;
};

namespace {

// A finger's target, as the platform's bar buttons are: touches land on the
// Cancel within 44 points each way around its centre, also where its bar
// is lower than that.
constexpr Size kFingerTarget{44, 44};

class CancelButton final : public Button {
public:
    CancelButton() : Button(ButtonType::system) {}
    bool pointInside(Point point, const Event*) const override { return bounds().grownTo(kFingerTarget).contains(point); }
};

}  // namespace

// The initialiser of a static runs once, so the reset hook is registered once, on first use. The
// hook assigns a fresh value to the same object, so references handed out earlier stay valid.
SearchBarProxy& SearchBar::appearance() {
    static SearchBarProxy proxy = [] {
        registerResetHook("platform.ui.searchBarAppearance", [] { appearance() = SearchBarProxy{}; });
        return SearchBarProxy{};
    }();
    return proxy;
}

SearchBar::SearchBar()
    : field_(std::make_shared<TextField>()),
      cancel_(std::make_shared<CancelButton>()),
      fieldDelegate_(std::make_shared<FieldDelegate>(this)) {
    setFrame({0, 0, 320, 56});
    field_->delegate = fieldDelegate_;
    field_->traits.returnKeyType = ReturnKeyType::search;
    field_->setAccessibilityTraits(AccessibilityTrait::searchField);
    field_->addTarget(
        [this](Control&) {
            if (auto d = delegate.lock()) d->textDidChange(*this, field_->text());
        },
        ControlEvent::editingChanged);
    // The proxy is read during construction, so a later change to it does not reach a bar that
    // already exists.
    const SearchBarProxy& proxy = appearance();
    if (proxy.tintColor) setTintColor(proxy.tintColor);
    if (proxy.searchIcon) setImage(proxy.searchIcon, SearchBarIcon::search);
    if (proxy.fieldDefaultTextAttributes) field_->defaultTextAttributes = *proxy.fieldDefaultTextAttributes;
    cancel_->setTitle("Cancel");
    cancel_->setHidden(true);
    cancel_->addTarget(
        [this](Control&) {
            if (auto d = delegate.lock()) d->cancelButtonClicked(*this);
        },
        ControlEvent::touchUpInside);
    addSubview(field_);
    addSubview(cancel_);
}

SearchBar::~SearchBar() {
    // Others may still hold the field, the button or the adapter, and both target lambdas capture
    // this, so the ways back to the bar are cut here.
    fieldDelegate_->bar_ = nullptr;
    field_->removeAllTargets();
    cancel_->removeAllTargets();
}

std::string SearchBar::text() const { return field_->text(); }

void SearchBar::setText(std::string text) { field_->setText(std::move(text)); }

std::optional<std::string> SearchBar::placeholder() const { return field_->placeholder(); }

void SearchBar::setPlaceholder(std::optional<std::string> placeholder) { field_->setPlaceholder(std::move(placeholder)); }

void SearchBar::setShowsCancelButton(bool shows, bool) {
    showsCancel_ = shows;
    cancel_->setHidden(!shows);
    setNeedsLayout();
}

void SearchBar::setImage(std::optional<Image> image, SearchBarIcon icon, ControlState state) {
    const auto key = std::make_pair(int(icon), state);
    if (image) icons_[key] = *image;
    else icons_.erase(key);
}

std::optional<Image> SearchBar::image(SearchBarIcon icon, ControlState state) const {
    auto it = icons_.find({int(icon), state});
    return it == icons_.end() ? std::nullopt : std::optional<Image>(it->second);
}

// In a 320 by 56 bar, a Cancel 50 points wide is placed at x 262, y 6 with height 44, and the
// field gets x 8 and width 246. With Cancel hidden the field is 304 wide.
void SearchBar::layoutSubviews() {
    View::layoutSubviews();
    const Rect b = bounds();
    double right = b.width() - 8;
    if (showsCancel_) {
        // At least 44 points each way where the bar has the room (its title
        // stays centred in it); a lower bar's Cancel takes touches beyond.
        const Size s = cancel_->intrinsicContentSize();
        const double width = std::max(s.width, kFingerTarget.width);
        const double height = std::clamp(b.height(), 36.0, kFingerTarget.height);
        cancel_->setFrame({right - width, (b.height() - height) / 2, width, height});
        right -= width + 8;
    }
    field_->setFrame({8, (b.height() - 36) / 2, std::max(0.0, right - 8), 36});
}

// Cancel's target can reach past the bar's edge, where the bar's own test fails. In a bar 30
// points high the button is 36 high from y -3, and its target runs from y -7 to 37.
bool SearchBar::pointInside(Point point, const Event* event) const {
    if (View::pointInside(point, event)) return true;
    return !cancel_->isHidden() && cancel_->pointInside(cancel_->convertFrom(point, this), event);
}

bool SearchBar::becomeFirstResponder() { return field_->becomeFirstResponder(); }

bool SearchBar::resignFirstResponder() { return field_->resignFirstResponder(); }

}  // namespace platform::ui
