/*
 * Lays out and styles the acceptance screen: background, gradient, title, agreement text with
 * links, accept and close buttons, and a loading indicator. The constructor adds and styles the
 * subviews, and installActions connects the buttons afterwards. Two arrangements exist, chosen by
 * shouldShowAgreementLabelOnTop: agreement above the button without a title, or title, button and
 * agreement from top to bottom. A new requestStatus takes effect when updateForRequestStatus is
 * called, which swaps the agreement and button for the spinner by alpha alone, leaving the frames
 * to layoutSubviews.
 */
#include "ZNTLegalImplementation/LegalAcceptanceView.hpp"

#include <algorithm>

#include "Brasko/TargetActionable.hpp"
#include "ZNTLegal/Localizable.hpp"
#include "ZNTLegal/StyledText.hpp"
#include "ZNTLegal/TrackingConsentStyle.hpp"
#include "platform/uikit/Control.hpp"
#include "platform/uikit/ParagraphStyle.hpp"

namespace zntlegal {

namespace ui = platform::ui;

namespace {

// Heights below this get the smaller agreement font and, with the agreement on top, a narrower gap
// above the button. Exactly 750 counts as large.
constexpr double smallScreenHeight = 750;

/// The view behind a closure installed on one of its subviews, held weakly.
std::weak_ptr<LegalAcceptanceView> weakOf(LegalAcceptanceView& view) {
    return std::static_pointer_cast<LegalAcceptanceView>(view.shared_from_this());
}

// The height limit is far beyond any real screen, so only the width constrains the text and the
// result is its full wrapped height.
ui::Size fitting(const ui::View& view, double width) { return view.sizeThatFits({width, 1e6}); }

}  // namespace

LegalAcceptanceView::LegalAcceptanceView(std::function<void()> handleAcceptTap, std::function<void()> handleCloseTap,
                                         platform::URL privacyPolicyURL, platform::URL termsOfServiceURL,
                                         LegalAcceptanceClient::Kind acceptanceKind, std::string acceptanceText,
                                         std::string acceptButtonText, LegalRequestStatus requestStatus,
                                         LegalAcceptanceStyle legalStyle, bool shouldShowAgreementLabelOnTop)
    : View(ui::Rect{}),
      handleCloseTap(std::move(handleCloseTap)),
      handleAcceptTap(std::move(handleAcceptTap)),
      privacyPolicyURL(std::move(privacyPolicyURL)),
      termsOfServiceURL(std::move(termsOfServiceURL)),
      acceptanceKind(std::move(acceptanceKind)),
      legalStyle(std::move(legalStyle)),
      acceptanceText(std::move(acceptanceText)),
      acceptButtonText(std::move(acceptButtonText)),
      shouldShowAgreementLabelOnTop(shouldShowAgreementLabelOnTop),
      requestStatus(std::move(requestStatus)),
      backgroundImageView(std::make_shared<ui::ImageView>()),
      closeButton(std::make_shared<ui::Button>()),
      gradientView(std::make_shared<frittel::GradientView>()),
      title(std::make_shared<ui::Label>()),
      acceptButton(std::make_shared<ui::Button>()),
      agreementLabel(std::make_shared<ui::TextView>()),
      loadingLabel(std::make_shared<ui::Label>()),
      loadingSpinner(std::make_shared<ui::ActivityIndicatorView>(ui::ActivityIndicatorViewStyle::whiteLarge)) {
    // Button actions are not installed here: installActions needs shared_from_this, which does not
    // work until a shared_ptr owns the view.
    setup();
    style();
}

// Both conditions matter: the kind has to allow postponing, and no request may be in progress, so
// the user cannot close the screen during a send.
bool LegalAcceptanceView::closeButtonVisible() const {
    return std::holds_alternative<LegalAcceptanceClient::Kind::TermsOfServiceUpdate>(acceptanceKind.value) &&
           requestStatus.isOpen();
}

void LegalAcceptanceView::setup() {
    // Subviews added later are drawn above earlier ones, so the background has to stay first and
    // the gradient has to come before the title, button and agreement.
    for (const std::shared_ptr<ui::View>& subview :
         std::initializer_list<std::shared_ptr<ui::View>>{backgroundImageView, closeButton, gradientView, title,
                                                          acceptButton, agreementLabel, loadingLabel, loadingSpinner}) {
        addSubview(subview);
    }
    backgroundImageView->setAccessibilityIdentifier("legal.background");
    closeButton->setAccessibilityIdentifier("legal.close");
    gradientView->setAccessibilityIdentifier("legal.gradient");
    title->setAccessibilityIdentifier("legal.title");
    acceptButton->setAccessibilityIdentifier("legal.accept");
    agreementLabel->setAccessibilityIdentifier("legal.agreement");
    loadingLabel->setAccessibilityIdentifier("legal.loading");
    loadingSpinner->setAccessibilityIdentifier("legal.spinner");

    // The loading parts start hidden whatever status was passed in; updateForRequestStatus shows
    // them later.
    loadingSpinner->setAlpha(0);
    loadingLabel->setAlpha(0);
    closeButton->setAlpha(closeButtonVisible() ? 1 : 0);
    // With the agreement on top the title stays invisible, and layoutSubviews gives it no frame in
    // that arrangement.
    title->setAlpha(shouldShowAgreementLabelOnTop ? 0 : 1);
    backgroundImageView->setAlpha(legalStyle.hasBackgroundImage() ? 1 : 0);
    gradientView->setAlpha(legalStyle.hasGradientColor() ? 1 : 0);
}

void LegalAcceptanceView::style() {
    const auto& palette = legalStyle.palette;
    const auto& fonts = legalStyle.fonts;
    setBackgroundColor(palette.background);

    title->setNumberOfLines(3);
    title->setAttributedText(ui::AttributedString(
        Localizable::LegalScreen::title(),
        ui::TextAttributes{.font = fonts.b32,
                           .foregroundColor = palette.agreementTitle,
                           .paragraphStyle = ui::ParagraphStyle{.alignment = ui::TextAlignment::center}}));

    acceptButton->setBackgroundColor(palette.acceptButtonBackground);
    acceptButton->layer().setCornerRadius(16);
    acceptButton->titleLabel().adjustsFontSizeToFitWidth = true;
    const ui::ParagraphStyle centred{.alignment = ui::TextAlignment::center};
    acceptButton->setAttributedTitle(
        ui::AttributedString(acceptButtonText, ui::TextAttributes{.font = fonts.sb15,
                                                                  .foregroundColor = palette.acceptButtonTitle,
                                                                  .paragraphStyle = centred}),
        ui::ControlStates::normal);
    // The pressed state repeats the title with 80 percent opacity. Both states carry their own
    // attributed string, so a change of font or text has to be made in both.
    acceptButton->setAttributedTitle(
        ui::AttributedString(acceptButtonText,
                             ui::TextAttributes{.font = fonts.sb15,
                                                .foregroundColor = palette.acceptButtonTitle.withAlphaComponent(0.8),
                                                .paragraphStyle = centred}),
        ui::ControlStates::highlighted);

    loadingLabel->setNumberOfLines(2);
    loadingLabel->adjustsFontSizeToFitWidth = true;
    loadingLabel->setAttributedText(ui::AttributedString(
        Localizable::LegalScreen::loadingLabel(),
        ui::TextAttributes{.font = shouldShowAgreementLabelOnTop ? fonts.r16 : fonts.r13,
                           .foregroundColor = palette.loadingText,
                           .paragraphStyle = ui::ParagraphStyle{.alignment = ui::TextAlignment::center,
                                                                .lineBreakMode = ui::LineBreakMode::byWordWrapping}}));

    closeButton->setImage(ColoredImage::close().image(palette.closeButtonBackground), ui::ControlStates::normal);

    if (palette.gradientColor) {
        const ui::Color c = *palette.gradientColor;
        gradientView->layer().setCornerRadius(8);
        // The corner radius alone does not cut off the layer's contents; masking makes the
        // gradient follow the rounded corners.
        gradientView->layer().masksToBounds = true;
        gradientView->setGradient(frittel::Gradient({c.withAlphaComponent(0), c.withAlphaComponent(0.7), c.withAlphaComponent(1)},
                                                    ui::Point{0.5, 0}, ui::Point{0.5, 1}, std::vector<double>{0, 0.73},
                                                    frittel::GradientAppearance::GradientType::linear));
    }
    if (legalStyle.images.backgroundImage) {
        backgroundImageView->setImage(*legalStyle.images.backgroundImage);
        backgroundImageView->contentMode = ui::ContentMode::scaleAspectFill;
        // Aspect fill can scale the image past the view's edges, so the overflow is clipped.
        backgroundImageView->setClipsToBounds(true);
    }

    agreementLabel->isEditable = false;
    // layoutSubviews gives the label the full height of its text, so it has no need to scroll.
    agreementLabel->setScrollEnabled(false);
    agreementLabel->setBackgroundColor(ui::Color::clear());
    agreementLabel->linkTextAttributes = ui::TextAttributes{.foregroundColor = palette.linksText};

}

// Connects the buttons to the handlers. Call it once a shared_ptr owns the view, since weakOf
// throws before that. The buttons belong to the view, so their closures hold it weakly to avoid a
// cycle, and an empty handler is skipped.
void LegalAcceptanceView::installActions() {
    auto weak = weakOf(*this);
    brasko::setAction<ui::Button>(*acceptButton, ui::ControlEvent::touchUpInside, [weak](ui::Button&) {
        if (auto view = weak.lock(); view && view->handleAcceptTap) view->handleAcceptTap();
    });
    brasko::setAction<ui::Button>(*closeButton, ui::ControlEvent::touchUpInside, [weak](ui::Button&) {
        if (auto view = weak.lock(); view && view->handleCloseTap) view->handleCloseTap();
    });
}

void LegalAcceptanceView::updateForRequestStatus() {
    const bool open = requestStatus.isOpen();
    agreementLabel->setAlpha(open ? 1 : 0);
    acceptButton->setAlpha(open ? 1 : 0);
    loadingSpinner->setAlpha(open ? 0 : 1);
    // Null for any status other than ongoing, so the loading label appears only during a request
    // whose long-request timer has expired, while the spinner shows whenever the status is not
    // open.
    const auto* ongoing = std::get_if<LegalRequestStatus::Ongoing>(&requestStatus.value);
    loadingLabel->setAlpha(ongoing && ongoing->longRequestTimerExpired ? 1 : 0);
    closeButton->setAlpha(closeButtonVisible() ? 1 : 0);
}

// Builds the agreement text for a given view height. The larger font needs both the agreement on
// top and a height of at least 750: 812 gives r16, 667 gives r13, and the other arrangement uses
// r13 at any height.
ui::AttributedString LegalAcceptanceView::styledAcceptanceText(double height) const {
    const auto& palette = legalStyle.palette;
    const bool small = height < smallScreenHeight;
    const ui::Font font = shouldShowAgreementLabelOnTop && !small ? legalStyle.fonts.r16 : legalStyle.fonts.r13;
    const ui::TextAttributes base{
        .font = font,
        .foregroundColor = palette.agreementText,
        .paragraphStyle = ui::ParagraphStyle{.lineSpacing = 3, .alignment = ui::TextAlignment::center}};
    auto link = [&](const platform::URL& url) {
        return ui::TextAttributes{.underlineStyle = ui::UnderlineStyle::single,
                                  .underlineColor = palette.linksText,
                                  .link = url.absoluteString()};
    };
    std::map<std::string, ui::TextAttributes, std::less<>> elements;
    // Link styles are supplied only for well-formed markup. Otherwise the map stays empty and no
    // part of the text is given a link.
    if (isWellFormedMarkup(acceptanceText)) {
        elements = {{"tos", link(termsOfServiceURL)}, {"pp", link(privacyPolicyURL)}};
    }
    return styledMarkup(acceptanceText, base, elements);
}

// Computes the frames by hand, from the bottom edge upwards, after measuring the texts. The
// agreement text has to be set before it is measured, or its height would belong to the old text.
void LegalAcceptanceView::layoutSubviews() {
    View::layoutSubviews();
    const ui::Rect b = bounds();
    const double W = b.width();
    const double H = b.height();
    const double B = safeAreaInsets().bottom;
    const double R = readableContentGuide().layoutFrame().minX();
    // Leaves 24 points on each side until the column reaches 342. A width of 375 gives w = 327 and
    // left = 24; a width of 768 gives w = 342 and left = 213.
    const double w = std::min(W - 48, 342.0);
    const double left = (W - w) / 2;

    // Rebuilt on every pass (its font depends on the height); set only when
    // it changed, since a new text asks this view for another pass.
    auto text = styledAcceptanceText(H);
    if (agreementLabel->attributedText() != text) agreementLabel->setAttributedText(std::move(text));

    backgroundImageView->setFrame(b);
    // A square as wide as the view, resting on the bottom edge: at 375 by 812 its top is at 437.
    gradientView->setFrame({(W - W) / 2, H - W, W, W});
    closeButton->setFrame({W - 20 - 40, 35, 40, 40});

    const double agreementHeight = fitting(*agreementLabel, w).height;
    if (shouldShowAgreementLabelOnTop) {
        // With H = 812, B = 34 and an agreement 100 high, the button's top is 812 - 66 - 56 = 690.
        // The gap is 60, so the agreement starts at 690 - 60 - 100 = 530.
        const double acceptTop = H - (B + 32) - 56;
        acceptButton->setFrame({left, acceptTop, w, 56});
        const double gap = H < smallScreenHeight ? 20 : 60;
        agreementLabel->setFrame({left, acceptTop - gap - agreementHeight, w, agreementHeight});
    } else {
        // Here the agreement sits lowest. With the same numbers it starts at 812 - 50 - 100 = 662,
        // the button at 662 - 32 - 56 = 574, and a title 40 high at 574 - 32 - 40 = 502.
        const double agreementTop = H - (B + 16) - agreementHeight;
        agreementLabel->setFrame({left, agreementTop, w, agreementHeight});
        const double acceptTop = agreementTop - 32 - 56;
        acceptButton->setFrame({left, acceptTop, w, 56});
        const double titleHeight = fitting(*title, w).height;
        title->setFrame({left, acceptTop - 32 - titleHeight, w, titleHeight});
    }

    const double inset = std::max(R, 16.0) - 4;
    // The lower bound keeps the width from going negative when the view has no size yet. With W =
    // 375 and R = 16 the inset is 12 and the width 351.
    const double loadingWidth = std::max(0.0, W - 2 * inset);
    const double loadingHeight = fitting(*loadingLabel, loadingWidth).height;
    // Stays at least 48 above the bottom edge, or above the safe area if that is larger. With H =
    // 812, B = 34 and a label 20 high the top is 744.
    const double loadingTop = H - std::max(B, 48.0) - loadingHeight;
    loadingLabel->setFrame({inset, loadingTop, loadingWidth, loadingHeight});
    const ui::Size spinner = loadingSpinner->intrinsicContentSize();
    // Placed from the label's top even while the label is invisible, so the spinner does not move
    // when the label fades in.
    loadingSpinner->setFrame({(W - spinner.width) / 2, loadingTop - 9 - spinner.height, spinner.width, spinner.height});
}

}  // namespace zntlegal
