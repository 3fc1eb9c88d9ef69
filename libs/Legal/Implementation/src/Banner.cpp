/*
 * Shows the tracking-consent banner and turns its taps into saved answers. The controller loads
 * either the host's own view or the standard one and gives it three handlers that hold the
 * controller weakly. A tap records an analytics event, then starts a save of accept-all or
 * deny-all, or presents the settings screen. The standard view needs its style set before
 * `style()` runs, and its layout depends on the styled text and image. No handler dismisses the
 * banner itself.
 */
#include "ZNTLegalImplementation/Banner.hpp"

#include <algorithm>
#include <any>
#include <exception>
#include <string>

#include "Brasko/TargetActionable.hpp"
#include "FrittelElements/FatalMessages.hpp"
#include "Nimbl/Severity.hpp"
#include "ZNTLegal/Localizable.hpp"
#include "ZNTLegalImplementation/PrivacyAnalytics.hpp"
#include "platform/concurrency/MainActor.hpp"
#include "platform/core/Console.hpp"
#include "platform/core/Fatal.hpp"

namespace zntlegal {

namespace ui = platform::ui;

// --- StandardBannerUIView -----------------------------------------------------------------

StandardBannerUIView::StandardBannerUIView(Handler acceptAllTap, Handler customizeTap, Handler closeTap,
                                           std::optional<platform::URL> url)
    : ui::View(ui::Rect{}),
      handleAcceptAllTap(std::move(acceptAllTap)),
      handleCustomizeTap(std::move(customizeTap)),
      handleCloseTap(std::move(closeTap)),
      privacyPolicyURL(std::move(url)),
      header(std::make_shared<ui::ImageView>()),
      close(std::make_shared<frittel::ImageButton>()),
      title(std::make_shared<ui::Label>()),
      content(std::make_shared<ui::TextView>()),
      acceptAll(std::make_shared<ui::Button>()),
      customize(std::make_shared<ui::Button>()) {
    setup();
}

// A view made from a frame alone would have no handlers or subviews, so this constructor stops the
// program.
StandardBannerUIView::StandardBannerUIView(ui::Rect) { platform::fatalError(); }

void StandardBannerUIView::setup() {
    // The header goes in first because later subviews are drawn above earlier ones, and the close
    // button's frame lies over the header image.
    addSubview(header);
    addSubview(close);
    addSubview(title);
    addSubview(content);
    addSubview(acceptAll);
    addSubview(customize);
    close->setAccessibilityIdentifier(std::string(kBannerCloseIdentifier));
    acceptAll->setAccessibilityIdentifier(std::string(kBannerAcceptAllIdentifier));
    customize->setAccessibilityIdentifier(std::string(kBannerCustomizeIdentifier));
    // The controls belong to the view: `this` is alive whenever they fire.
    brasko::setAction<frittel::ImageButton>(*close, ui::ControlEvent::touchUpInside, [this](frittel::ImageButton&) {
        // Handlers may be empty; calling an empty `std::function` would throw, hence the test here
        // and in the two actions below.
        if (handleCloseTap) handleCloseTap();
    });
    brasko::setAction<ui::Button>(*acceptAll, ui::ControlEvent::touchUpInside, [this](ui::Button&) {
        if (handleAcceptAllTap) handleAcceptAllTap();
    });
    brasko::setAction<ui::Button>(*customize, ui::ControlEvent::touchUpInside, [this](ui::Button&) {
        if (handleCustomizeTap) handleCustomizeTap();
    });
}

void StandardBannerUIView::style() {
    // The style is not a constructor argument, so the caller has to assign `trackingConsentStyle`
    // first, as `loadView` does.
    if (!trackingConsentStyle) platform::fatalError("StandardBannerUIView: styled before its style was set");
    const auto& style = *trackingConsentStyle;
    style.bannerView().style(*this);
    style.bannerTitle().style(*title, Localizable::PrivacyBanner::title());
    style.bannerClose().style(*close, true);
    style.bannerHeader().style(*header);
    UITextViewStyle::Values values;
    // The "pp" key is present in both cases, but the contained type differs: a plain URL when
    // there is an address, an empty optional URL when there is none. Code that casts the value has
    // to handle both.
    values["pp"] = privacyPolicyURL ? std::any(*privacyPolicyURL) : std::any(std::optional<platform::URL>());
    style.bannerContent().style(*content, Localizable::PrivacyBanner::descriptionWithProfiling(), values);
    style.bannerAcceptAll().style(*acceptAll, Localizable::PrivacyBanner::acceptAndContinue());
    style.bannerCustomize().style(*customize, Localizable::PrivacyBanner::customize());
    // New text changes the title's fitted height and a new image changes the header's, so the
    // frames must be computed again.
    setNeedsLayout();
}

void StandardBannerUIView::layoutSubviews() {
    ui::View::layoutSubviews();
    const double width = bounds().width();
    const double height = bounds().height();
    const ui::EdgeInsets safe = safeAreaInsets();

    // With no image, or one of zero width, the header keeps its current height, which also avoids
    // dividing by zero. Otherwise the image's proportions decide: a 1000 by 500 image in a
    // 390-wide view gives 390 * 500 / 1000 = 195.
    double headerHeight = header->frame().height();
    if (const auto& image = header->image(); image && image->size().width > 0)
        headerHeight = width * image->size().height / image->size().width;
    header->setFrame({0, 0, width, headerHeight});
    close->setFrame({14, safe.top + 14, 36, 36});
    // The close button keeps the look `style()` gave it: styling it again on
    // every pass would invalidate the layout it is part of, pass after pass.
    const double textWidth = std::max(0.0, width - 60);
    // The 60 taken from the width is a 30-point margin on each side. The huge height passed to
    // `sizeThatFits` leaves the title free to wrap onto as many lines as it needs.
    title->setFrame({30, header->frame().maxY() + 25, textWidth, title->sizeThatFits({textWidth, 1e7}).height});

    const double customizeWidth = std::min(textWidth, 490.0);
    // From here the buttons are placed upwards from the bottom edge. In a view 844 high with a
    // bottom inset of 34, customize starts at 844 - 34 - 10 - 23 = 777 and accept-all at 777 - 10
    // - 48 = 719.
    customize->setFrame({30 + (textWidth - customizeWidth) / 2, height - safe.bottom - 10 - 23, customizeWidth, 23});
    const double acceptLeft = customize->frame().minX();
    const double acceptSpan = std::max(0.0, width - 30 - acceptLeft);
    const double acceptWidth = std::min(acceptSpan, 490.0);
    acceptAll->setFrame({acceptLeft + (acceptSpan - acceptWidth) / 2, customize->frame().minY() - 10 - 48, acceptWidth, 48});
    const double contentTop = title->frame().maxY() + 16;
    // The text takes what is left between title and accept-all, with 16 points of space at each
    // end. On a short screen that can be negative, so it is clamped to zero.
    content->setFrame({30, contentTop, textWidth, std::max(0.0, acceptAll->frame().minY() - 16 - contentTop)});
    header->layer().setCornerRadius(header->frame().height() / 9);
}

// --- BannerUIViewController -------------------------------------------------------------

namespace {
// A custom banner wins over the standard one; the builder's style is read only when there is no
// custom view.
BannerUIViewController::Configuration configurationOf(const UIBuilder& builder) {
    if (const auto* custom = builder.customBanner())
        return {BannerUIViewController::Configuration::CustomView{*custom}};
    return {BannerUIViewController::Configuration::Standard{builder.style()}};
}

// Both arguments are taken by value so that the coroutine owns them across its suspensions, after
// the lambda that started it is gone.
platform::Task<void> saveOnMain(SaveTrackingPreferences save, TrackingPreferences preferences) {
    co_await platform::MainActor::hop();
    co_await save(std::move(preferences));
}
}  // namespace

BannerUIViewController::BannerUIViewController(SaveTrackingPreferences save, SettingsUI settings,
                                               std::shared_ptr<nimbl::NimblManager> analytics,
                                               std::optional<platform::URL> url, const UIBuilder& builder)
    : saveTrackingPreferences(std::move(save)),
      settingsUI(std::move(settings)),
      nimbl(std::move(analytics)),
      configuration(configurationOf(builder)),
      privacyPolicyURL(std::move(url)) {}

std::shared_ptr<BannerUIViewController> BannerUIViewController::fromCoder() {
    platform::fatalError(frittel::kInitCoderMessage);
}

void BannerUIViewController::loadView() {
    // The event is sent at each view load and before the view is built, so it does not depend on
    // whether a custom view can be made.
    trackPrivacyBannerDisplayed(*nimbl);
    std::weak_ptr<ui::Responder> weak = weak_from_this();
    auto handler = [weak](void (BannerUIViewController::*method)()) {
        // The view keeps these handlers and the controller keeps the view, so a strong capture
        // would form a cycle. A tap arriving after the controller is gone does nothing.
        return [weak, method] {
            if (auto self = std::dynamic_pointer_cast<BannerUIViewController>(weak.lock())) ((*self).*method)();
        };
    };
    auto acceptAllTap = handler(&BannerUIViewController::handleAcceptAllTap);
    auto customizeTap = handler(&BannerUIViewController::handleCustomizeTap);
    auto closeTap = handler(&BannerUIViewController::handleCloseTap);

    if (const auto* custom = std::get_if<Configuration::CustomView>(&configuration.value)) {
        std::shared_ptr<ui::View> view;
        // This text is reported when `make` returns null without throwing; the catch blocks below
        // replace it with the exception's own message.
        std::string failure = "the banner view type made no view";
        try {
            view = custom->viewType.make(acceptAllTap, customizeTap, closeTap, privacyPolicyURL);
        } catch (const platform::FatalError&) {
            // A fatal stop has to pass through; this clause must stay first, or a later one would
            // turn it into an empty banner.
            throw;
        } catch (const std::exception& error) {
            failure = error.what();
        } catch (...) {
            failure = "unknown error";
        }
        if (!view) {
            // The host's banner could not be made: report it and show an
            // empty banner its presenter can remove, rather than stop.
            platform::console::log(platform::console::Level::error,
                                   "The banner view type could not be made: " + failure, "ZNTLegal");
            nimbl->trackLog("privacy_banner_view_unavailable", nimbl::Severity::error, {{"error", failure}});
            view = std::make_shared<ui::View>(ui::Rect{});
        }
        setView(std::move(view));
        return;
    }
    auto banner = std::make_shared<StandardBannerUIView>(acceptAllTap, customizeTap, closeTap, privacyPolicyURL);
    // `configurationOf` yields one of two alternatives and the custom one has returned above, so
    // `std::get` finds the standard one. The style must be assigned before `style()` is called
    // below.
    banner->trackingConsentStyle = std::get<Configuration::Standard>(configuration.value).style;
    setView(banner);
    banner->style();
}

void BannerUIViewController::save(TrackingPreferences preferences) {
    // The task captures copies of the save operation and the answer, not `this`, so the controller
    // may be released while the save is running. The tap handler returns without waiting for the
    // result.
    static_cast<void>(platform::startTask([save = saveTrackingPreferences, preferences] {
        return saveOnMain(save, preferences);
    }));
}

void BannerUIViewController::handleAcceptAllTap() {
    trackPrivacyBannerAcceptAll(*nimbl);
    save(TrackingPreferences::acceptAll());
}

void BannerUIViewController::handleCloseTap() {
    trackPrivacyBannerClosed(*nimbl);
    // Closing the banner counts as a refusal: it saves deny-all rather than leaving the trackers
    // undefined.
    save(TrackingPreferences::denyAll());
}

void BannerUIViewController::handleCustomizeTap() {
    trackPrivacyBannerCustomize(*nimbl);
    // Nothing is saved here, since the settings screen does its own saving. The closure dismisses
    // the controller it is handed and captures nothing, so it keeps no reference to the banner.
    auto settings = settingsUI([](std::shared_ptr<ui::ViewController> controller) { controller->dismiss(true); });
    present(std::move(settings), true);
}

}  // namespace zntlegal
