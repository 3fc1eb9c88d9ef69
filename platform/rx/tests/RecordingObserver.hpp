/*
 * Gathers the values, error texts and completion count that an observer receives, so that a test
 * can compare them with plain vectors.
 */
#pragma once
// Records what a stream delivers, for assertions.
#include <string>
#include <vector>

#include "platform/core/Console.hpp"
#include "platform/rx/ErrorDescription.hpp"
#include "platform/rx/Observer.hpp"

namespace platform::rx::testing {

template <class T>
struct Recorder {
    std::vector<T> values;
    std::vector<std::string> errors;
    int completions = 0;

    // The closures capture this, so the recorder must not move and must outlive any call to the
    // observer.
    Observer<T> observer() {
        return Observer<T>([this](const T& v) { values.push_back(v); },
                           [this](std::exception_ptr e) { errors.push_back(errorDescription(e)); },
                           [this] { ++completions; });
    }
    bool ended() const { return completions > 0 || !errors.empty(); }
};

}  // namespace platform::rx::testing
