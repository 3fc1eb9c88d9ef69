/*
 * Converts between Model and the integer codes of OBJCModel, whose numbering departs from the
 * order of Model for some iPad Pro entries.
 */
#include "Arbolt_DeviceInfo/OBJCModel.hpp"

#include <array>

namespace arbolt {
namespace {

// Integer code of each Model, in the order of Model.
constexpr std::array<int, kModelCount> kCodes{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 28, 26, 30, 27, 29, 31, 32, 33, 34, 35, 36, 37, 38, 39, 40, 41, 42, 43, 44, 45, 46, 47, 48, 49, 50, 51, 52, 53, 54, 55, 56, 57, 58, 59, 60, 61, 62, 63, 64, 65};

}  // namespace

// A range check is enough because kCodes uses each number from 0 to 65 exactly once.
std::optional<OBJCModel> objcModelFromRawValue(int code) noexcept {
    if (code < 0 || code >= static_cast<int>(kModelCount)) return std::nullopt;
    return static_cast<OBJCModel>(code);
}

OBJCModel objcModel(Model model) noexcept { return static_cast<OBJCModel>(kCodes[static_cast<std::size_t>(model)]); }

}  // namespace arbolt
