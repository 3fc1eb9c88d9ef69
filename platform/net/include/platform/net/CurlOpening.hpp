#pragma once
// libcurl (and the thirty-odd libraries it brings) is opened by the first
// transfer. A program that will go on the network soon calls this first
// thing: the opening then runs on a thread of its own beside the program's
// start instead of in front of its first request. The returned thread is
// joined when it is destroyed; opening twice is harmless.
#include <thread>

namespace platform::net {

std::jthread openCurlInBackground();

}  // namespace platform::net
