/*
 * Turns engine failures into db::Error and hands out the client library's master interface.
 * toError gathers the codes and SQLSTATE from a status vector, and the Error tests match against
 * them. master() prepares the embedded engine before it first fetches the interface.
 */
#include "db/fb_internal.hpp"

#include "db/charset.hpp"
#include "db/engine.hpp"
#include "util/text.hpp"

#include <ibase.h>
#include <iberror.h>

#include <algorithm>
#include <mutex>

namespace zav::db {

bool Error::hasCode(std::intptr_t code) const {
    return std::find(gdsCodes_.begin(), gdsCodes_.end(), code) != gdsCodes_.end();
}
bool Error::isDuplicateKey() const {
    return hasCode(isc_unique_key_violation) || hasCode(isc_no_dup) || sqlState_ == "23000";
}
bool Error::isUpdateConflict() const {
    return hasCode(isc_update_conflict) || hasCode(isc_lock_conflict) || hasCode(isc_deadlock);
}
bool Error::isLoginFailure() const { return hasCode(isc_login) || sqlState_ == "28000"; }
bool Error::isConnectionLost() const {
    return hasCode(isc_network_error) || hasCode(isc_net_read_err) || hasCode(isc_net_write_err) ||
           hasCode(isc_conn_lost) || hasCode(isc_lost_db_connection) || hasCode(isc_att_shutdown) ||
           hasCode(isc_shutdown) || sqlState_.rfind("08", 0) == 0;
}
// Both codes must be present: an I/O error together with a failed file open.
bool Error::isDatabaseNotFound() const { return hasCode(isc_io_error) && hasCode(isc_io_open_err); }

namespace detail {

Firebird::IMaster* master() {
    // The function-local static makes the engine set-up run once, before the first call into the
    // client library.
    static Firebird::IMaster* m = [] {
        prepareEmbeddedEngine();
        return Firebird::fb_get_master_interface();
    }();
    return m;
}

Firebird::IUtil* util() { return master()->getUtilInterface(); }

Error toError(const Firebird::IStatus* status, const std::string& context) {
    const intptr_t* vec = status->getErrors();
    char buf[2048];
    util()->formatStatus(buf, sizeof buf, const_cast<Firebird::IStatus*>(status));
    std::string text = util::rtrim(cp1252ToUtf8(buf));

    std::vector<std::intptr_t> codes;
    // Each vector entry is a kind followed by its value; a counted string takes three slots (kind,
    // length, pointer), and every other kind takes two.
    for (const intptr_t* p = vec; p && *p != isc_arg_end;) {
        const intptr_t kind = p[0];
        if (kind == isc_arg_gds) codes.push_back(p[1]);
        if (kind == isc_arg_cstring) p += 3;
        else p += 2;
    }
    const int sqlCode = static_cast<int>(isc_sqlcode(reinterpret_cast<const ISC_STATUS*>(vec)));
    char state[8] = {};
    fb_sqlstate(state, reinterpret_cast<const ISC_STATUS*>(vec));
    // With context "attach", the text becomes "attach: " followed by the engine's message.
    if (!context.empty()) text = context + ": " + text;
    return Error(text, std::move(codes), sqlCode, state);
}

} // namespace detail
} // namespace zav::db
