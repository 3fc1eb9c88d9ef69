/*
 * Keeps the bar content of one controller as data and reports edits, so that a bar can follow them
 * without polling. The inline setters store the new value and then call changed(), which is the
 * route to onChange. Bar button items are shared and may change by themselves, so their callbacks
 * also lead back here, guarded by a lifetime token.
 */
#pragma once
// What a controller shows in the navigation bar when it is on top: title or
// title view, bar button items, back button settings.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/uikit/BarButtonItem.hpp"
#include "platform/uikit/NavigationBarAppearance.hpp"

namespace platform::ui {

class View;

enum class LargeTitleDisplayMode { automatic = 0, always = 1, never = 2 };

class NavigationItem {
public:
    NavigationItem() = default;
    explicit NavigationItem(std::optional<std::string> title) : title_(std::move(title)) {}

    const std::optional<std::string>& title() const { return title_; }
    // The value is stored before changed() runs, so a listener that reads title() back gets the
    // new one. Nothing is compared first: setting an equal title is reported as well.
    void setTitle(std::optional<std::string> title) { title_ = std::move(title); changed(); }
    const std::shared_ptr<View>& titleView() const { return titleView_; }
    void setTitleView(std::shared_ptr<View> view) { titleView_ = std::move(view); changed(); }
    // A plain field: assigning it does not go through changed(), unlike the properties that have
    // setters.
    std::optional<std::string> prompt;

    std::shared_ptr<BarButtonItem> leftBarButtonItem() const;
    void setLeftBarButtonItem(std::shared_ptr<BarButtonItem> item, bool animated = false);
    std::shared_ptr<BarButtonItem> rightBarButtonItem() const;
    void setRightBarButtonItem(std::shared_ptr<BarButtonItem> item, bool animated = false);
    // Refers to the item's own vector, so it reflects later edits and must not be kept beyond the
    // item's lifetime.
    const std::vector<std::shared_ptr<BarButtonItem>>& leftBarButtonItems() const { return left_; }
    void setLeftBarButtonItems(std::vector<std::shared_ptr<BarButtonItem>> items, bool animated = false);
    const std::vector<std::shared_ptr<BarButtonItem>>& rightBarButtonItems() const { return right_; }
    void setRightBarButtonItems(std::vector<std::shared_ptr<BarButtonItem>> items, bool animated = false);
    bool leftItemsSupplementBackButton = false;

    bool hidesBackButton() const { return hidesBack_; }
    void setHidesBackButton(bool hides, bool animated = false) { hidesBack_ = hides; changed(); }
    const std::shared_ptr<BarButtonItem>& backBarButtonItem() const { return backItem_; }
    void setBackBarButtonItem(std::shared_ptr<BarButtonItem> item) { backItem_ = std::move(item); changed(); }
    const std::optional<std::string>& backButtonTitle() const { return backTitle_; }
    void setBackButtonTitle(std::optional<std::string> title) { backTitle_ = std::move(title); changed(); }
    LargeTitleDisplayMode largeTitleDisplayMode = LargeTitleDisplayMode::automatic;

    std::optional<NavigationBarAppearance> standardAppearance;
    std::optional<NavigationBarAppearance> scrollEdgeAppearance;
    std::optional<NavigationBarAppearance> compactAppearance;

    /// Called when a shown property or one of the items changes.
    std::function<void()> onChange;

private:
    void changed();
    void watch(const std::shared_ptr<BarButtonItem>& item);
    std::optional<std::string> title_;
    std::shared_ptr<View> titleView_;
    std::vector<std::shared_ptr<BarButtonItem>> left_;
    std::vector<std::shared_ptr<BarButtonItem>> right_;
    bool hidesBack_ = false;
    std::shared_ptr<BarButtonItem> backItem_;
    // An empty optional means no title was given, which stays distinct from a title that is an
    // empty string.
    std::optional<std::string> backTitle_;
    // Owned by the item, so a callback holding only a weak_ptr to it can detect that the item is
    // gone before touching it.
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);  // items' callbacks check it
};

}  // namespace platform::ui
