#include "sandbox/testing/TrustedSandbox.hpp"

#include "platform/core/Fatal.hpp"
#include "platform/net/HttpTransport.hpp"
#include "platform/testing/World.hpp"

namespace quorvo::sandbox::test {

TrustedSandbox::TrustedSandbox(platform::test::World& world, std::string folder, bool seedDemoData) {
    start(world, std::move(folder), seedDemoData);
}

TrustedSandbox::~TrustedSandbox() { stop(); }

void TrustedSandbox::start(platform::test::World& world, std::string folder, bool seedDemoData) {
    if (sandbox_) platform::fatalError("TrustedSandbox::start: the sandbox is already running");
    Options options{world.containerRoot().parent_path() / folder, 0, seedDemoData};
    // The app's time, as the host's built-in sandbox keeps it: a meeting of
    // "today" falls on the app's day, a call is stamped when the app made it.
    options.clock = [clock = &world.clock()] { return clock->wallNow(); };
    // and its monotonic time, as the host's sandbox keeps the app's uptime.
    options.uptime = [clock = &world.clock()] { return clock->now().time_since_epoch(); };
    auto sandbox = std::make_unique<Sandbox>(std::move(options));
    sandbox->start();
    previousCA_ = platform::net::trustedCAFile();
    sandbox_ = std::move(sandbox);
    trust();
}

void TrustedSandbox::stop() {
    if (!sandbox_) return;
    platform::net::setTrustedCAFile(previousCA_);
    previousCA_.reset();
    sandbox_.reset();
}

void TrustedSandbox::trust() {
    if (sandbox_) platform::net::setTrustedCAFile(sandbox_->caFile());
}

}  // namespace quorvo::sandbox::test
