#pragma once
// Why a run of the keychain-to-defaults synchroniser failed.
#include <exception>
#include <stdexcept>
#include <string>

namespace brasko {

class SynchronizationError : public std::runtime_error {
public:
    enum class Case { unknown, invalidEncryptionKey, userDefaultsSynchronizedItemsRetrievalFailed };

    /// Wraps any other error that ended the run.
    static SynchronizationError unknown(std::exception_ptr error);
    static SynchronizationError invalidEncryptionKey();
    static SynchronizationError userDefaultsSynchronizedItemsRetrievalFailed();

    Case kind() const noexcept { return case_; }
    /// The wrapped error of `unknown`.
    const std::exception_ptr& underlyingError() const noexcept { return underlying_; }

private:
    SynchronizationError(Case c, std::string what, std::exception_ptr underlying = nullptr)
        : std::runtime_error(std::move(what)), case_(c), underlying_(std::move(underlying)) {}

    Case case_;
    std::exception_ptr underlying_;
};

}  // namespace brasko
