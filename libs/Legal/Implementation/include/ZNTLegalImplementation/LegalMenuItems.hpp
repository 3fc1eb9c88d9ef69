#pragma once
// The legal library's developer-menu items, registered when the working
// client is built:
//   staff (wrenlet): the menu "Legal" with the sections "🧹 Reset" (reset the
//     user's record of the terms, the privacy notice, both, and the stored
//     tracking consents) and "↩️ Outdate" (make the user's record an older
//     version), each answering with a success or a failure alert;
//   everybody: "Data sharing for aggregated analysis", which shows whether the
//     user opted out of first-party analytics and offers to opt out.
// Items are built afresh (new identifiers) whenever the menu asks for them.
#include <memory>
#include <optional>

#include "Nimbl/NimblManager.hpp"
#include "SecretMenu/SecretMenu.hpp"
#include "ZNTLegalImplementation/LegalBackend.hpp"

namespace zntlegal {

void registerSecretMenuItems(LegalBackend backend, std::shared_ptr<nimbl::NimblManager> nimbl,
                             const secretmenu::SecretMenu::RegisterItems& registerItems);

/// The alerts the items answer with.
namespace LegalMenuAlerts {  // NOLINT(readability-identifier-naming)
secretmenu::Alert success();
/// "The operation could not be completed.\n " and the error's localized description.
secretmenu::Alert failure(const std::exception_ptr& error);
/// Opted out, or not (with the "Opt-out" action).
secretmenu::Alert dataSharing(const std::shared_ptr<nimbl::NimblManager>& nimbl);
}  // namespace LegalMenuAlerts

}  // namespace zntlegal
