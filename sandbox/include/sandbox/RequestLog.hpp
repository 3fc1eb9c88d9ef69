#pragma once
// The sandbox's request log: one line per request served over HTTPS.
//
//   GET /v3/activate/+15555550100/sms 200 0.8 ms
//
// The path is logged without its query, which can carry session tokens;
// control characters are escaped so that a request cannot forge log lines.
#include <chrono>
#include <string>

namespace quorvo::sandbox {

struct ServedRequest {
    std::string method;
    std::string target;  // as received; the query is dropped when printed
    int status = 0;
    std::chrono::microseconds duration{};
};

std::string formatServedRequest(const ServedRequest& served);

}  // namespace quorvo::sandbox
