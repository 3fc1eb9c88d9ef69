#pragma once
// The data tasks of the upload, as a value. `live` asks a URL session for a
// suspended data task whose completion passes data, response and error on
// unchanged (on the session's callback queue); the caller resumes it.
#include <functional>
#include <memory>
#include <optional>

#include "platform/foundation/Data.hpp"
#include "platform/foundation/Error.hpp"
#include "platform/foundation/URLRequest.hpp"
#include "platform/net/URLResponse.hpp"
#include "platform/net/URLSession.hpp"

namespace nimbl {

struct NimblURLSession {
    using Completion = std::function<void(std::optional<platform::Data>, std::optional<platform::net::HTTPURLResponse>,
                                          std::optional<platform::Error>)>;

    std::function<std::shared_ptr<platform::net::URLSessionDataTask>(platform::URLRequest, Completion)> dataTask;

    static NimblURLSession live(std::shared_ptr<platform::net::URLSession> session);
};

}  // namespace nimbl
