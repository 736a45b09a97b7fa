/*
 * Wraps one engine transaction on a connection. start(), called directly or through handle(),
 * builds the transaction parameter buffer from the options and asks the connection for the engine
 * handle. commit() and rollback() clear that handle again, while the retaining variants keep it. A
 * non-null tra_ marks the transaction active, and every method except start returns at once when
 * it is null.
 */
#include "db/transaction.hpp"

#include "db/connection.hpp"
#include "db/fb_internal.hpp"

#include <ibase.h>

using namespace Firebird;

namespace zav::db {

Transaction::Transaction(Connection& connection, TransactionOptions options)
    : connection_(connection), options_(options) {}

Transaction::~Transaction() {
    if (!tra_) return;
    try {
        rollback();
    } catch (...) {
        // Nothing to report from a destructor; the engine rolls back on detach anyway.
    }
}

void Transaction::start() {
    if (tra_) return;
    if (!connection_.attached()) throw Error("A conexão com o banco de dados não está aberta.");
    // The buffer is disposed of on both the success and the failure path, so a failed start leaves
    // tra_ null.
    tra_ = detail::call([&](ThrowStatusWrapper* st) {
        IXpbBuilder* tpb = detail::util()->getXpbBuilder(st, IXpbBuilder::TPB, nullptr, 0);
        tpb->insertTag(st, options_.readOnly ? isc_tpb_read : isc_tpb_write);
        if (options_.snapshot) {
            tpb->insertTag(st, isc_tpb_concurrency);
        } else {
            tpb->insertTag(st, isc_tpb_read_committed);
            tpb->insertTag(st, isc_tpb_rec_version);
        }
        tpb->insertTag(st, options_.wait ? isc_tpb_wait : isc_tpb_nowait);
        ITransaction* t = nullptr;
        try {
            t = connection_.handle()->startTransaction(st, tpb->getBufferLength(st), tpb->getBuffer(st));
        } catch (...) {
            tpb->dispose();
            throw;
        }
        tpb->dispose();
        return t;
    });
}

ITransaction* Transaction::handle() {
    start();
    return tra_;
}

void Transaction::commit() {
    if (!tra_) return;
    detail::call([&](ThrowStatusWrapper* st) { tra_->commit(st); });
    // If commit throws, tra_ stays set, so the destructor still rolls back.
    tra_ = nullptr;  // released by the engine on success
}

void Transaction::commitRetaining() {
    if (!tra_) return;
    detail::call([&](ThrowStatusWrapper* st) { tra_->commitRetaining(st); });
}

void Transaction::rollback() {
    if (!tra_) return;
    // tra_ is cleared before the call, so even a failed rollback leaves the object inactive; the
    // handle is then released here and the error propagates.
    ITransaction* t = tra_;
    tra_ = nullptr;
    try {
        detail::call([&](ThrowStatusWrapper* st) { t->rollback(st); });
    } catch (...) {
        t->release();
        throw;
    }
}

void Transaction::rollbackRetaining() {
    if (!tra_) return;
    detail::call([&](ThrowStatusWrapper* st) { tra_->rollbackRetaining(st); });
}

} // namespace zav::db
