#pragma once
// Whether a legal screen is due and which one, from the legal state:
//
//   1 the user has no acknowledged privacy-notice version or no accepted
//     terms version            -> firstAcceptance (whatever the flags say)
//   2 privacy notice and terms both to be answered -> privacyPolicyAndTermsOfServicesUpdate
//   3 privacy notice only      -> privacyPolicyUpdate
//   4 terms only               -> termsOfServiceUpdate
//   5 neither                  -> no screen
//
// The flow presents the acceptance screen over the host's controller (on
// the main actor) and returns once the screen has been dismissed, whatever
// the user answered; it returns at once when no screen is due, when the
// state is gone, or when the screen could not be presented. The screen's
// acceptance calls the recording of its kind; for both documents, the terms
// first and the privacy notice only once the terms succeeded.
#include <functional>
#include <memory>
#include <optional>

#include "Nimbl/NimblManager.hpp"
#include "Tinglet/Tinglet.hpp"
#include "ZNTLegal/LegalAcceptanceStyle.hpp"
#include "ZNTLegal/ZNTLegal.hpp"
#include "ZNTLegalImplementation/LegalAcceptanceKinds.hpp"
#include "platform/concurrency/Task.hpp"

namespace zntlegal::LegalAcceptanceClient {  // NOLINT(readability-identifier-naming)

using LegalStateReader = std::function<std::optional<ZNTLegal::State>()>;
using Recording = std::function<platform::Task<void>()>;
using Skip = std::function<void()>;
using SendLegalAcceptance = std::function<platform::Task<void>(Kind)>;
using Flow = std::function<platform::Task<void>(ZNTLegal::PresentingController, LegalAcceptanceStyle)>;

std::optional<Kind> acceptanceKind(const ZNTLegal::State& state);
/// The screen's metadata from the state the reader gives; none when it gives none.
std::optional<Metadata> makeMetadata(const LegalStateReader& legalState);
/// The send operation of the screen: the recording(s) of the kind; the
/// versions of the kind are not sent (the recordings read the current ones).
SendLegalAcceptance makeSend(Recording firstLegalAcceptance, Recording updateTermsOfService,
                             Recording updatePrivacyNotice);

/// The flow of `showLegalFlowIfNeeded`; does no work until called.
Flow computeShowLegalFlowIfNeeded(LegalStateReader legalState, Recording firstLegalAcceptance,
                                  Skip skipTermsOfServiceUpdate, Recording updateTermsOfService,
                                  Recording updatePrivacyNotice, std::shared_ptr<nimbl::NimblManager> nimbl,
                                  tinglet::Tinglet tinglet);

}  // namespace zntlegal::LegalAcceptanceClient
