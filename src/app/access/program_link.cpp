/*
 * Each ProgramLink listens on its own local socket in a shared folder. announce opens a
 * short-lived connection to every other socket file there, writes one encoded line and
 * disconnects. Incoming lines are split at newlines, decoded and passed to handle. handle drops
 * messages from another application or user, keeps the partner set current and hands the command's
 * own fields to received. Until setIdentity sets a non-zero user, nothing received is taken up.
 */
#include "access/program_link.hpp"

#include <QCoreApplication>
#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>

namespace zav::app {

ProgramLink::ProgramLink(QString folder, QString name, QObject* parent)
    : QObject(parent), folder_(std::move(folder)), name_(std::move(name)) {
    if (folder_.isEmpty()) folder_ = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (name_.isEmpty()) {
        // One socket per carrier of access control; a second one in the same process gets a suffix.
        static int instances = 0;
        name_ = QString::fromStdString(access::link::socketName(QCoreApplication::applicationPid()));
        if (instances++ > 0) name_ += QStringLiteral("-%1").arg(instances);
    }
    QDir().mkpath(folder_);
    server_ = new QLocalServer(this);
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    // Clears a leftover server at the same path, which would otherwise make listen fail.
    QLocalServer::removeServer(socketPath());
    server_->listen(socketPath());
    connect(server_, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* s = server_->nextPendingConnection()) {
            // readyRead may bring part of a line or several lines. Only complete lines are
            // handled, and chopped(1) drops their trailing newline.
            connect(s, &QLocalSocket::readyRead, this, [this, s] {
                while (s->canReadLine()) handle(QString::fromUtf8(s->readLine()).chopped(1));
            });
            connect(s, &QLocalSocket::disconnected, s, &QObject::deleteLater);
        }
    });
}

ProgramLink::~ProgramLink() {
    if (server_) server_->close();
}

bool ProgramLink::listening() const { return server_ && server_->isListening(); }
QString ProgramLink::socketPath() const { return QDir(folder_).filePath(name_); }

void ProgramLink::setIdentity(std::int64_t appId, std::int64_t userId) {
    appId_ = appId;
    userId_ = userId;
    // Logging off empties the partners, because handle takes up nothing, not even a PartnerLeft,
    // while userId_ is 0.
    if (userId == 0) partners_.clear();
}

void ProgramLink::announce(int command, const std::vector<std::string>& fields) {
    access::link::Message m;
    m.command = command;
    // The first three fields are always application id, user id and socket name; handle reads them
    // back by position. Example: appId 7, userId 3, extra {"x"} gives {"7","3",name,"x"}.
    m.fields = {std::to_string(appId_), std::to_string(userId_), name_.toStdString()};
    m.fields.insert(m.fields.end(), fields.begin(), fields.end());
    const QByteArray line = QByteArray::fromStdString(access::link::encode(m)) + '\n';
    // QDir::System is needed because on Unix sockets are listed only as system files.
    const auto entries = QDir(folder_).entryList(QDir::System | QDir::Files | QDir::Hidden);
    for (const QString& entry : entries) {
        if (entry == name_ || !access::link::isSocketName(entry.toStdString())) continue;
        auto* s = new QLocalSocket(this);
        connect(s, &QLocalSocket::connected, s, [s, line] {
            s->write(line);
            s->disconnectFromServer();
        });
        connect(s, &QLocalSocket::disconnected, s, &QObject::deleteLater);
        // A socket file nobody listens on fails to connect, and its socket object is deleted here.
        connect(s, &QLocalSocket::errorOccurred, s, [s](QLocalSocket::LocalSocketError) { s->deleteLater(); });
        s->connectToServer(QDir(folder_).filePath(entry));
    }
}

void ProgramLink::handle(const QString& line) {
    const auto m = access::link::decode(line.toStdString());
    if (!m || m->fields.size() < 3) return;
    // Only partners: the same application and the same user, both logged on.
    if (userId_ == 0 || m->fields[0] != std::to_string(appId_) || m->fields[1] != std::to_string(userId_)) return;
    const QString from = QString::fromStdString(m->fields[2]);
    if (m->command == access::link::PartnerRegister) partners_.insert(from);
    if (m->command == access::link::PartnerLeft) partners_.erase(from);
    // The receiver sees only the fields after the three identity fields.
    if (received) received(m->command, std::vector<std::string>(m->fields.begin() + 3, m->fields.end()));
}

} // namespace zav::app
