/*
 * Supplies the live identifier providers and assembles the record that the manager starts from.
 * Most parts are passed in and moved into place; the device-only secrets store, the tracking
 * functions and the identifier file manager are derived here. Building the record is not free of
 * effects, because the file manager prepares its folder when constructed.
 */
#include "Porterly/PorterlyDependencies.hpp"

#include "platform/system/AdIdentifierManager.hpp"
#include "platform/system/Device.hpp"

namespace porterly {
namespace {

class AdIdentifierManagerProvider final : public IDFAProvider {
public:
    platform::UUID advertisingIdentifier() const override {
        const std::string text = platform::system::AdIdentifierManager::shared().advertisingIdentifier();
        // Text that is not a UUID becomes the zero UUID, so this provider gives a value in either
        // case, as the manager's idfa() needs.
        return platform::UUID::fromString(text).value_or(platform::UUID::zero());
    }
};

class CurrentDeviceProvider final : public IdentifierForVendorProvider {
public:
    std::optional<platform::UUID> identifierForVendor() const override {
        auto text = platform::system::Device::current().identifierForVendor();
        if (!text) return std::nullopt;
        // Absent text and text that does not parse give the same result, nothing.
        return platform::UUID::fromString(*text);
    }
};

}  // namespace

std::shared_ptr<IDFAProvider> IDFAProvider::live() { return std::make_shared<AdIdentifierManagerProvider>(); }

std::shared_ptr<IdentifierForVendorProvider> IdentifierForVendorProvider::live() {
    return std::make_shared<CurrentDeviceProvider>();
}

// The parameters share the members' names and are moved from, so the device-only store is derived
// through this->secretsStorage. Members are initialised in declaration order, so secretsStorage
// must be declared before notBackedUpSecretsStorage. The secrets storage must not be null, as it
// is dereferenced here.
PorterlyDependencies::PorterlyDependencies(std::shared_ptr<xbundle::XBundle> xbundle,
                                           std::shared_ptr<storages::KVStorage> kvstorage,
                                           std::shared_ptr<storages::SecretsStorage> secretsStorage,
                                           std::shared_ptr<IDFAProvider> idfaProvider,
                                           std::shared_ptr<IdentifierForVendorProvider> identifierForVendorProvider,
                                           std::shared_ptr<FileManagerFacade> fileManagerFacade,
                                           std::map<std::string, IdFetcher> customIdentifiers,
                                           PorterlyFileManagerImpl::FolderProvider notBackuppableIdFolderProvider)
    : xbundle(std::move(xbundle)),
      kvstorage(std::move(kvstorage)),
      secretsStorage(std::move(secretsStorage)),
      idfaProvider(std::move(idfaProvider)),
      identifierForVendorProvider(std::move(identifierForVendorProvider)),
      customIdentifiers(std::move(customIdentifiers)),
      notBackedUpSecretsStorage(this->secretsStorage->with({storages::SecretsStorageOption::thisDeviceOnly()})),
      trackingTransparencyManagerDependencies(IDFATransparencyManager::Dependencies::platform()) {
    // readTextFile becomes the function that later reads the identifier from its path.
    fileManager = std::make_shared<PorterlyFileManagerImpl>(std::move(fileManagerFacade),
                                                            &PorterlyFileManagerImpl::readTextFile,
                                                            std::move(notBackuppableIdFolderProvider));
}

}  // namespace porterly
