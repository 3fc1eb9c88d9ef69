/*
 * Maps each Model to its display text and back through one table. The enumerator's number is the
 * index into that table, so both directions depend on the strings standing in the order of Model.
 */
#include "Arbolt_DeviceInfo/Model.hpp"

#include <array>

namespace arbolt {
namespace {

// Position is the key: "simulator/sandbox" sits at index 0 and "iPad Pro 2 11\"" at index 26. A
// string moved or inserted here without the same change in Model shifts the text of the models
// after it.
constexpr std::array<std::string_view, kModelCount> kRawValues{
    "simulator/sandbox",
    "iPod 1",
    "iPod 2",
    "iPod 3",
    "iPod 4",
    "iPod 5",
    "iPad 2",
    "iPad 3",
    "iPad 4",
    "iPad 5",
    "iPad 6",
    "iPad 7",
    "iPad 8",
    "iPad Air",
    "iPad Air 2",
    "iPad Air 3",
    "iPad Air 4",
    "iPad Mini",
    "iPad Mini 2",
    "iPad Mini 3",
    "iPad Mini 4",
    "iPad Mini 5",
    "iPad Pro 9.7\"",
    "iPad Pro 10.5\"",
    "iPad Pro 11\"",
    "iPad Pro 12.9\"",
    "iPad Pro 2 11\"",
    "iPad Pro 2 12.9\"",
    "iPad Pro 3 11\"",
    "iPad Pro 3 12.9\"",
    "iPad Pro 4 12.9\"",
    "iPad Pro 5 12.9\"",
    "iPhone 4",
    "iPhone 4S",
    "iPhone 5",
    "iPhone 5S",
    "iPhone 5C",
    "iPhone 6",
    "iPhone 6 Plus",
    "iPhone 6S",
    "iPhone 6S Plus",
    "iPhone SE",
    "iPhone 7",
    "iPhone 7 Plus",
    "iPhone 8",
    "iPhone 8 Plus",
    "iPhone X",
    "iPhone XS",
    "iPhone XS Max",
    "iPhone XR",
    "iPhone 11",
    "iPhone 11 Pro",
    "iPhone 11 Max",
    "iPhone SE 2",
    "iPhone 12",
    "iPhone 12 Mini",
    "iPhone 12 Pro",
    "iPhone 12 Max",
    "iPhone 13",
    "iPhone 13 Mini",
    "iPhone 13 Pro",
    "iPhone 13 Pro Max",
    "Apple TV",
    "Apple TV 4K",
    "Apple TV 4K 2",
    "?unrecognized?",
};

}  // namespace

// Indexes without a range check, so `model` must be a declared enumerator.
std::string_view rawValue(Model model) noexcept { return kRawValues[static_cast<std::size_t>(model)]; }

// Linear search by exact, case-sensitive match; text outside the table gives null.
std::optional<Model> modelFromRawValue(std::string_view raw) noexcept {
    for (std::size_t i = 0; i < kRawValues.size(); ++i) {
        if (kRawValues[i] == raw) return static_cast<Model>(i);
    }
    return std::nullopt;
}

}  // namespace arbolt
