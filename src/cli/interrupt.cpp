#include "interrupt.hpp"

#include "db/interrupt.hpp"

namespace zav::cli {

// main() hands the signals to the database layer's handling before anything else runs.
void catchInterrupt() { db::installInterruptHandling(); }

bool interruptRequested() { return db::interruptRequested(); }

} // namespace zav::cli
