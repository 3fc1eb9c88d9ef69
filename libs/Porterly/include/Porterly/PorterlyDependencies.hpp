#pragma once
// What the identifiers manager is started with: the stores of its
// identifiers, the platform's two identifier sources, the caller's custom
// identifiers, the manager of the not-backed-up identifier file and the
// tracking-authorisation functions.
//
//   porterly::PorterlyDependencies dependencies(
//       bundle, kvStorage, secretsStorage, porterly::IDFAProvider::live(),
//       porterly::IdentifierForVendorProvider::live(), porterly::FileManagerFacade::live(),
//       {{"adjust_id", [] { return adjustID(); }}});
//
// Building it derives the rest: the keychain store of the not-backed-up
// identifier (the given store with the this-device-only option added), the
// tracking pair for the running system (chosen once), and the file manager,
// which prepares the identifier folder (so building touches the file system
// once). It never fails. Copies share the stores, providers and file manager.
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "Porterly/FileManagerFacade.hpp"
#include "Porterly/IDFATransparencyManager.hpp"
#include "Porterly/InternalIDs.hpp"
#include "Porterly/PorterlyFileManager.hpp"
#include "Porterly/PorterlyFileManagerImpl.hpp"
#include "Storages/KVStorage.hpp"
#include "Storages/SecretsStorage.hpp"
#include "XBundle/XBundle.hpp"
#include "platform/foundation/UUID.hpp"

namespace porterly {

/// Source of the advertising identifier.
class IDFAProvider {
public:
    virtual ~IDFAProvider() = default;
    virtual platform::UUID advertisingIdentifier() const = 0;
    /// The platform's shared advertising-identifier manager.
    static std::shared_ptr<IDFAProvider> live();
};

/// Source of the identifier for vendor (none before the first unlock).
class IdentifierForVendorProvider {
public:
    virtual ~IdentifierForVendorProvider() = default;
    virtual std::optional<platform::UUID> identifierForVendor() const = 0;
    /// The current device.
    static std::shared_ptr<IdentifierForVendorProvider> live();
};

struct PorterlyDependencies {
    PorterlyDependencies(std::shared_ptr<xbundle::XBundle> xbundle, std::shared_ptr<storages::KVStorage> kvstorage,
                         std::shared_ptr<storages::SecretsStorage> secretsStorage,
                         std::shared_ptr<IDFAProvider> idfaProvider,
                         std::shared_ptr<IdentifierForVendorProvider> identifierForVendorProvider,
                         std::shared_ptr<FileManagerFacade> fileManagerFacade,
                         std::map<std::string, IdFetcher> customIdentifiers = {},
                         PorterlyFileManagerImpl::FolderProvider notBackuppableIdFolderProvider =
                             PorterlyFileManagerImpl::standardFolderProvider());

    std::shared_ptr<xbundle::XBundle> xbundle;
    std::shared_ptr<storages::KVStorage> kvstorage;
    std::shared_ptr<storages::SecretsStorage> secretsStorage;
    std::shared_ptr<IDFAProvider> idfaProvider;
    std::shared_ptr<IdentifierForVendorProvider> identifierForVendorProvider;
    std::map<std::string, IdFetcher> customIdentifiers;
    std::shared_ptr<PorterlyFileManager> fileManager;
    std::shared_ptr<storages::SecretsStorage> notBackedUpSecretsStorage;
    IDFATransparencyManager::Dependencies trackingTransparencyManagerDependencies;
};

}  // namespace porterly
