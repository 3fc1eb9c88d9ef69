#pragma once
// The store-receipt decoder's container. Receipts are fixtures in the
// project's archive format, a JSON object:
//   {"$class": "PKCS7", "receipt": {"original_application_version": "1.0",
//    "application_version": "3.2", "bundle_id": "com.example.app"}}
// Anything else is not a container; a container without a "receipt" object
// has no receipt information.
#include <cstdint>
#include <optional>
#include <span>

#include "platform/system/ReceiptInfo.hpp"

namespace platform::system {

class PKCS7Container {
public:
    static std::optional<PKCS7Container> fromData(std::span<const std::uint8_t> data);

    std::optional<ReceiptInfo> receiptInfo() const { return info_; }

private:
    explicit PKCS7Container(std::optional<ReceiptInfo> info) : info_(std::move(info)) {}
    std::optional<ReceiptInfo> info_;
};

}  // namespace platform::system
