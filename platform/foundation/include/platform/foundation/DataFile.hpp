#pragma once
// Reading and writing whole files as bytes: `Data(contentsOf:)` and
// `Data.write(to:options:)`. Failures throw platform::Error in
// NSCocoaErrorDomain (260 for a missing file on reading, 4 for a missing
// folder on writing, 516 for an existing file with `withoutOverwriting`, ...).
#include "platform/foundation/Data.hpp"
#include "platform/foundation/Error.hpp"
#include "platform/foundation/URL.hpp"

namespace platform {

struct DataWritingOptions {
    /// Through a temporary file, fsync and rename.
    bool atomic = false;
    /// Fail when the file exists.
    bool withoutOverwriting = false;

    static DataWritingOptions atomicWrite() { return {true, false}; }
};

Data dataContentsOf(const URL& url);
Data dataContentsOfFile(std::string_view path);
void writeData(const Data& data, const URL& url, DataWritingOptions options = {});
void writeDataToFile(const Data& data, std::string_view path, DataWritingOptions options = {});

}  // namespace platform
