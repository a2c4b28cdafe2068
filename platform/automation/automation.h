// The test driver's channel: when KV_AUTOMATION names a socket path the program listens there
// (Unix stream socket, mode 0600, removed at exit) and serves one JSON request a line.
#pragma once

namespace kv::automation {
// Starts serving when KV_AUTOMATION is set; does nothing otherwise.
void startFromEnvironment();
void stop();
} // namespace kv::automation
