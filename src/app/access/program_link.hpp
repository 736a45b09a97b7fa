#pragma once
// The link between running programs that carry access control, over local sockets in the
// user's runtime folder: each program listens on its own socket; announcements go to every
// other socket there and are taken up by the programs logged on to the same application with
// the same user (the partners).
#include "access/program_link_protocol.hpp"

#include <QObject>
#include <QString>

#include <cstdint>
#include <functional>
#include <set>

class QLocalServer;

namespace zav::app {

class ProgramLink : public QObject {
public:
    // folder: where the sockets live (empty: the user's runtime folder); name: this program's
    // socket (empty: one named after the process).
    explicit ProgramLink(QString folder = {}, QString name = {}, QObject* parent = nullptr);
    ~ProgramLink() override;

    bool listening() const;
    QString socketPath() const;
    // Who is logged on here; 0 when nobody.
    void setIdentity(std::int64_t appId, std::int64_t userId);

    // Sends a command with its fields to every other program; partners act on it.
    void announce(int command, const std::vector<std::string>& fields = {});

    // A partner's message arrived (command and its own fields).
    std::function<void(int command, const std::vector<std::string>& fields)> received;
    // Partners that announced their log-on and have not left.
    const std::set<QString>& partners() const { return partners_; }

private:
    void handle(const QString& line);

    QString folder_;
    QString name_;
    QLocalServer* server_ = nullptr;
    std::int64_t appId_ = 0;
    std::int64_t userId_ = 0;
    std::set<QString> partners_;
};

} // namespace zav::app
