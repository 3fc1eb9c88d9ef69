#pragma once
// Why an rgba colour text was refused.

namespace brasko {

enum class RGBAInputError {
    /// The text is not entirely one rgba(r, g, b, a) expression.
    unableToScanRGBAValue,
};

}  // namespace brasko
