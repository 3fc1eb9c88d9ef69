#pragma once
// An app API root nobody is signed in to, for benchmarks of the recordings
// store and its screens: a store over it sends nothing.
#include <memory>
#include <string>

#include "QuorvoSDK/RequestManager.hpp"
#include "QuorvoSDK/SDKContext.hpp"

namespace bench {

class SignedOutRoot final : public quorvo::sdk::SDKContext {
public:
    std::string apiBaseURL() const override { return "https://api.invalid"; }
    std::shared_ptr<quorvo::sdk::RequestManager> requestManager() const override { return manager_; }
    std::shared_ptr<const quorvo::sdk::SessionObject> currentSession() const override { return nullptr; }
    void deleteSession() override {}

private:
    std::shared_ptr<quorvo::sdk::RequestManager> manager_ = std::make_shared<quorvo::sdk::RequestManager>();
};

}  // namespace bench
