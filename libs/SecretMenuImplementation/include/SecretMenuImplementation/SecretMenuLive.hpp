#pragma once
// The live developer menu: builds the item storage with the built-in rows,
// registers the staff "📦 XBundle" row, reports each opening ("opened" under
// "secret_menu", with the access level), and on the next main-queue turn
// installs the activation presses and stores the presentation manager.
// Built once per process by the app's setup; `present` and the identifier
// rows' share request do nothing until that turn has run.
//
//   auto menu = secretmenu::live([] { return AccessLevel::wrenlet; }, SecretMenu::ActivationStrategy::default_,
//                                platform::app::Application::shared(), "Quorvo", porterly, xBundle, tinglet);
//   menu.registerItems(AccessLevel::wrenlet, [] { return Items{...}; });
#include <functional>
#include <memory>
#include <string>

#include "Porterly/PorterlyWitness.hpp"
#include "SecretMenu/SecretMenu.hpp"
#include "Tinglet/Tinglet.hpp"
#include "XBundle/XBundle.hpp"

namespace platform::app {
class Application;
}  // namespace platform::app

namespace secretmenu {

SecretMenu live(std::function<AccessLevel()> accessLevelProvider, SecretMenu::ActivationStrategy activationStrategy,
                std::shared_ptr<platform::app::Application> application, std::string appName,
                porterly::PorterlyWitness porterly, std::shared_ptr<xbundle::XBundle> xBundle,
                const tinglet::Tinglet& tinglet);

/// "regular", "wrenlet".
std::string accessLevelName(AccessLevel level);

}  // namespace secretmenu
