// quorvo: the headless host. It boots the platform (data root, container,
// virtual clock), starts the built-in sandbox backend unless told to use
// another, and drives the app from the console or a script.
#include <sqlite3.h>

#include <iostream>
#include <variant>

#include "host/HostOptions.hpp"
#include "host/StartupCosts.hpp"

int main(int argc, char** argv) {
    quorvo::host::StartupCosts::process().phaseEnded("initialisers");
    // Before any database opens: SQLite keeps no count of the memory it
    // holds (nothing here asks it, nor sets it a heap limit), so that none of
    // its allocations takes the process-wide lock that count needs; the
    // sandbox's first fill makes about 10% fewer instructions.
    sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0);
    auto parsed = quorvo::host::parseHostOptions(argc, argv, std::cout, std::cerr);
    if (const int* status = std::get_if<int>(&parsed)) return *status;
    quorvo::host::StartupCosts::process().phaseEnded("options");
    return quorvo::host::runHost(std::get<quorvo::host::HostOptions>(parsed));
}
