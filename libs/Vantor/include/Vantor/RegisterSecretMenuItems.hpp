#pragma once
// Registers the backend client's developer-menu items and gives the client
// back unchanged. The menu's items (clean-up, experiments pages, endpoint
// choice, "Backend ID", the "Vantor" state view) come with the developer
// menu; until then the registration hands the client straight back.
#include <memory>

#include "Nimbl/NimblManager.hpp"
#include "SecretMenu/SecretMenu.hpp"
#include "Tinglet/Tinglet.hpp"
#include "Vantor/BackendEndpoint.hpp"
#include "Vantor/CleanupParameters.hpp"
#include "Vantor/StateManager.hpp"
#include "Vantor/Vantor.hpp"

namespace vantor {

template <VantorSettings S>
Vantor<S> registerSecretMenuItems(Vantor<S> vantor, const secretmenu::SecretMenu& /*secretMenu*/,
                                  const CleanupParameters& /*cleanupParameters*/,
                                  const BackendEndpoint& /*backendEndpoint*/,
                                  const std::shared_ptr<nimbl::NimblManager>& /*nimbl*/,
                                  const tinglet::Tinglet& /*vantorTinglet*/,
                                  const std::shared_ptr<VantorImplementation::StateManager<S>>& /*stateManager*/) {
    return vantor;
}

}  // namespace vantor
