#pragma once
// Internal to the database layer: access to the client library's master interface and the
// translation of its status vectors into db::Error.
#include "db/db_error.hpp"

#include <firebird/Interface.h>

#include <string>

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

constexpr unsigned kDialect = 1;
constexpr unsigned kCharsetWin1252 = 53;

} // namespace zav::db::detail
