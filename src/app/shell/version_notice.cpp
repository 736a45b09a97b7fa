/*
 * Fetches the version-information file over HTTP, saves it in the given folder and checks it
 * against this build. finished then reports either the notice that was shown or an empty string.
 * Once start has returned true, every path ends with exactly one call to finished.
 */
#include "shell/version_notice.hpp"

#include "common/app_hooks.hpp"
#include "release/ladder.hpp"
#include "shell/after_logon.hpp"
#include "shell/version_info.hpp"

#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSaveFile>
#include <QUrl>
#include <QWidget>

namespace zav::app {

VersionNotice::VersionNotice(QWidget* window, std::filesystem::path folder, shell::DeploymentSettings deployment)
    : QObject(window), window_(window), folder_(std::move(folder)),
      deployment_(std::move(deployment)) {}

bool VersionNotice::start() {
    const QUrl url(qs(deployment_.versionInfoUrl));
    // An empty or invalid address reports an empty result right away, so callers waiting on
    // finished are never left hanging.
    if (deployment_.versionInfoUrl.empty() || !url.isValid()) {
        if (finished) finished({});
        return false;
    }
    // The network manager is created on first use and kept for later calls.
    if (!net_) net_ = new QNetworkAccessManager(this);
    QNetworkRequest request(url);
    request.setTransferTimeout(kTimeoutMs);
    request.setHeader(QNetworkRequest::UserAgentHeader, QStringLiteral("zavdts"));
    QNetworkReply* reply = net_->get(request);
    connect(reply, &QNetworkReply::finished, this, [this, reply] {
        reply->deleteLater();
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        // A status of 0 means the reply carried no HTTP status and is accepted; any other status
        // besides 200 counts as a failure.
        if (reply->error() != QNetworkReply::NoError || (status != 0 && status != 200)) {
            if (finished) finished({});
            return;
        }
        fetched(reply->readAll());
    });
    return true;
}

void VersionNotice::fetched(const QByteArray& body) {
    const auto file = folder_ / shell::kVersionInfoFile;
    QSaveFile out(QString::fromStdString(file.string()));
    // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed
    // write leaves the earlier file untouched.
    if (!out.open(QIODevice::WriteOnly) || out.write(body) != body.size() || !out.commit()) {
        if (finished) finished({});
        return;
    }
    QString shown;
    try {
        // An exception from the check is shown as an error, and finished is still called with an
        // empty notice.
        if (const auto notice = shell::checaversaoinfo(file, deployment_.site, shell::kCMPTAberta, release::kVersaoPrograma)) {
            shown = qs(*notice);
            hooks().information(window_, shown, QString::fromUtf8(kAppTitle));
        }
    } catch (const std::exception& e) {
        hooks().error(window_, QString::fromUtf8(e.what()), QString::fromUtf8(kAppTitle));
    }
    if (finished) finished(shown);
}

} // namespace zav::app
