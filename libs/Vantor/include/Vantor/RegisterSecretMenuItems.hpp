#pragma once
// Registers the backend client's developer-menu rows and built-in entries,
// and gives the client back unchanged. For staff: "Clean app", "Clean
// Storage", "Experiments" and "Backend Endpoint"; for everybody the
// "Backend ID" identifier (none while no setup answer named the user); and
// the "Vantor" slice of the state explorer.
// The rows read the state manager whenever they are drawn or opened.
#include <memory>
#include <optional>
#include <string>

#include "Nimbl/NimblManager.hpp"
#include "SecretMenu/SecretMenu.hpp"
#include "Tinglet/Tinglet.hpp"
#include "Vantor/BackendEndpoint.hpp"
#include "Vantor/CleanupParameters.hpp"
#include "Vantor/SecretMenuItems.hpp"
#include "Vantor/StateManager.hpp"
#include "Vantor/Vantor.hpp"

namespace vantor {

template <VantorSettings S>
Vantor<S> registerSecretMenuItems(Vantor<S> vantor, const secretmenu::SecretMenu& secretMenu,
                                  const CleanupParameters& cleanupParameters, const BackendEndpoint& backendEndpoint,
                                  const std::shared_ptr<nimbl::NimblManager>& /*nimbl*/,
                                  const tinglet::Tinglet& vantorTinglet,
                                  const std::shared_ptr<VantorImplementation::StateManager<S>>& stateManager) {
    const tinglet::Tinglet scoped = vantorTinglet.pullback({"secret_menu"});
    secretMenu.registerItems(secretmenu::AccessLevel::wrenlet, [=] {
        return secretmenu::Items{
            SecretMenuItems::cleanAllStoragesAndBackendUser(secretmenu::Item::Content::make("Clean app", "🫧"), vantor,
                                                            cleanupParameters, scoped),
            SecretMenuItems::cleanStorage(vantor, cleanupParameters, scoped, stateManager),
            SecretMenuItems::experiments(vantor, stateManager),
            SecretMenuItems::backendEndpoint(backendEndpoint, stateManager),
        };
    });
    secretMenu.registerStandardItems([stateManager] {
        return std::vector<secretmenu::StandardItem>{
            secretmenu::StandardItem::id(secretmenu::AccessLevel::regular, "Backend ID",
                                         [stateManager]() -> std::optional<std::string> {
                                             const auto response = stateManager->currentState().setupResponse();
                                             if (!response || !response->user()) return std::nullopt;
                                             return response->user()->id();
                                         }),
            secretmenu::StandardItem::state(
                "Vantor", [stateManager] { return secretmenu::ExploredValue(stateManager->currentState().explored()); }),
        };
    });
    return vantor;
}

}  // namespace vantor
