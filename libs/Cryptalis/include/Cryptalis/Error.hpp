#pragma once
// The module's own error: the secure random source failed.
#include <cstdint>
#include <exception>
#include <string>

namespace cryptalis {

class Error : public std::exception {
public:
    enum class Code : std::uint8_t { cannotGenerateRandomValue };

    static Error cannotGenerateRandomValue(std::int32_t status);

    Code code() const noexcept { return code_; }
    /// The random source's status code.
    std::int32_t status() const noexcept { return status_; }
    /// "Cannot generate random value: " and the status in decimal.
    const std::string& description() const noexcept { return description_; }
    const char* what() const noexcept override { return description_.c_str(); }

    bool operator==(const Error& other) const noexcept {
        return code_ == other.code_ && status_ == other.status_;
    }

private:
    Error(Code code, std::int32_t status, std::string description)
        : code_(code), status_(status), description_(std::move(description)) {}

    Code code_;
    std::int32_t status_;
    std::string description_;
};

}  // namespace cryptalis
