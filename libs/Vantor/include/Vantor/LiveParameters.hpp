#pragma once
// What the live backend client is built from (`Vantor<S>::live`), in the
// order the setup orchestration supplies it, plus two values of our own: the
// longest time a request waits for the first setup of the run, and the URL
// session to send on.
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "Nimbl/NimblManager.hpp"
#include "Porterly/PorterlyManager.hpp"
#include "SecretMenu/SecretMenu.hpp"
#include "Tinglet/Tinglet.hpp"
#include "Vantor/BackendEndpoint.hpp"
#include "Vantor/CleanupParameters.hpp"
#include "XBundle/XBundle.hpp"
#include "platform/concurrency/Clock.hpp"

namespace platform::net {
class URLSession;
}

namespace vantor {

struct LiveParameters {
    /// The attribution identifier ("Adid" header), asked on every request.
    std::function<std::string()> adjustID;
    /// Production is the default base URL; the whole value goes to the
    /// developer-menu items.
    BackendEndpoint backendEndpoint;
    /// The request signer's key.
    std::string backendQuilletKey;
    /// The application's identifier on the makers' platform ("Znt-Id").
    std::string zntID;
    /// Source of the four identifiers, read once (started before).
    std::shared_ptr<const porterly::PorterlyManager> porterly;
    CleanupParameters cleanupParameters;
    /// Retries of one settings-document download.
    std::int64_t maxDownloadSettingsRetryCount = 0;
    /// The persisted state's encryption key: 32 bytes of UTF-8.
    std::string persistenceKey;
    /// Source of the installed-before flag (read once); told of experiment
    /// and baseline changes.
    std::shared_ptr<nimbl::NimblManager> nimbl;
    std::shared_ptr<const xbundle::XBundle> xBundle;
    secretmenu::SecretMenu secretMenu;
    /// The monitoring client; the library scopes it with "vantor".
    tinglet::Tinglet tinglet = tinglet::Tinglet::noop();
    /// Staff secret of simulator builds ("Wrenlet-Secret"); empty is none.
    std::optional<std::string> wrenletSimulatorsSecret;
    /// Folder of the state file under Application Support; none or empty
    /// keeps the state in the user defaults.
    std::optional<std::string> storageDirectoryName;

    /// How long a request made before the first successful setup waits for
    /// it: the application's set-up time-out.
    platform::Clock::duration setupWaitTimeout = std::chrono::seconds(5);
    /// The session requests are sent on; the shared session when none.
    std::shared_ptr<platform::net::URLSession> session;
};

}  // namespace vantor
