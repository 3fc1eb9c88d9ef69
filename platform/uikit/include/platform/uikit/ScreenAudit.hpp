#pragma once
// The audit of the visible screen, in the manner of the system's UI-test
// accessibility audit: what a person would notice at a glance on the screen
// the windows show now. Every visible view that is on the screen is looked at
// (hidden subtrees, views more transparent than 0.01 and views scrolled or
// clipped out of sight are not), and each finding names the view (its class,
// identifier, frame on the screen and text) and what is wrong:
//  - contrast: a text (label, button title, field or text view text) whose
//    contrast with what is drawn behind it is below 4.5:1, or 3:1 for large
//    text (18 points, or 14 points semibold and heavier); the backdrop is
//    composed from the background colours, layers, gradients and images
//    painted before the text, as a screenshot draws them, over black;
//    disabled texts are left out, as the guidelines leave them out;
//  - clipped: a text cut by its label's frame (cut lines or a shortened
//    line, not saved by the font shrinking), or whose text, image or control
//    runs outside the screen (where no scroll view around it brings it in:
//    past the side of a list that scrolls only up and down, it never comes
//    into sight) or outside its superview;
//  - small: a control or a selectable cell smaller than 44 x 44 points
//    (switches, sliders, segmented controls and page controls keep the
//    system's sizes, whose touch areas the system widens);
//  - covered: a control or selectable cell that a touch at its centre does
//    not reach, because another view is in front of it (one that hides it
//    whole too, unless that view is a panel over the control's whole place,
//    as a bar over a header is), or because the software keyboard is, and
//    no scroll view around the control can move it above the keys;
//  - unlabelled: a button, image view or cell with neither text, image nor
//    accessibility label;
//  - missing-image: an image whose name the bundle's assets lack, an
//    image without pixels (drawn as a placeholder box), or a view that draws
//    a picture of its own and draws nothing (an animation view whose
//    animation did not load, or whose frame is blank);
//  - raw-key: a text that is a key of the main bundle's strings table shown
//    instead of its value, or that looks like one ("label.save_recording");
//  - overlap: two sibling views whose contents (texts, images, controls)
//    overlap where neither covers the other whole (a background, an overlay
//    or a badge placed on a view is covered whole, and is meant to be), or
//    whose texts stand side by side on one line less than 3 points apart
//    (three buttons that read "LikeFollowRate").
//
//   for (const auto& finding : ui.audit()) std::cout << finding.description() << "\n";
#include <string>
#include <string_view>

#include "platform/uikit/Rect.hpp"

namespace platform::ui::test {

enum class AuditIssue { contrast, clipped, small, covered, unlabelled, missingImage, rawKey, overlap };

/// "contrast", "clipped", "small", "covered", "unlabelled", "missing-image",
/// "raw-key", "overlap".
std::string_view auditIssueName(AuditIssue issue);

struct AuditFinding {
    AuditIssue issue = AuditIssue::contrast;
    /// The view's class (as dumps name it), identifier and text (empty when
    /// it has none), and its frame on the screen.
    std::string viewClass;
    std::string identifier;
    std::string text;
    Rect frame;
    /// What is wrong, in numbers where there are some ("2.1:1 against
    /// rgba(0.11,0.11,0.12,1), below 4.5:1").
    std::string detail;

    /// One line: `contrast Label #time "0:00" (16,700,40,18): 1.2:1 ...`;
    /// a text longer than 60 characters is shortened, and line feeds shown
    /// as "\n".
    std::string description() const;
};

}  // namespace platform::ui::test
