#pragma once
// Network path monitoring. The path is the device profile's network status
// and interfaces; tests (and the host) change it with setNetworkPath, and
// every started monitor hears of the change on its queue.
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "platform/concurrency/Executor.hpp"
#include "platform/core/DeviceProfile.hpp"

namespace platform::net {

struct NWPath {
    NetworkPathStatus status = NetworkPathStatus::satisfied;
    std::vector<NetworkInterface> availableInterfaces;
    bool usesInterfaceType(NetworkInterface type) const;
    bool operator==(const NWPath&) const = default;
};

NWPath currentNetworkPath();
/// Updates the device profile and notifies every started monitor.
void setNetworkPath(NetworkPathStatus status, std::vector<NetworkInterface> interfaces);

class NWPathMonitor : public std::enable_shared_from_this<NWPathMonitor> {
public:
    static std::shared_ptr<NWPathMonitor> make();
    ~NWPathMonitor();

    std::function<void(const NWPath&)> pathUpdateHandler;
    /// Delivers the current path, then every change, on `queue`.
    void start(std::shared_ptr<Executor> queue);
    void cancel();
    NWPath currentPath() const;

private:
    NWPathMonitor() = default;
    friend void setNetworkPath(NetworkPathStatus, std::vector<NetworkInterface>);
    void deliver(const NWPath& path);
    mutable std::mutex mutex_;
    std::shared_ptr<Executor> queue_;
    bool started_ = false;
};

/// The reachability-notifier kind: connection none / wifi / cellular with a
/// change callback (delivered on the main executor).
class ReachabilityNotifier {
public:
    enum class Connection { unavailable, wifi, cellular };
    ReachabilityNotifier();
    ~ReachabilityNotifier();
    /// Starts listening; false when notifications cannot start.
    bool startNotifier();
    void stopNotifier();
    Connection connection() const;
    std::function<void(Connection)> whenReachable;
    std::function<void(Connection)> whenUnreachable;

private:
    std::shared_ptr<NWPathMonitor> monitor_;
};

}  // namespace platform::net
