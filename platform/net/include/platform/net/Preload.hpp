#pragma once
// libcurl is opened by the first transfer (src/CurlLibrary.cpp). A program
// that knows it will go on the network soon (the host, whose app starts its
// first requests during launch) can have it opened on a thread of its own
// meanwhile, so that the first transfer does not wait for some thirty
// libraries to be loaded and relocated. Nothing else changes: a transfer
// that comes first simply waits for the same single opening.
namespace platform::net {

/// Starts opening libcurl in the background; later calls do nothing.
void preloadTransportLibrary();

}  // namespace platform::net
