#pragma once
// A reply the real service never gives, for a client's test: every method
// under a path prefix is answered with the status and body last set.
//
//   FixedReply fake(*sandbox);            // "/fake/..."
//   fake.set(201, R"({"categories":[]})");
//   root->base = sandbox->baseURL() + "/fake";
#include <memory>
#include <string>

#include "sandbox/Sandbox.hpp"

namespace quorvo::sandbox::test {

class FixedReply {
public:
    explicit FixedReply(Sandbox& sandbox, const std::string& prefix = "/fake");
    /// A JSON reply with `status` from now on.
    void set(int status, std::string body);

private:
    std::shared_ptr<Response> reply_;
};

}  // namespace quorvo::sandbox::test
