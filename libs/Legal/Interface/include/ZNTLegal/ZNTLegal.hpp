#pragma once
// The legal library's one entry point for its host: the current legal state
// (terms of service and privacy notice), recording the user's answers with
// the makers' backend, skipping a terms update, state changes, showing the
// legal flow when one is due, and the tracking-consent client. Every
// operation may be called from any thread or task.
//
// The client type is its own key in the dependency container (`legal`):
// a preview value (inert: no state, every recording succeeds at once, a
// stream that never delivers) and a test value (every operation reports
// "ZNTLegal.<operation>" as unimplemented, then fails with
// UnimplementedError where it can fail). The working value is built by the
// implementation and handed to the host; it is not registered here.
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

#include "ZNTLegal/LegalAcceptanceStyle.hpp"
#include "ZNTLegal/TrackingConsentClient.hpp"
#include "platform/concurrency/AsyncStream.hpp"
#include "platform/concurrency/Task.hpp"
#include "platform/foundation/Date.hpp"
#include "platform/foundation/URL.hpp"

namespace dependencies {
class DependencyValues;
}  // namespace dependencies

namespace platform::ui {
class ViewController;
}  // namespace platform::ui

namespace zntlegal {

/// The failure of a placeholder operation; `what()` names it.
class UnimplementedError : public std::runtime_error {
public:
    explicit UnimplementedError(const std::string& operation) : std::runtime_error(operation) {}
};

struct ZNTLegal {
    using Value = ZNTLegal;

    struct TermsOfService {
        platform::URL url;
        std::string version;
        std::optional<std::string> lastAcceptedVersion;
        platform::Date effectiveDate;
        bool shouldAcceptNewVersion = false;
        /// A format with one text placeholder that receives the effective date.
        std::optional<std::string> rawUpdateMessage;

        /// The raw message formatted (current locale) with the effective date
        /// as a long date of the user's locale; nothing without a message.
        /// Placeholders beyond the one date read nothing.
        std::optional<std::string> updateMessage() const;

        friend bool operator==(const TermsOfService&, const TermsOfService&) = default;
    };

    struct PrivacyNotice {
        platform::URL url;
        std::string version;
        std::optional<std::string> lastAcknowledgedVersion;
        bool shouldAcknowledgeNewVersion = false;

        friend bool operator==(const PrivacyNotice&, const PrivacyNotice&) = default;
    };

    struct State {
        TermsOfService termsOfService;
        PrivacyNotice privacyNotice;

        friend bool operator==(const State&, const State&) = default;
    };

    using PresentingController = std::shared_ptr<platform::ui::ViewController>;

    std::function<std::optional<State>()> _cachedState;
    std::function<platform::Task<void>()> _firstLegalAcceptance;
    std::function<void()> _skipTermsOfServiceUpdate;
    std::function<platform::AsyncStream<State>()> _stateStream;
    std::function<platform::Task<void>()> _updateTermsOfService;
    std::function<platform::Task<void>()> _updatePrivacyNotice;
    std::function<platform::Task<void>(PresentingController, LegalAcceptanceStyle)> _showLegalFlowIfNeeded;
    TrackingConsentClient trackingConsent;

    /// Note the order: `updatePrivacyNotice` comes before `updateTermsOfService`.
    ZNTLegal(std::function<std::optional<State>()> cachedState, std::function<platform::Task<void>()> firstLegalAcceptance,
             std::function<void()> skipTermsOfServiceUpdate, std::function<platform::AsyncStream<State>()> stateStream,
             std::function<platform::Task<void>()> updatePrivacyNotice,
             std::function<platform::Task<void>()> updateTermsOfService,
             std::function<platform::Task<void>(PresentingController, LegalAcceptanceStyle)> showLegalFlowIfNeeded,
             TrackingConsentClient trackingConsent);

    std::optional<State> cachedState() const { return _cachedState(); }
    platform::Task<void> firstLegalAcceptance() const { return _firstLegalAcceptance(); }
    void skipTermsOfServiceUpdate() const { _skipTermsOfServiceUpdate(); }
    platform::AsyncStream<State> stateStream() const { return _stateStream(); }
    platform::Task<void> updateTermsOfService() const { return _updateTermsOfService(); }
    platform::Task<void> updatePrivacyNotice() const { return _updatePrivacyNotice(); }
    platform::Task<void> showLegalFlowIfNeeded(PresentingController presenter, LegalAcceptanceStyle style) const {
        return _showLegalFlowIfNeeded(std::move(presenter), std::move(style));
    }

    /// Made once, on first use, and shared.
    static const ZNTLegal& previewValue();
    static const ZNTLegal& testValue();
};

/// The `legal` entry of the dependency values.
ZNTLegal legal(const dependencies::DependencyValues& values);
void setLegal(dependencies::DependencyValues& values, ZNTLegal client);

}  // namespace zntlegal
