/*
 * Publishes the simulated network state of the device profile to path monitors and, through them,
 * to reachability callbacks. setNetworkPath writes the profile, then hands the new path to the
 * live monitors, each of which passes it to its handler on its own queue. A process-wide list
 * holds the monitors weakly, so registration does not keep them alive. ReachabilityNotifier wraps
 * one monitor on the main executor and reduces a path to a connection kind.
 */
#include "platform/net/NWPathMonitor.hpp"

#include <algorithm>

#include "platform/concurrency/MainExecutor.hpp"

namespace platform::net {
namespace {

std::mutex& monitorsMutex() {
    static std::mutex m;
    return m;
}
std::vector<std::weak_ptr<NWPathMonitor>>& monitors() {
    static std::vector<std::weak_ptr<NWPathMonitor>> m;
    return m;
}

}  // namespace

bool NWPath::usesInterfaceType(NetworkInterface type) const {
    return std::find(availableInterfaces.begin(), availableInterfaces.end(), type) != availableInterfaces.end();
}

NWPath currentNetworkPath() {
    NWPath path = readDeviceProfile([](const DeviceProfile& p) { return NWPath{p.networkStatus, p.networkInterfaces}; });
    // A path that is not satisfied reports no interfaces, whatever the profile lists; the profile
    // itself keeps its list.
    if (path.status != NetworkPathStatus::satisfied) path.availableInterfaces.clear();
    return path;
}

void setNetworkPath(NetworkPathStatus status, std::vector<NetworkInterface> interfaces) {
    updateDeviceProfile([&](DeviceProfile& p) {
        p.networkStatus = status;
        p.networkInterfaces = std::move(interfaces);
    });
    // Strong references are collected under the lock and used after it, so no monitor dies during
    // the round and deliver never runs with the list locked.
    std::vector<std::shared_ptr<NWPathMonitor>> live;
    {
        std::lock_guard lock(monitorsMutex());
        std::erase_if(monitors(), [](const auto& w) { return w.expired(); });
        for (auto& w : monitors())
            if (auto m = w.lock()) live.push_back(m);
    }
    const NWPath path = currentNetworkPath();
    for (auto& m : live) m->deliver(path);
}

std::shared_ptr<NWPathMonitor> NWPathMonitor::make() {
    return std::shared_ptr<NWPathMonitor>(new NWPathMonitor());
}

NWPathMonitor::~NWPathMonitor() = default;

void NWPathMonitor::start(std::shared_ptr<Executor> queue) {
    {
        std::lock_guard lock(mutex_);
        if (started_) return;
        started_ = true;
        queue_ = std::move(queue);
    }
    {
        std::lock_guard lock(monitorsMutex());
        // Registered before the first delivery, so a change that lands between the two steps still
        // reaches this monitor.
        monitors().push_back(weak_from_this());
    }
    deliver(currentNetworkPath());
}

void NWPathMonitor::cancel() {
    std::lock_guard lock(mutex_);
    // The entry in the global list remains; deliver drops paths while this flag is false.
    started_ = false;
    queue_.reset();
}

NWPath NWPathMonitor::currentPath() const { return currentNetworkPath(); }

void NWPathMonitor::deliver(const NWPath& path) {
    std::shared_ptr<Executor> queue;
    {
        std::lock_guard lock(mutex_);
        if (!started_) return;
        queue = queue_;
    }
    // A queued update holds the monitor weakly, so it cannot prolong the monitor's life.
    std::weak_ptr<NWPathMonitor> weak = weak_from_this();
    queue->enqueue([weak, path] {
        auto self = weak.lock();
        if (!self) return;
        {
            std::lock_guard lock(self->mutex_);
            // Checked again because cancel may have run while the job waited in the queue. The
            // lock is released before the handler is called, so the handler may call cancel.
            if (!self->started_) return;
        }
        if (self->pathUpdateHandler) self->pathUpdateHandler(path);
    });
}

// ---- reachability notifier -------------------------------------------------

namespace {
ReachabilityNotifier::Connection connectionOf(const NWPath& path) {
    if (path.status != NetworkPathStatus::satisfied) return ReachabilityNotifier::Connection::unavailable;
    // Cellular is reported only when it is the sole kind of link among these three: cellular with
    // wifi gives wifi, and so does a satisfied path with an empty interface list.
    if (path.usesInterfaceType(NetworkInterface::cellular) && !path.usesInterfaceType(NetworkInterface::wifi) &&
        !path.usesInterfaceType(NetworkInterface::wiredEthernet))
        return ReachabilityNotifier::Connection::cellular;
    return ReachabilityNotifier::Connection::wifi;
}
}  // namespace

ReachabilityNotifier::ReachabilityNotifier() = default;

ReachabilityNotifier::~ReachabilityNotifier() { stopNotifier(); }

bool ReachabilityNotifier::startNotifier() {
    if (monitor_) return true;
    monitor_ = NWPathMonitor::make();
    // The handler captures a raw this, which is why the destructor stops the monitor.
    monitor_->pathUpdateHandler = [this](const NWPath& path) {
        auto connection = connectionOf(path);
        if (connection == Connection::unavailable) {
            if (whenUnreachable) whenUnreachable(connection);
        } else if (whenReachable) {
            whenReachable(connection);
        }
    };
    monitor_->start(MainExecutor::sharedPtr());
    return true;
}

void ReachabilityNotifier::stopNotifier() {
    if (monitor_) monitor_->cancel();
    monitor_.reset();
}

ReachabilityNotifier::Connection ReachabilityNotifier::connection() const {
    return connectionOf(currentNetworkPath());
}

}  // namespace platform::net
