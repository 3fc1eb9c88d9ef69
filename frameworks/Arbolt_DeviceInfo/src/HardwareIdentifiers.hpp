#pragma once
// The table of hardware identifiers the framework knows.
#include <cstddef>
#include <optional>
#include <string_view>

#include "Arbolt_DeviceInfo/Model.hpp"

namespace arbolt::detail {

/// The model of a hardware identifier, exact match; none for an identifier
/// the table does not hold.
std::optional<Model> modelForHardwareIdentifier(std::string_view identifier) noexcept;
std::size_t hardwareIdentifierCount() noexcept;

}  // namespace arbolt::detail
