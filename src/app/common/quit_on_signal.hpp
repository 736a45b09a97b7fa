#pragma once
namespace zav::app {
// SIGINT, SIGTERM and SIGHUP end the program through its event loop, after the database
// engine's work in hand was cancelled (never inside the engine). main() installs the signal
// handling before the toolkit starts its threads.
void quitOnSignals();
}
