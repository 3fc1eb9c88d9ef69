#pragma once
// Switches the monitoring library's internal diagnostic lines on or off
// (off by default). When on they go to the console sink under the subsystem
// "Tinglet".
namespace tinglet {

void setDiagnosticsEnabled(bool enabled);
bool diagnosticsEnabled();

}  // namespace tinglet
