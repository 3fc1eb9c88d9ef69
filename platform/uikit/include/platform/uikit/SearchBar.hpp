#pragma once
// A search bar: a search field and an optional cancel button. Typing into
// its field (the driver types into the bar's identifier) reaches the
// delegate's textDidChange; the return key is the search button. The
// Cancel takes touches within 44 x 44 points around its centre, beyond a
// lower bar's edges.
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "platform/uikit/Image.hpp"
#include "platform/uikit/TextAttributes.hpp"
#include "platform/uikit/TextField.hpp"
#include "platform/uikit/View.hpp"

namespace platform::ui {

class Button;
class SearchBar;

class SearchBarDelegate {
public:
    virtual ~SearchBarDelegate() = default;
    virtual bool searchBarShouldBeginEditing(SearchBar&) { return true; }
    virtual void searchBarTextDidBeginEditing(SearchBar&) {}
    virtual void searchBarTextDidEndEditing(SearchBar&) {}
    virtual void textDidChange(SearchBar&, const std::string& text) {}
    virtual void searchButtonClicked(SearchBar&) {}
    virtual void cancelButtonClicked(SearchBar&) {}
};

enum class SearchBarIcon { search = 0, clear = 1, bookmark = 2, resultsList = 3 };

/// What every search bar made afterwards takes: `UISearchBar.appearance()`
/// (tint, the search icon for the normal state) and the default text
/// attributes of text fields contained in search bars.
struct SearchBarProxy {
    std::optional<Color> tintColor;
    std::optional<Image> searchIcon;
    std::optional<TextAttributes> fieldDefaultTextAttributes;
};

class SearchBar : public View {
public:
    SearchBar();
    ~SearchBar() override;
    static SearchBarProxy& appearance();

    std::string text() const;
    void setText(std::string text);
    std::optional<std::string> placeholder() const;
    void setPlaceholder(std::optional<std::string> placeholder);
    bool showsCancelButton() const { return showsCancel_; }
    void setShowsCancelButton(bool shows, bool animated = false);
    std::optional<Color> barTintColor;
    std::optional<Image> backgroundImage;
    void setImage(std::optional<Image> image, SearchBarIcon icon, ControlState state = 0);
    std::optional<Image> image(SearchBarIcon icon, ControlState state = 0) const;
    TextField& searchTextField() { return *field_; }
    std::weak_ptr<SearchBarDelegate> delegate;

    Size intrinsicContentSize() const override { return {noIntrinsicMetric, 56}; }
    void layoutSubviews() override;
    /// Its bounds, and the Cancel's touch area where it reaches beyond them.
    bool pointInside(Point point, const Event* event = nullptr) const override;
    bool becomeFirstResponder() override;
    bool resignFirstResponder() override;

private:
    class FieldDelegate;
    std::shared_ptr<TextField> field_;
    std::shared_ptr<Button> cancel_;
    std::shared_ptr<FieldDelegate> fieldDelegate_;
    bool showsCancel_ = false;
    std::map<std::pair<int, unsigned>, Image> icons_;
};

}  // namespace platform::ui
