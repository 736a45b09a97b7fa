#pragma once
class QApplication;

namespace zav::app {
// Portuguese texts of Qt's own dialogs (standard buttons, file chooser), when installed.
void installTranslations(QApplication& app);
}
