#pragma once
// Ctrl+C and SIGTERM as a request to stop long work at its next safe point (the work asks
// through its Progress), instead of ending the program in the middle of it.
namespace zav::cli {

// From here on the two signals only set the request.
void catchInterrupt();
// Whether one of them came.
bool interruptRequested();

} // namespace zav::cli
