#pragma once
// The new-version notice: fetches the version-information file from the address in
// zavdts.conf in the background (short timeout) into the settings folder, then shows the
// notice when a newer version of this competência exists. Any failure of the fetch is silent;
// without an address nothing is fetched.
#include "shell/settings.hpp"

#include <QObject>

#include <filesystem>
#include <functional>

class QNetworkAccessManager;
class QWidget;

namespace zav::app {

class VersionNotice : public QObject {
public:
    static constexpr int kTimeoutMs = 5000;

    VersionNotice(QWidget* window, std::filesystem::path folder, shell::DeploymentSettings deployment);
    // Starts the fetch; answers false when there is no address (nothing is fetched).
    bool start();
    // Called when the check has ended, with the notice shown or nothing (for tests).
    std::function<void(const QString& notice)> finished;

private:
    void fetched(const QByteArray& body);

    QWidget* window_;
    std::filesystem::path folder_;
    shell::DeploymentSettings deployment_;
    QNetworkAccessManager* net_ = nullptr;
};

} // namespace zav::app
