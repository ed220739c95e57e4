#pragma once

#include <functional>

// SIGTERM and SIGINT (a shutdown, a service manager, Ctrl+C on the terminal) end the till
// cleanly. Both are blocked in every thread from the start, so that no library's own handler
// (the embedded database engine shuts its connections down on them and lets the program run
// on) ever sees them; one thread waits for them and hands them to the event loop, where
// aoencerrar runs on the user-interface thread, between two events.
//
// Call first in main, before any thread starts (threads inherit the blocked signals).
void bloqueiasinaisdeencerramento();
// Starts the waiting thread; aoencerrar runs once, on the first signal.
void aguardasinaisdeencerramento(std::function<void()> aoencerrar);
