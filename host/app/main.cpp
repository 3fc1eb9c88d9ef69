// quorvo: the headless host. It boots the platform (data root, container,
// virtual clock), starts the built-in sandbox backend unless told to use
// another, and drives the app from the console or a script.
#include <iostream>
#include <variant>

#include "host/HostOptions.hpp"
#include "host/StartupCosts.hpp"

int main(int argc, char** argv) {
    quorvo::host::StartupCosts::process().phaseEnded("initialisers");
    auto parsed = quorvo::host::parseHostOptions(argc, argv, std::cout, std::cerr);
    if (const int* status = std::get_if<int>(&parsed)) return *status;
    quorvo::host::StartupCosts::process().phaseEnded("options");
    return quorvo::host::runHost(std::get<quorvo::host::HostOptions>(parsed));
}
