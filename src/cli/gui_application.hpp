#pragma once

namespace zav::cli {

// Painting text and charts needs Qt's GUI module (and, for charts, its widgets), never a
// display: the offscreen platform serves in every case, so a DISPLAY naming no X server (ssh,
// cron) or an unusable QT_QPA_PLATFORM cannot end the program. Made once per process; `widgets`
// makes it a widgets application (the first call decides).
void ensureGuiApplication(bool widgets = false);

} // namespace zav::cli
