#pragma once
// The kit's search field: a rounded box with a search icon that turns into
// a spinner while a search runs (interface file "SearchBox", outlets
// `background`, `icon`, `syncIndicator`, `textfield`). Every edit reports
// the whole current text through `onTextChanged` at once (the empty string
// when cleared). Searching hides the icon, spins and disables the field.
// Asking the box to become (or resign) first responder passes the request
// on to its text field and answers with the field's answer; `intrinsicContentSize`
// asks for all the room there is.
//
//   auto box = std::make_shared<SearchBox>();
//   box->onTextChanged = [](const std::string& text) { search(text); };
//   navigationItem().setTitleView(box); box->becomeFirstResponder();
//
// Main thread only.
#include <functional>
#include <memory>
#include <string>

#include "QuorvoUI/SyncIndicatorView.hpp"
#include "platform/uikit/ImageView.hpp"
#include "platform/uikit/TextField.hpp"
#include "platform/uikit/View.hpp"

namespace quorvo::ui {

class SearchBox : public platform::ui::View {
public:
    SearchBox();
    explicit SearchBox(platform::ui::Rect frame);

    std::function<void(const std::string&)> onTextChanged;
    std::shared_ptr<platform::ui::View> background;
    std::shared_ptr<platform::ui::ImageView> icon;
    std::shared_ptr<SyncIndicatorView> syncIndicator;
    std::shared_ptr<platform::ui::TextField> textfield;
    std::shared_ptr<platform::ui::View> view;

    void setSearching(bool searching);
    /// The text field's change action.
    void textChanged();

    bool becomeFirstResponder() override;
    bool resignFirstResponder() override;
    platform::ui::Size intrinsicContentSize() const override;
    void prepareForInterfaceBuilder() override { setup(); }

private:
    void setup();
};

}  // namespace quorvo::ui
