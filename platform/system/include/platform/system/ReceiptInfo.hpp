#pragma once
#include <optional>
#include <string>

namespace platform::system {

/// The parsed payload of a store receipt: the fields the app reads.
struct ReceiptInfo {
    std::optional<std::string> bundleIdentifier;
    std::optional<std::string> applicationVersion;
    std::optional<std::string> originalApplicationVersion;
};

}  // namespace platform::system
