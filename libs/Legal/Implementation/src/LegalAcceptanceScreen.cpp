/*
 * Drives the screen that asks a user to accept legal documents, from building its view to sending
 * the answer. loadView hands the view weak callbacks into accept and close. accept moves the
 * status to ongoing, sends in a task, and the outcome comes back on the main actor as either a
 * dismissal or an alert offering a retry. The status is kept in requestStatus_ and copied to the
 * view by setRequestStatus, so both the tap guard and the display follow from it. The screen has
 * to be owned by a shared_ptr before these methods run.
 */
#include "ZNTLegalImplementation/LegalAcceptanceScreen.hpp"

#include "Tinglet/ErrorInfo.hpp"
#include "ZNTLegal/Localizable.hpp"
#include "platform/concurrency/DispatchQueue.hpp"
#include "platform/concurrency/MainActor.hpp"
#include "platform/foundation/DateFormatter.hpp"
#include "platform/uikit/AlertController.hpp"
#include "platform/uikit/AnimationOptions.hpp"

namespace zntlegal {

namespace ui = platform::ui;
using LegalAcceptanceClient::Kind;

namespace {

constexpr double longRequestDelay = 2.0;

bool isFirstAcceptance(const Kind& kind) { return std::holds_alternative<Kind::FirstAcceptance>(kind.value); }

/// Runs `body` on the main actor in a new task while the screen exists.
void onMainWhileAlive(std::weak_ptr<LegalAcceptanceVC> weak, std::function<void(LegalAcceptanceVC&)> body) {
    static_cast<void>(platform::MainActor::startTask([weak, body = std::move(body)]() -> platform::Task<void> {
        // The lock keeps the screen alive while body runs; if the screen is already gone, body is
        // skipped without any error.
        if (auto screen = weak.lock()) body(*screen);
        co_return;
    }));
}

// Sends the acceptance and then reports the outcome. The strong pointer keeps the screen, and the
// closure being called on it, alive until the send ends. An exception is kept in error instead of
// leaving the task, whose result accept discards.
platform::Task<void> sendOnMain(std::shared_ptr<LegalAcceptanceVC> screen) {
    co_await platform::MainActor::hop();
    std::exception_ptr error;
    try {
        auto sending = screen->sendLegalAcceptance(screen->legalAcceptance.acceptanceKind);
        co_await sending;
    } catch (...) {
        error = std::current_exception();
    }
    const std::weak_ptr<LegalAcceptanceVC> weak = screen;
    // Gives up this coroutine's own reference before the outcome is queued, so the queued body
    // holds the screen weakly and does nothing once it is gone.
    screen.reset();
    onMainWhileAlive(weak, [error, weak](LegalAcceptanceVC& vc) {
        if (!error) {
            vc.setRequestStatus(LegalRequestStatus::success());
            vc.trackLegalEvent(LegalAcceptanceClient::Event::accepted(vc.legalAcceptance.acceptanceKind));
            // onDismissal runs from the completion of the dismissal, not before it, and only if
            // the screen still exists by then.
            vc.dismiss(true, [weak] {
                if (auto alive = weak.lock()) alive->onDismissal();
            });
            return;
        }
        // Replaces the ongoing status before the alert appears, because Retry calls accept, whose
        // guard tests this status.
        vc.setRequestStatus(LegalRequestStatus::failure());
        // A platform error is logged with its debug description; any other exception falls back to
        // the general description.
        const auto* platformError = tinglet::errorAs<platform::Error>(error);
        vc.trackLegalEvent(LegalAcceptanceClient::Event::error(
            platformError ? platformError->debugDescription() : tinglet::errorDescription(error)));
        auto alert = ui::AlertController::make(Localizable::LegalScreen::Alert::title(),
                                               Localizable::LegalScreen::Alert::message(), ui::AlertControllerStyle::alert);
        alert->addAction(ui::AlertAction::make(Localizable::LegalScreen::Alert::retry(), ui::AlertActionStyle::defaultStyle,
                                               [weak](ui::AlertAction&) {
                                                   if (auto alive = weak.lock()) alive->accept();
                                               }));
        alert->addAction(ui::AlertAction::make(Localizable::LegalScreen::Alert::cancel(), ui::AlertActionStyle::cancel));
        vc.present(alert, true);
    });
}

}  // namespace

LegalAcceptanceVC::LegalAcceptanceVC(LegalAcceptanceClient::LegalAcceptance legalAcceptance, Send sendLegalAcceptance,
                                     std::function<void()> skipTermsOfServiceAcceptance, LegalAcceptanceStyle style,
                                     std::shared_ptr<nimbl::NimblManager> nimbl, tinglet::Tinglet tinglet,
                                     std::function<void()> onDismissal)
    : legalAcceptance(std::move(legalAcceptance)),
      sendLegalAcceptance(std::move(sendLegalAcceptance)),
      skipTermsOfServiceAcceptance(std::move(skipTermsOfServiceAcceptance)),
      style(std::move(style)),
      nimbl(std::move(nimbl)),
      tinglet(std::move(tinglet)),
      onDismissal(std::move(onDismissal)),
      requestStatus_(LegalRequestStatus::idle()) {
    modalPresentationStyle = ui::ModalPresentationStyle::fullScreen;
}

// shared_from_this throws std::bad_weak_ptr when no shared_ptr owns the object, so this cannot be
// called from the constructor.
std::weak_ptr<LegalAcceptanceVC> LegalAcceptanceVC::weakSelf() {
    return std::static_pointer_cast<LegalAcceptanceVC>(shared_from_this());
}

// Picks the order of day, month and year by region. For 5 March 2024, US gives 03-05-2024, CN and
// CA give 2024-03-05, and any other region gives 05-03-2024.
std::string LegalAcceptanceVC::dateText(platform::Date date, const platform::Locale& locale) {
    const auto region = locale.regionCode();
    std::string pattern = "dd-MM-yyyy";
    if (region == "US") {
        pattern = "MM-dd-yyyy";
    } else if (region == "CN" || region == "CA") {
        pattern = "yyyy-MM-dd";
    }
    platform::DateFormatter formatter;
    formatter.setDateFormat(pattern);
    return formatter.string(date);
}

// Chooses the text by the kind of acceptance. The date is the effective date of the terms of
// service, even where the text covers both documents.
std::string LegalAcceptanceVC::acceptanceText(const LegalAcceptanceClient::LegalAcceptance& acceptance,
                                              const LegalAcceptanceStyle& style, const platform::Locale& locale) {
    namespace Text = Localizable::LegalScreen::Update::Text;
    const auto& metadata = acceptance.acceptanceMetadata;
    const std::string date = dateText(metadata.termsOfServiceEffectiveDate, locale);
    return std::visit(
        [&](const auto& kind) -> std::string {
            using K = std::decay_t<decltype(kind)>;
            if constexpr (std::is_same_v<K, Kind::FirstAcceptance>) {
                // A first acceptance has two texts: the intro for users who accepted nothing
                // earlier, and otherwise the dated text for both documents followed by the data
                // controller sentence.
                if (!style.hasUserAcceptedLegalBeforeZNT) return Localizable::LegalScreen::Intro::text();
                return Text::ppTos(date) + " " + Text::dataController();
            } else if constexpr (std::is_same_v<K, Kind::TermsOfServiceUpdate>) {
                // A message supplied with the metadata wins over the localized text and is shown
                // as it is, without the date being inserted.
                return metadata.legalUpdateMessage ? *metadata.legalUpdateMessage : Text::tos(date);
            } else if constexpr (std::is_same_v<K, Kind::PrivacyPolicyUpdate>) {
                return Text::pp();
            } else {
                // Remaining case, in which both documents changed.
                return Text::ppTos(date);
            }
        },
        acceptance.acceptanceKind.value);
}

void LegalAcceptanceVC::loadView() {
    const Kind& kind = legalAcceptance.acceptanceKind;
    const auto& metadata = legalAcceptance.acceptanceMetadata;
    const bool update = !isFirstAcceptance(kind);
    // False only for a first acceptance by a user without an earlier one. That case gets the
    // "accept and continue" button and the visible title; updates and returning users get the
    // plain accept button with the agreement above it.
    const bool onTop = update || style.hasUserAcceptedLegalBeforeZNT;
    const std::string buttonTitle = onTop ? Localizable::PrivacySettings::accept()
                                          : Localizable::PrivacyBanner::acceptAndContinue();
    // The screen owns the view and the view owns these closures, so a strong capture would form a
    // cycle and neither would be freed.
    auto weak = weakSelf();
    setView(LegalAcceptanceView::make(
        [weak] {
            if (auto screen = weak.lock()) screen->accept();
        },
        [weak] {
            if (auto screen = weak.lock()) screen->close();
        },
        style.privacyPolicyURLKind.resolved(metadata.privacyPolicyURL),
        style.termsOfServiceURLKind.resolved(metadata.termsOfServiceURL), kind,
        acceptanceText(legalAcceptance, style, platform::Locale::current()), buttonTitle, requestStatus_, style, onTop));
}

void LegalAcceptanceVC::viewDidLoad() {
    ViewController::viewDidLoad();
    trackLegalEvent(LegalAcceptanceClient::Event::shown(legalAcceptance.acceptanceKind));
}

void LegalAcceptanceVC::trackLegalEvent(const LegalAcceptanceClient::Event& event) {
    zntlegal::trackLegalEvent(*nimbl, tinglet, event);
}

// The status changes at once, while the view follows in a later main actor task. That task reads
// requestStatus_ when it runs, so after two quick changes both passes draw the latest one.
void LegalAcceptanceVC::setRequestStatus(LegalRequestStatus status) {
    requestStatus_ = std::move(status);
    onMainWhileAlive(weakSelf(), [](LegalAcceptanceVC& screen) { screen.applyStatus(); });
}

void LegalAcceptanceVC::applyStatus() {
    auto* view = dynamic_cast<LegalAcceptanceView*>(this->view().get());
    if (!view) return;
    // The view decides what to show from its own copy, so this has to precede
    // updateForRequestStatus.
    view->requestStatus = requestStatus_;
    if (requestStatus_.isOpen()) {
        view->loadingSpinner->stopAnimating();
    } else {
        view->loadingSpinner->startAnimating();
    }
    // Starting from the current state lets a change that arrives during a running fade continue
    // from the visible alpha instead of jumping.
    ui::View::animate(0.3, 0, ui::AnimationOptions{ui::AnimationOption::beginFromCurrentState},
                      [view] { view->updateForRequestStatus(); });
    view->setNeedsLayout();
}

void LegalAcceptanceVC::accept() {
    // Ignores a tap while the status is not open, so a double tap does not send twice.
    if (!requestStatus_.isOpen()) return;
    setRequestStatus(LegalRequestStatus::ongoing(false));
    auto screen = std::static_pointer_cast<LegalAcceptanceVC>(shared_from_this());
    static_cast<void>(platform::startTask([screen]() { return sendOnMain(screen); }));
    auto weak = weakSelf();
    // After two seconds a request still marked ongoing(false) becomes ongoing(true), which makes
    // the view show the loading label. The comparison keeps a result that arrived sooner from
    // being overwritten.
    platform::DispatchQueue::global().asyncAfter(platform::DispatchTime::now() + longRequestDelay, [weak] {
        onMainWhileAlive(weak, [](LegalAcceptanceVC& vc) {
            if (vc.requestStatus() == LegalRequestStatus::ongoing(false)) {
                vc.setRequestStatus(LegalRequestStatus::ongoing(true));
            }
        });
    });
}

void LegalAcceptanceVC::close() {
    // Only a terms of service update can be put off; the view shows its close button for the same
    // kind.
    if (!std::holds_alternative<Kind::TermsOfServiceUpdate>(legalAcceptance.acceptanceKind.value)) return;
    try {
        skipTermsOfServiceAcceptance();
    } catch (...) {
        // A skip that could not be recorded does not keep the user here.
    }
    auto weak = weakSelf();
    dismiss(true, [weak] {
        if (auto screen = weak.lock()) screen->onDismissal();
    });
}

}  // namespace zntlegal
