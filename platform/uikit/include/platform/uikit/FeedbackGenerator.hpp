#pragma once
// Haptic feedback generators. Nothing vibrates: each call is recorded in the
// UI effect log (UIEffectLog.hpp) with the generator's identity ("#3"), so
// tests can tell generators apart.
#include <cstdint>
#include <string>

namespace platform::ui {

class FeedbackGenerator {
public:
    virtual ~FeedbackGenerator() = default;
    FeedbackGenerator(const FeedbackGenerator&) = delete;
    FeedbackGenerator& operator=(const FeedbackGenerator&) = delete;

    /// Readies the engine ("haptic.prepare").
    void prepare();
    /// "#<n>": unique per generator for the life of the process.
    const std::string& identity() const { return identity_; }

protected:
    FeedbackGenerator();

private:
    std::string identity_;
};

}  // namespace platform::ui
