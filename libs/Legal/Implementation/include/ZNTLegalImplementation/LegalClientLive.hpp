#pragma once
// The working legal client. Its state is never stored: it is computed from
// the backend client's cached setup response, the last skipped terms version
// (LegalStateManager) and the consent state (pending consent: the privacy
// notice was not yet shown this session and some tracker is undecided).
// Recording an answer is a monitored backend request whose reply, a new
// setup response, reaches every state stream through the backend client.
//
//   auto legal = zntlegal::makeLive(vantorClient, persistenceKey, nimbl, secretMenu, tinglet);
//   co_await legal.showLegalFlowIfNeeded(presenter, style);
//
// Operations may be called from any task; the recordings hop to the main
// actor first. Every event this client reports carries the category "legal"
// in front of its own.
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "Nimbl/NimblManager.hpp"
#include "SecretMenu/SecretMenu.hpp"
#include "Tinglet/Tinglet.hpp"
#include "Vantor/AppSettings.hpp"
#include "ZNTLegal/TrackingConsentClient.hpp"
#include "ZNTLegal/ZNTLegal.hpp"
#include "ZNTLegalImplementation/LegalBackend.hpp"
#include "ZNTLegalImplementation/LegalState.hpp"
#include "ZNTLegalImplementation/TrackingConsentClientLive.hpp"
#include "ZNTLegalImplementation/TrackingConsentState.hpp"
#include "platform/concurrency/AsyncStream.hpp"
#include "platform/concurrency/Task.hpp"

namespace zntlegal {

/// What the legal client needs of the process's consent state.
struct ConsentStateAccess {
    /// Read under the consent manager's lock.
    std::function<bool()> pendingConsent;
    /// Under the consent manager's lock: the privacy notice counts as shown
    /// for this session, and the changed state is yielded.
    std::function<void()> markPrivacyNoticeShown;
    /// A new subscription: the pending-consent flag of every consent state
    /// yielded from now on.
    std::function<platform::AsyncStream<bool>()> pendingConsentChanges;
};

/// The consent state of the process's one consent state manager: pending
/// while the privacy notice was not shown this session and a tracker is
/// undecided.
ConsentStateAccess consentStateAccess(std::shared_ptr<TrackingConsentStateManager> manager);

/// Whether the user is to be asked to accept the current terms version.
bool shouldAcceptNewTermsOfService(const std::optional<std::string>& lastSkippedVersion,
                                   const LegalSetupResponse& response);
/// Whether the backend asks to acknowledge the current privacy notice.
bool shouldAcknowledgeNewPrivacyNotice(const LegalSetupResponse& response);
/// The legal state of a setup response. An effective date that is not an
/// internet date-time with a zone reads as the distant past.
ZNTLegal::State makeState(const std::optional<std::string>& lastSkippedVersion, bool pendingConsent,
                          const LegalSetupResponse& response);

/// Runs `operation` as a monitored failable operation (info event with the
/// category and information; a new UUID as its identifier); its error is
/// reported and rethrown unchanged.
platform::Task<void> track(tinglet::Tinglet tinglet, std::string category, std::map<std::string, std::string> info,
                           std::function<platform::Task<void>()> operation);

/// Builds the client over a consent state and an already built consent
/// client, and registers the developer-menu items.
ZNTLegal live(LegalBackend backend, LegalStateStorage storage, std::shared_ptr<nimbl::NimblManager> nimbl,
              secretmenu::SecretMenu secretMenu, tinglet::Tinglet tinglet, ConsentStateAccess consentState,
              TrackingConsentClient trackingConsentClient);

/// The working client of the process: the legal state's storage under the
/// persistence key, the one consent state manager, the live consent client
/// over it, then `live`.
template <vantor::VantorSettings AppSettings>
ZNTLegal makeLive(vantor::Vantor<AppSettings> vantorClient, const std::string& persistenceKey,
                  std::shared_ptr<nimbl::NimblManager> nimbl, secretmenu::SecretMenu secretMenu,
                  tinglet::Tinglet tinglet) {
    LegalStateStorage storage = legalStorage(persistenceKey);
    auto consentStateManager = std::make_shared<TrackingConsentStateManager>();
    TrackingConsentClient consentClient = liveTrackingConsentClient(vantorClient, nimbl, consentStateManager);
    return live(LegalBackend::over(std::move(vantorClient)), std::move(storage), std::move(nimbl),
                std::move(secretMenu), std::move(tinglet), consentStateAccess(std::move(consentStateManager)),
                std::move(consentClient));
}

// The app's settings type: its client is built once, in LegalClientLive.cpp.
extern template ZNTLegal makeLive<vantor::AppSettings>(vantor::Vantor<vantor::AppSettings> vantorClient,
                                                       const std::string& persistenceKey,
                                                       std::shared_ptr<nimbl::NimblManager> nimbl,
                                                       secretmenu::SecretMenu secretMenu, tinglet::Tinglet tinglet);

}  // namespace zntlegal
