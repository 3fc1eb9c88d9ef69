#pragma once
// Why a hexadecimal colour text was refused.

namespace brasko {

enum class HexadecimalInputError {
    /// After the optional leading "#", the text does not have 3, 4, 6 or 8
    /// characters.
    mismatchedHexStringLength,
    /// The length is right but the characters do not read as a hexadecimal
    /// number.
    unableToScanHexValue,
};

}  // namespace brasko
