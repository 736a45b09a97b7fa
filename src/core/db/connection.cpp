#include "db/connection.hpp"

#include "db/charset.hpp"
#include "db/fb_internal.hpp"

#include <ibase.h>

#include <cctype>

using namespace Firebird;

namespace zav::db {

bool isRemoteName(const std::string& database) {
    const auto colon = database.find(':');
    if (colon == std::string::npos || colon == 0) return false;
    // "C:\dir" or "C:/dir" is a local drive letter, not a server.
    if (colon == 1 && std::isalpha(static_cast<unsigned char>(database[0])) && database.size() > 2 &&
        (database[2] == '\\' || database[2] == '/'))
        return false;
    return true;
}

namespace {

IXpbBuilder* buildDpb(ThrowStatusWrapper* st, const ConnectParams& p, bool create) {
    IXpbBuilder* dpb = detail::util()->getXpbBuilder(st, IXpbBuilder::DPB, nullptr, 0);
    dpb->insertString(st, isc_dpb_user_name, p.user.empty() ? "SYSDBA" : p.user.c_str());
    if (!p.password.empty()) dpb->insertString(st, isc_dpb_password, utf8ToCp1252(p.password).c_str());
    dpb->insertString(st, isc_dpb_lc_ctype, p.charset.c_str());
    // A plain path must never slip through to a server: force the embedded engine.
    if (!isRemoteName(p.database)) dpb->insertString(st, isc_dpb_config, "Providers=Engine12");
    if (create) {
        dpb->insertInt(st, isc_dpb_sql_dialect, static_cast<int>(detail::kDialect));
        dpb->insertString(st, isc_dpb_set_db_charset, p.charset.c_str());
        dpb->insertInt(st, isc_dpb_force_write, p.forcedWrites ? 1 : 0);
    }
    return dpb;
}

} // namespace

Connection::~Connection() {
    try {
        detach();
    } catch (...) {
        // A destructor cannot report; the engine releases the attachment anyway.
    }
}

Connection::Connection(Connection&& o) noexcept : att_(o.att_), params_(std::move(o.params_)) { o.att_ = nullptr; }

Connection& Connection::operator=(Connection&& o) noexcept {
    if (this != &o) {
        try {
            detach();
        } catch (...) {
        }
        att_ = o.att_;
        params_ = std::move(o.params_);
        o.att_ = nullptr;
    }
    return *this;
}

Connection Connection::attach(const ConnectParams& params) {
    IAttachment* att = detail::call(
        [&](ThrowStatusWrapper* st) {
            IXpbBuilder* dpb = buildDpb(st, params, false);
            IAttachment* a = nullptr;
            try {
                a = detail::master()->getDispatcher()->attachDatabase(
                    st, utf8ToCp1252(params.database).c_str(), dpb->getBufferLength(st), dpb->getBuffer(st));
            } catch (...) {
                dpb->dispose();
                throw;
            }
            dpb->dispose();
            return a;
        });
    return Connection(att, params);
}

Connection Connection::create(const ConnectParams& params, int pageSize) {
    IAttachment* att = detail::call([&](ThrowStatusWrapper* st) {
        IXpbBuilder* dpb = buildDpb(st, params, true);
        dpb->insertInt(st, isc_dpb_page_size, pageSize);
        IAttachment* a = nullptr;
        try {
            a = detail::master()->getDispatcher()->createDatabase(
                st, utf8ToCp1252(params.database).c_str(), dpb->getBufferLength(st), dpb->getBuffer(st));
        } catch (...) {
            dpb->dispose();
            throw;
        }
        dpb->dispose();
        return a;
    });
    return Connection(att, params);
}

void Connection::detach() {
    if (!att_) return;
    IAttachment* a = att_;
    att_ = nullptr;
    try {
        // On success the engine releases the interface itself.
        detail::call([&](ThrowStatusWrapper* st) { a->detach(st); });
    } catch (...) {
        a->release();
        throw;
    }
}

void Connection::dropDatabase() {
    if (!att_) return;
    IAttachment* a = att_;
    att_ = nullptr;
    try {
        detail::call([&](ThrowStatusWrapper* st) { a->dropDatabase(st); });
    } catch (...) {
        a->release();
        throw;
    }
}

std::string serverVersion(const std::string& database, const std::string& user, const std::string& password) {
    std::string service = "service_mgr";
    if (isRemoteName(database)) service = database.substr(0, database.find(':')) + ":service_mgr";
    return detail::call([&](ThrowStatusWrapper* st) {
        IXpbBuilder* spb = detail::util()->getXpbBuilder(st, IXpbBuilder::SPB_ATTACH, nullptr, 0);
        spb->insertString(st, isc_spb_user_name, user.empty() ? "SYSDBA" : user.c_str());
        if (!password.empty()) spb->insertString(st, isc_spb_password, password.c_str());
        if (!isRemoteName(database)) spb->insertString(st, isc_spb_config, "Providers=Engine12");
        IService* svc = nullptr;
        try {
            svc = detail::master()->getDispatcher()->attachServiceManager(st, service.c_str(),
                                                                           spb->getBufferLength(st),
                                                                           spb->getBuffer(st));
        } catch (...) {
            spb->dispose();
            throw;
        }
        spb->dispose();
        const unsigned char items[] = {isc_info_svc_server_version};
        unsigned char buf[512] = {};
        std::string version;
        try {
            svc->query(st, 0, nullptr, sizeof items, items, sizeof buf, buf);
            if (buf[0] == isc_info_svc_server_version) {
                const unsigned len = static_cast<unsigned>(isc_portable_integer(buf + 1, 2));
                version.assign(reinterpret_cast<const char*>(buf + 3), std::min<unsigned>(len, sizeof buf - 3));
            }
            svc->detach(st);
        } catch (...) {
            svc->release();
            throw;
        }
        return version;
    }, "services");
}

} // namespace zav::db
