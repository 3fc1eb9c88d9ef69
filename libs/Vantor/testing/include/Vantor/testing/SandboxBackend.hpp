#pragma once
// A live makers' backend client for tests of the libraries built on it,
// against the in-process sandbox (sandbox/testing's TrustedSandbox, started
// with the "makers.quillet_key" setting it signs with): the parameters of a
// real client over a started identifiers manager, for the caller to adjust.
//
//   auto parameters = vantor::test::sandboxLiveParameters(sandbox->baseURL(), nimbl);
//   parameters.tinglet = tinglet::Tinglet::recording(recorder);
//   auto client = vantor::Vantor<vantor::AppSettings>::live(parameters);
#include <memory>
#include <string>

#include "Porterly/Manager.hpp"
#include "Vantor/LiveParameters.hpp"
#include "XBundle/XBundle.hpp"

namespace vantor::test {

/// The signing key the sandbox is given ("makers.quillet_key").
inline constexpr const char* sandboxSigningKey = "sandbox-key";
/// A persisted-state key of the right length.
inline constexpr const char* sandboxPersistenceKey = "0123456789abcdef0123456789abcdef";

/// An application bundle of version 1.2.3 (42) with the app's identifier.
std::shared_ptr<xbundle::XBundle> sandboxAppBundle();
/// An identifiers manager started over the standard user defaults and
/// keychain, with the live providers.
std::shared_ptr<porterly::Manager> startedIdentifiers();
/// A live client's parameters against `baseURL`: signed with
/// `sandboxSigningKey`, one settings retry, the state in "vantor", no staff
/// secret, monitoring off, and a fresh started identifiers manager.
LiveParameters sandboxLiveParameters(const std::string& baseURL, std::shared_ptr<nimbl::NimblManager> nimbl);

}  // namespace vantor::test
