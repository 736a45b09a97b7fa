#pragma once
// Internal to the database layer: access to the client library's master interface and the
// translation of its status vectors into db::Error.
#include "db/db_error.hpp"

#include <firebird/Interface.h>

#include <functional>
#include <string>
#include <vector>

namespace zav::db::detail {

Firebird::IMaster* master();
Firebird::IUtil* util();

// Turns a status vector into an Error with the engine's text and codes.
Error toError(const Firebird::IStatus* status, const std::string& context = {});

// Runs fn(status) with a throwing status wrapper and re-throws engine failures as db::Error.
template <typename Fn>
auto call(Fn&& fn, const char* context = nullptr) {
    Firebird::ThrowStatusWrapper status(master()->getStatus());
    try {
        if constexpr (std::is_void_v<decltype(fn(&status))>) {
            fn(&status);
            status.dispose();
        } else {
            auto r = fn(&status);
            status.dispose();
            return r;
        }
    } catch (const Firebird::FbException& e) {
        Error err = toError(e.getStatus(), context ? context : "");
        status.dispose();
        throw err;
    }
}

// The services interface of the server a connection name points to, or of the embedded engine
// when the name has no server part.
Firebird::IService* attachServices(Firebird::ThrowStatusWrapper* st, const std::string& database, const std::string& user,
                                   const std::string& password);
// The path part of a connection name: what the server itself opens.
std::string pathOnServer(const std::string& database);

// Starts a service action on the services interface of `database` (the SPB filled by `action`)
// and reports each line of its output to `progress` until it ends; its failure raises.
void runServiceAction(const std::string& database, const std::string& user, const std::string& password,
                      const std::function<void(Firebird::ThrowStatusWrapper*, Firebird::IXpbBuilder*)>& action,
                      const std::function<void(const std::string&)>& progress, const char* context);

// Runs one of the engine's tools (gbak) in a process of its own, with this process's engine
// set-up and lock folder (inherited from the environment): the embedded engine's services
// inside this process have been seen to bring it down when it ends. Each line of the tool's
// output and errors goes to `progress` (a prompt of the tool does not); a failure calls
// `onFailure` with all the tool wrote (it may raise an error of its own), then raises "what: "
// and the tool's last lines.
void runEngineTool(std::vector<std::string> args, const std::function<void(const std::string&)>& progress,
                   const std::string& what, const std::function<void(const std::string&)>& onFailure = {});

constexpr unsigned kDialect = 1;
constexpr unsigned kCharsetWin1252 = 53;

} // namespace zav::db::detail
