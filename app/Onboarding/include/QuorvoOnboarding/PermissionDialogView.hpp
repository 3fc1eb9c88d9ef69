#pragma once
// A picture of the system's permission alert, drawn inside the single
// permission steps before the real alert shows: the texts and buttons that
// alert will have, for notifications or for contacts. Its content comes
// from the interface file "PermissionDialogView" (the dialog as owner). The
// allow button calls `onPressed`; the view itself asks the system for
// nothing. Colours follow the palette's style when the dialog is made:
// light when the style is light or not set, dark when dark. Main thread
// only.
//
//   auto dialog = std::make_shared<PermissionDialogView>(Rect{0, 0, 270, 140});
//   dialog->configure(/*forContacts=*/false);
//   dialog->onPressed = [weak] { ... ask the system ... };
#include <functional>
#include <memory>

#include "platform/uikit/Button.hpp"
#include "platform/uikit/Label.hpp"
#include "platform/uikit/View.hpp"

namespace quorvo::onboarding {

class PermissionDialogView : public platform::ui::View {
public:
    static constexpr const char* nibName = "PermissionDialogView";

    PermissionDialogView();
    explicit PermissionDialogView(platform::ui::Rect frame);

    std::weak_ptr<platform::ui::Button> buttonAllow;
    std::weak_ptr<platform::ui::Button> buttonDontAllow;
    std::weak_ptr<platform::ui::Label> detailsLabel;
    std::weak_ptr<platform::ui::Label> fullLabel;
    std::weak_ptr<platform::ui::Label> label;
    std::weak_ptr<platform::ui::View> separator;
    std::shared_ptr<platform::ui::View> view;
    std::function<void()> onPressed;

    /// Sets every text of one kind (a later call replaces an earlier one).
    virtual void configure(bool forContacts);
    /// The allow button's action.
    void pressedAllow();

    void didMoveToSuperview() override;
    void prepareForInterfaceBuilder() override { commonInit(); }

protected:
    virtual void commonInit();
    virtual std::shared_ptr<platform::ui::View> loadViewFromNib();

private:
    bool initialised_ = false;
};

/// Registers the dialog's interface file (once).
void registerPermissionDialogNib();

}  // namespace quorvo::onboarding
