/*
 * Keeps the version check and the database-wide busy lock held in the single TB_CONTROLE row. The
 * constructor checks the versions and, when they match, reads the control state. TentaBloquear
 * takes the lock with a conditional update and marks its connection with a session variable.
 * DonosAtivos finds other connections carrying that mark through the monitoring tables, so
 * BloqueioAbandonado can tell when a lock outlived its program. Every change is committed through
 * ConfirmaTransacoes on confirm_.
 */
#include "shell/controle.hpp"

#include "db/db_error.hpp"
#include "shell/module_lock.hpp"
#include "db/statement.hpp"
#include "db/transaction.hpp"
#include "util/text.hpp"

#include <chrono>
#include <thread>

namespace zav::shell {

using util::rtrim;

// 450 gives "4.50" and 5 gives ".5"; beta 1 adds " Beta" and beta 3 adds " Beta 3".
std::string TextoVersao(int versao, int beta) {
    if (versao == -1) return "inexistente";
    std::string t = std::to_string(versao);
    if (t.size() >= 2) t.insert(t.size() - 2, ".");
    else t.insert(0, ".");
    if (beta > 0) t += " Beta";
    if (beta > 1) t += " " + std::to_string(beta);
    return t;
}

// Null or inactive transactions are skipped. A failed commit is rolled back, the answer becomes
// false, and the remaining transactions are still committed.
bool ConfirmaTransacoes(const std::vector<db::Transaction*>& transactions) {
    bool ok = true;
    for (db::Transaction* t : transactions) {
        if (!t || !t->active()) continue;
        try {
            t->commit();
        } catch (...) {
            ok = false;
            try {
                t->rollback();
            } catch (...) {
                // The transaction is gone either way; the caller learns of it from the answer.
            }
        }
    }
    return ok;
}

// confirm_ holds only this transaction. On a version mismatch Beta is reset to 0 and LeControle is
// not run.
TControle::TControle(db::Transaction& transaction, int versaoBD, int beta, int versaoPrograma)
    : VersaoPrograma(versaoPrograma), Beta(beta), VersaoBD(versaoBD), tr_(transaction), confirm_{&transaction} {
    if (ChecaVersoes()) LeControle(true);
    else Beta = 0;
}

bool TControle::ChecaVersoes() {
    db::Statement st(tr_, "Select * from TB_CONTROLE");
    auto rs = st.open();
    const bool row = rs.next();
    bool answer = false;
    // Without the CTR_VERSAO_ZAVD column, the version fields keep their previous values and the
    // answer stays false. With the column but no row, every version reads as 0.
    if (rs.hasColumn("CTR_VERSAO_ZAVD")) {
        VersaoProgramaBD = row ? static_cast<int>(rs.integer("CTR_VERSAO_ZAVD")) : 0;
        VersaoBDBD = row ? static_cast<int>(rs.integer("CTR_VERSAO_BDZAV")) : 0;
        VersaoMeraxiBD = row && rs.hasColumn("CTR_VERSAO_MERAXI") ? static_cast<int>(rs.integer("CTR_VERSAO_MERAXI")) : 0;
        ProgramaOk = VersaoProgramaBD == VersaoPrograma;
        BDOk = VersaoBDBD == VersaoBD;
        // PermiteRelease is assigned only when its column exists; otherwise it keeps its previous
        // value.
        if (rs.hasColumn("CTR_PERMITE_RELEASE")) PermiteRelease = row && rtrim(rs.text("CTR_PERMITE_RELEASE")) == "1";
        answer = ProgramaOk && BDOk;
    }
    rs.close();
    VersoesOk = answer;
    return answer;
}

bool TControle::LeControle(bool test) {
    // A cross join with the months not yet concluded: only the first row is read, and with no open
    // month there is no row at all.
    db::Statement st(tr_, "Select C.*, P.PR_CONCLUIDO from TB_CONTROLE C, TB_PR P where P.PR_CONCLUIDO = 'N'");
    auto rs = st.open();
    const bool row = rs.next();
    const std::string concluido = row ? rtrim(rs.text("PR_CONCLUIDO")) : std::string();
    ProcessamentoAtivo = concluido == "N";
    // CTR_MODULO_ATIVO is read only when a row exists, which ProcessamentoAtivo implies.
    ModuloAtivo = ProcessamentoAtivo ? rtrim(rs.text("CTR_MODULO_ATIVO")) : std::string("Não há Processamento Ativo");
    EmAtualizacao = row && rtrim(rs.text("CTR_IN_ATU_BD")) == "S";
    Contador = row ? static_cast<int>(rs.integer("CTR_CT_ATU_BD")) : 0;
    rs.close();
    // Returns true while an update is marked; otherwise true only when test is set and there is no
    // open month.
    if (EmAtualizacao) return true;
    return test && concluido.empty();
}

void TControle::BloqueiaModulo(const std::string& nome) {
    ModuloAtivo = nome;
    // The module name travels as a parameter, so no name can change the statement.
    db::Statement st(tr_, "Update TB_CONTROLE set CTR_IN_ATU_BD = 'S', CTR_CT_ATU_BD = :pCONTADOR,"
                          " CTR_MODULO_ATIVO = :pMODULO");
    // The counter is written as the object holds it, from an earlier reading; it is not
    // incremented here.
    st.set("pCONTADOR", static_cast<std::int64_t>(Contador)).set("pMODULO", nome);
    st.execute();
    ConfirmaTransacoes(confirm_);
}

void TControle::LiberaBloqueio() {
    {
        // The counter is read again from the database rather than taken from the object.
        db::Statement st(tr_, "select CTR_CT_ATU_BD from TB_CONTROLE");
        auto rs = st.open();
        Contador = rs.next() ? static_cast<int>(rs.integer(0)) : 0;
        rs.close();
    }
    // The counter never goes below zero. From 2 it drops to 1 and only the count is written; from
    // 1 it drops to 0, and the flag and module are cleared as well.
    if (Contador > 0) --Contador;
    std::string sql = "Update TB_CONTROLE set\n";
    if (Contador == 0) sql += " CTR_IN_ATU_BD = 'N',\n CTR_MODULO_ATIVO = null,\n";
    sql += " CTR_CT_ATU_BD = :pCONTADOR";
    db::Statement st(tr_, sql);
    st.set("pCONTADOR", static_cast<std::int64_t>(Contador));
    st.execute();
    ConfirmaTransacoes(confirm_);
    if (Contador == 0) ModuloAtivo.clear();
}

bool TControle::LeBloqueio() {
    db::Statement st(tr_, "select CTR_IN_ATU_BD, CTR_MODULO_ATIVO, CTR_CT_ATU_BD from TB_CONTROLE");
    auto rs = st.open();
    const bool row = rs.next();
    EmAtualizacao = row && rtrim(rs.text(0)) == "S";
    // The module is read only while the flag is 'S'.
    ModuloAtivo = EmAtualizacao && !rs.isNull(1) ? rtrim(rs.text(1)) : std::string();
    Contador = row && !rs.isNull(2) ? static_cast<int>(rs.integer(2)) : 0;
    rs.close();
    return EmAtualizacao;
}

namespace {

// Each connection that takes the lock marks itself with this session variable, which the
// engine drops with the connection however the program ends. A lock of one of this program's
// own modules whose holder no longer has a connection was left by a program that was killed.
constexpr const char* kMarca = "ZAVDTS_MODULO";
// The marks of the other connections.
constexpr const char* kOutrasMarcadas =
    "select v.mon$attachment_id, v.mon$variable_value from mon$context_variables v "
    "where v.mon$variable_name = 'ZAVDTS_MODULO' and v.mon$attachment_id <> current_connection";

// The modules whose connection carries the mark while they hold the lock.
bool moduloMarcado(const std::string& modulo) { return modulo == kModuloImportandoDTS || modulo == kModuloGerandoReduzida; }

// Setting the variable to NULL, done for an empty name, removes it, so kOutrasMarcadas no longer
// lists this connection.
void marcaConexao(db::Transaction& tr, const std::string& nome) {
    db::Statement st(tr, "select rdb$set_context('USER_SESSION', 'ZAVDTS_MODULO', :pMODULO) from rdb$database");
    if (nome.empty()) st.setNull("pMODULO");
    else st.set("pMODULO", nome);
    auto rs = st.open();
    rs.next();
    rs.close();
}

} // namespace

bool TControle::TentaBloquear(const std::string& nome) {
    // Another station taking it in the same instant holds the row for the moment of its own
    // commit, and a holder may give it back between our update and our read: try again a few
    // times before counting the lock as held by another.
    for (int attempt = 0;; ++attempt) {
        try {
            // The mark is set before the update, so a connection that wins the lock is already
            // visible to the other stations' check.
            marcaConexao(tr_, nome);
            // The row is taken when it is not marked busy, or when one of the two marked modules
            // holds it and no other connection carries the mark.
            db::Statement st(tr_, std::string("update TB_CONTROLE set CTR_IN_ATU_BD = 'S', CTR_MODULO_ATIVO = :pMODULO "
                                              "where CTR_IN_ATU_BD is distinct from 'S' "
                                              "or (CTR_MODULO_ATIVO in (:pIMPORTA, :pREDUZIDA) and not exists (") +
                                      kOutrasMarcadas + "))");
            st.set("pMODULO", nome).set("pIMPORTA", std::string(kModuloImportandoDTS)).set("pREDUZIDA", std::string(kModuloGerandoReduzida));
            const auto taken = st.execute();
            ConfirmaTransacoes(confirm_);
            if (taken > 0) {
                ModuloAtivo = nome;
                EmAtualizacao = true;
                return true;
            }
            // Lost: the mark is removed and the holder is read, so EmAtualizacao, ModuloAtivo and
            // Contador describe the holder.
            marcaConexao(tr_, "");
            LeBloqueio();
            tr_.commit();
            // The counter is shared with the conflict path below, so there are at most 41 tries in
            // all.
            if (EmAtualizacao || attempt >= 40) return false;
            // Freed in the meantime: try to take it again.
        } catch (const db::Error& e) {
            // Only update conflicts are retried, after a rollback and a 50 ms pause; any other
            // database error is rethrown.
            if (!e.isUpdateConflict() || attempt >= 40) throw;
            tr_.rollback();
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    }
}

void TControle::LiberaSeDono(const std::string& nome) {
    // The row is cleared only when this module name holds it. The mark and the object's state are
    // cleared even when no row matched.
    db::Statement st(tr_, "update TB_CONTROLE set CTR_IN_ATU_BD = 'N', CTR_MODULO_ATIVO = null "
                          "where CTR_IN_ATU_BD = 'S' and CTR_MODULO_ATIVO = :pMODULO");
    st.set("pMODULO", nome);
    st.execute();
    marcaConexao(tr_, "");
    ConfirmaTransacoes(confirm_);
    ModuloAtivo.clear();
    EmAtualizacao = false;
}

std::vector<TControle::DonoBloqueio> TControle::DonosAtivos() {
    std::vector<DonoBloqueio> donos;
    // Own connection is excluded by kOutrasMarcadas; the left join keeps marks whose attachment
    // row is missing, with null details.
    db::Statement st(tr_, std::string("select m.conexao, m.modulo, a.mon$user, a.mon$remote_address, a.mon$remote_process, "
                                      "a.mon$remote_pid from (") + kOutrasMarcadas +
                              ") m (conexao, modulo) left join mon$attachments a on a.mon$attachment_id = m.conexao "
                              "order by m.conexao");
    auto rs = st.open();
    while (rs.next()) {
        DonoBloqueio d;
        d.conexao = rs.integer(0);
        d.modulo = rs.isNull(1) ? std::string() : rtrim(rs.text(1));
        d.usuario = rs.isNull(2) ? std::string() : rtrim(rs.text(2));
        d.endereco = rs.isNull(3) ? std::string() : rtrim(rs.text(3));
        d.processo = rs.isNull(4) ? std::string() : rtrim(rs.text(4));
        // "app.exe" with pid 42 gives "app.exe (pid 42)"; with no process name the result is "pid
        // 42".
        if (!rs.isNull(5)) d.processo += (d.processo.empty() ? "pid " : " (pid ") + std::to_string(rs.integer(5)) + (d.processo.empty() ? "" : ")");
        donos.push_back(std::move(d));
    }
    rs.close();
    // The monitoring shows one picture per transaction: the next reading must see a new one.
    tr_.commit();
    return donos;
}

// Any other connection's mark counts, whatever module it names. DonosAtivos commits tr_ as a side
// effect.
bool TControle::BloqueioAbandonado() { return EmAtualizacao && moduloMarcado(ModuloAtivo) && DonosAtivos().empty(); }

std::string TControle::TextoDono(const DonoBloqueio& d) {
    std::string t = "conexão " + std::to_string(d.conexao);
    if (!d.usuario.empty()) t += ", usuário " + d.usuario;
    if (!d.endereco.empty()) t += ", " + d.endereco;
    if (!d.processo.empty()) t += ", " + d.processo;
    return t;
}

std::string TControle::TextoOcupado() const {
    std::string t = "Sistema ocupado.\r\n" + ModuloAtivo;
    // With a counter of 2 the text ends "X ( 2 )"; a counter of zero adds nothing.
    if (Contador > 0) t += " ( " + std::to_string(Contador) + " )";
    return t;
}

} // namespace zav::shell
