#pragma once
// The project's JSON writer, shared by JSONEncoder and JSONSerialization.
// Compact by default; the pretty form indents by two spaces and writes
// "key" : value. Doubles are written in their shortest form that reads back
// exactly, always with a fraction or an exponent ("2.0", "0.1", "1e+16").
// "/" is written as "\/" unless told otherwise. Non-finite numbers cannot be
// written and make the writer throw.
#include <string>

#include "platform/foundation/JSONNode.hpp"

namespace platform {

class JSONWriter {
public:
    struct Options {
        bool prettyPrinted = false;
        bool sortedKeys = false;
        bool escapeSlashes = true;
    };

    /// Throws platform::Error (NSCocoaErrorDomain 4866) for a non-finite number.
    static std::string write(const JSONNode& node, const Options& options);
    static std::string write(const JSONNode& node) { return write(node, Options{}); }

    /// The text form of a double: shortest round-trip digits with a fraction
    /// or an exponent; plain decimals from 1e-4 up to 2^53, exponents outside.
    static std::string doubleText(double value);
    /// Appends `text` as a JSON string literal (quotes included). Invalid
    /// UTF-8 is replaced by U+FFFD.
    static void appendQuoted(std::string& out, std::string_view text, bool escapeSlashes);
};

}  // namespace platform
