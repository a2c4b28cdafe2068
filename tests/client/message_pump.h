// For tests that run the windowing layer in their own process: the one QApplication of the
// test program and a message pump that serves Qt events and the queued messages.
#pragma once

#include <chrono>
#include <functional>

namespace kvtest {

// The offscreen QApplication of the test program, made on first use and never destroyed: the
// windowing layer's tables outlive every test and hold widgets that must not meet a destroyed
// application at exit.
void ensureApplication();

// Runs the message loop (Qt events, then every queued message) until the condition holds or
// the time is up; whether it held.
bool pumpUntil(const std::function<bool()> &condition,
               std::chrono::milliseconds timeout = std::chrono::seconds(5));
// Runs the message loop for a while, for checks that something does not happen.
void pumpFor(std::chrono::milliseconds duration);

} // namespace kvtest
