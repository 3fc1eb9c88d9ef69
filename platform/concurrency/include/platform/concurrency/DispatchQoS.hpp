#pragma once
// Quality-of-service classes of dispatch queues and work. Recorded only: the
// executors do not order work by them.
namespace platform {

enum class DispatchQoS { unspecified, background, utility, defaultQoS, userInitiated, userInteractive };

}  // namespace platform
