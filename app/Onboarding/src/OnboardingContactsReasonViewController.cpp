/*
 * Shows a reading screen with two headed lists: three things contacts are not used for and one
 * that they are. loadView draws the views at fixed places, viewDidLoad fills in texts, colours and
 * pictures, and viewDidLayoutSubviews then moves each bullet beside the first line of its text.
 * The view tree owns the parts while the members hold only weak pointers, so each use locks its
 * pointer first and skips a view that is gone.
 */
#include "QuorvoOnboarding/OnboardingContactsReasonViewController.hpp"

#include <algorithm>
#include <utility>

#include "OnboardingScreenSupport.hpp"
#include "QuorvoLocalization/Localization.hpp"
#include "QuorvoManagers/AnalyticsManager.hpp"
#include "QuorvoUI/AttributedTextHelpers.hpp"

namespace quorvo::onboarding {

namespace pui = platform::ui;
using quorvo::ui::localized;

void OnboardingContactsReasonViewController::loadView() {
    auto root = std::make_shared<pui::View>(pui::Rect{0, 0, 375, 812});
    // Drawn for a 375-point screen: the texts and the divider follow the
    // screen's width, keeping their margins; the bullets keep their place on
    // the left.
    auto label = [&](pui::Rect frame, const char* id) {
        auto l = detail::place<pui::Label>(*root, frame, id);
        // Zero means no limit on lines, so a long translation wraps within the label's width
        // instead of being held to one line.
        l->setNumberOfLines(0);
        l->autoresizingMask = pui::AutoresizingMask::flexibleWidth;
        return l;
    };
    auto bullet = [&](double y) {
        // The scene draws every bullet with the same image.
        auto image = detail::place<pui::ImageView>(*root, {24, y + 4, 12, 12});
        image->setImage(detail::asset("iconBullet", {12, 12}));
        return image;
    };
    labelDoNotTitle = label({24, 110, 327, 48}, "OnboardingContactsReasonLabel");
    imageDoNotBullet1 = bullet(170);
    labelDoNotBullet1 = label({44, 170, 307, 40}, "OnboardingContactsReasonNot1");
    imageDoNotBullet2 = bullet(220);
    labelDoNotBullet2 = label({44, 220, 307, 40}, "OnboardingContactsReasonNot2");
    imageDoNotBullet3 = bullet(270);
    labelDoNotBullet3 = label({44, 270, 307, 40}, "OnboardingContactsReasonNot3");
    viewDivider = detail::place<pui::View>(*root, {24, 330, 327, 1}, "OnboardingContactsReasonDivider");
    // The member is only a weak pointer; it can be locked here because the root already keeps the
    // divider alive.
    if (auto divider = viewDivider.lock()) divider->autoresizingMask = pui::AutoresizingMask::flexibleWidth;
    labelDoTitle = label({24, 350, 327, 30}, "OnboardingContactsReasonDoTitle");
    imageDoBullet1 = bullet(392);
    labelDoBullet1 = label({44, 392, 307, 40}, "OnboardingContactsReasonDo1");
    setView(root);
}

void OnboardingContactsReasonViewController::viewDidLoad() {
    ViewController::viewDidLoad();
    const auto& palette = detail::palette();
    view()->setBackgroundColor(palette.backgroundColor);
    detail::styleNavigationBar(*this);
    setTitle(localized("label.contacts"));
    if (auto title = labelDoNotTitle.lock()) title->setAttributedText(quorvo::ui::localizedMarkdown("text.do_not_use_contacts_for"));
    // Pairs each label's member with its text key, so one loop can fill them all. The first
    // heading is set apart above because its text is Markdown and needs an attributed string.
    const std::pair<const std::weak_ptr<pui::Label>*, const char*> texts[] = {
        {&labelDoNotBullet1, "text.contact_not_reason_1"}, {&labelDoNotBullet2, "text.contact_not_reason_2"},
        {&labelDoNotBullet3, "text.contact_not_reason_3"}, {&labelDoTitle, "text.contact_used_for"},
        {&labelDoBullet1, "text.contact_reason_1"}};
    for (const auto& [weak, key] : texts) {
        if (auto l = weak->lock()) l->setText(localized(key));
    }
    for (const auto* weak : {&labelDoNotTitle, &labelDoNotBullet1, &labelDoNotBullet2, &labelDoNotBullet3, &labelDoTitle,
                             &labelDoBullet1}) {
        if (auto l = weak->lock()) l->setTextColor(palette.textColor);
    }
    if (auto divider = viewDivider.lock()) divider->setBackgroundColor(palette.textColor.withAlphaComponent(0.3));
    std::optional<pui::Image> bulletImage;
    // The picture is read once, before the loop, so each bullet starts from the same untinted
    // image whatever the tinting does to the view it came from. If the first bullet is gone, the
    // value stays empty.
    if (auto first = imageDoNotBullet1.lock()) bulletImage = first->image();
    for (const auto* weak : {&imageDoBullet1, &imageDoNotBullet1, &imageDoNotBullet2, &imageDoNotBullet3}) {
        if (auto image = weak->lock()) {
            image->setImage(bulletImage);
            detail::tintTemplate(*image, palette.textColor.withAlphaComponent(0.42));
        }
    }
    managers::AnalyticsManager::shared()->trackEvent(managers::AnalyticsEvent::contactsReason);
}

void OnboardingContactsReasonViewController::viewDidLayoutSubviews() {
    ViewController::viewDidLayoutSubviews();
    // Each bullet stands on the middle of its text's first line: a label
    // centres its text in its frame, so a reason of one line sits lower than
    // the top of the frame the bullet was drawn for.
    const std::pair<const std::weak_ptr<pui::ImageView>*, const std::weak_ptr<pui::Label>*> bullets[] = {
        {&imageDoNotBullet1, &labelDoNotBullet1}, {&imageDoNotBullet2, &labelDoNotBullet2},
        {&imageDoNotBullet3, &labelDoNotBullet3}, {&imageDoBullet1, &labelDoBullet1}};
    for (const auto& [weakImage, weakLabel] : bullets) {
        auto image = weakImage->lock();
        auto label = weakLabel->lock();
        if (!image || !label) continue;
        const pui::Rect frame = label->frame();
        // The measured height is capped at the frame's height. Without the cap a text too long for
        // its frame would give a negative offset below and pull the bullet above the frame's top
        // line.
        const double text = std::min(frame.height(), label->sizeThatFits({frame.width(), 10000}).height);
        // For a 40-point label at y 170 with 20-point lines, one line of text gives 170 + 10 + 10
        // = 190, which puts a 12-point bullet at 184. Two lines fill the frame and give 180, so
        // the bullet lands on 174, the place it was drawn at.
        const double firstLine = frame.minY() + (frame.height() - text) / 2 + label->font().lineHeight() / 2;
        pui::Rect placed = image->frame();
        placed.origin.y = firstLine - placed.height() / 2;
        // The target depends on the label and the bullet's height, not on the bullet's present
        // place, so a repeated pass arrives at the same frame and writes nothing.
        if (placed != image->frame()) image->setFrame(placed);
    }
}

pui::StatusBarStyle OnboardingContactsReasonViewController::preferredStatusBarStyle() const {
    return detail::palette().altStatusBarStyle;
}

}  // namespace quorvo::onboarding
