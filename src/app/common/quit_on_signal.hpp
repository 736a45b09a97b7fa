#pragma once
namespace zav::app {
// SIGINT and SIGTERM end the program through its event loop (the database engine's own
// handlers would otherwise keep it running).
void quitOnSignals();
}
