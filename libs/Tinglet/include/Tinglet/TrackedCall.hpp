#pragma once
// One call of a recording monitoring client as a recording client keeps it.
#include <exception>
#include <optional>
#include <string>

#include "Tinglet/CallSite.hpp"
#include "Tinglet/DebugEvent.hpp"

namespace tinglet {

struct TrackedCall {
    enum class Kind { event, started, completed, failed, canceled, assertionFailure };
    Kind kind = Kind::event;
    DebugEvent event;
    std::optional<std::string> operationID;
    std::exception_ptr error;  // failed only
    CallSite site;
    std::string message;  // assertionFailure only
};

}  // namespace tinglet
