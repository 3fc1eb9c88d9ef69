#pragma once
// The crash-reporting SDK: log lines attached to the next crash report and
// recorded non-fatal errors, kept for tests and the host to read.
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "platform/foundation/Error.hpp"

namespace platform::services {

class Crashlytics {
public:
    static Crashlytics& crashlytics();

    void log(std::string_view text);
    void record(const Error& error);

    std::vector<std::string> logs() const;
    std::vector<Error> recordedErrors() const;
    void clear();

private:
    mutable std::mutex lock_;
    std::vector<std::string> logs_;
    std::vector<Error> errors_;
};

}  // namespace platform::services
