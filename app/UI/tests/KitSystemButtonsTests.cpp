// The kit's system-button subclasses and the dynamic dialog view.
#include <memory>

#include "QuorvoUI/ConfirmationView.hpp"
#include "QuorvoUI/SocialButton.hpp"
#include "UITestFixture.hpp"
#include "platform/uikit/Nib.hpp"

namespace quorvo::ui::test {
namespace {

using namespace platform::ui;

class KitSystemButtonsTest : public UIKitTest {};

TEST_F(KitSystemButtonsTest, ActionButtonWithIconIsStyledOnlyWhenItWakesFromAFile) {
    // The constructor alone adds no icon and sets no style, so a button made in code stays bare.
    auto plain = std::make_shared<ActionButtonWithIcon>();
    EXPECT_EQ(plain->iconImageView->superview(), nullptr) << "made in code: no styling";
    Nib::registerNib("IconButtonFile", [](Responder*) {
        return std::vector<std::shared_ptr<View>>{std::make_shared<ActionButtonWithIcon>()};
    });
    // Loading the file wakes its views, and that step applies the styling. The cast holds because
    // the file registered above yields exactly this type.
    auto woken = std::static_pointer_cast<ActionButtonWithIcon>(Nib::load("IconButtonFile").front());
    EXPECT_EQ(woken->iconImageView->superview(), woken.get());
    EXPECT_EQ(woken->backgroundColor(), (Color{11.0 / 255, 179.0 / 255, 3.0 / 255, 1}));
    EXPECT_EQ(woken->layer().cornerRadius(), 12);
    EXPECT_EQ(woken->titleEdgeInsets().right, -30);
    Nib::unregister("IconButtonFile");
}

TEST_F(KitSystemButtonsTest, DynamicDialogHostsItsFileOrAnEmptyViewOnRed) {
    // Built before the file is registered, so it takes the fallback: an empty view is still hosted
    // and the background turns red.
    auto withoutFile = std::make_shared<DynamicDialog>(Rect{0, 0, 200, 100});
    ASSERT_TRUE(withoutFile->view);
    EXPECT_EQ(withoutFile->view->superview(), withoutFile.get());
    EXPECT_EQ(withoutFile->backgroundColor(), (Color{1, 0, 0, 1}));
    auto content = std::make_shared<Label>();
    // The file hands out the very label created above, so the test can compare identity and see
    // that the dialog hosts it as it is.
    Nib::registerNib("DynamicDialog", [content](Responder*) { return std::vector<std::shared_ptr<View>>{content}; });
    auto withFile = std::make_shared<DynamicDialog>(Rect{0, 0, 200, 100});
    EXPECT_EQ(withFile->view, content);
    // The hosted content is stretched to the dialog's full bounds.
    EXPECT_EQ(content->frame(), (Rect{0, 0, 200, 100}));
    Nib::unregister("DynamicDialog");
}

}  // namespace
}  // namespace quorvo::ui::test
