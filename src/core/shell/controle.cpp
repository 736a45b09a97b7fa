#include "shell/controle.hpp"

#include "db/statement.hpp"
#include "db/transaction.hpp"

namespace zav::shell {

namespace {
std::string rtrim(std::string s) {
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}
} // namespace

std::string TextoVersao(int versao, int beta) {
    if (versao == -1) return "inexistente";
    std::string t = std::to_string(versao);
    if (t.size() >= 2) t.insert(t.size() - 2, ".");
    else t.insert(0, ".");
    if (beta > 0) t += " Beta";
    if (beta > 1) t += " " + std::to_string(beta);
    return t;
}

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
    if (rs.hasColumn("CTR_VERSAO_ZAVD")) {
        VersaoProgramaBD = row ? static_cast<int>(rs.integer("CTR_VERSAO_ZAVD")) : 0;
        VersaoBDBD = row ? static_cast<int>(rs.integer("CTR_VERSAO_BDZAV")) : 0;
        VersaoMeraxiBD = row && rs.hasColumn("CTR_VERSAO_MERAXI") ? static_cast<int>(rs.integer("CTR_VERSAO_MERAXI")) : 0;
        ProgramaOk = VersaoProgramaBD == VersaoPrograma;
        BDOk = VersaoBDBD == VersaoBD;
        if (rs.hasColumn("CTR_PERMITE_RELEASE")) PermiteRelease = row && rtrim(rs.text("CTR_PERMITE_RELEASE")) == "1";
        answer = ProgramaOk && BDOk;
    }
    rs.close();
    VersoesOk = answer;
    return answer;
}

bool TControle::LeControle(bool test) {
    db::Statement st(tr_, "Select C.*, P.PR_CONCLUIDO from TB_CONTROLE C, TB_PR P where P.PR_CONCLUIDO = 'N'");
    auto rs = st.open();
    const bool row = rs.next();
    const std::string concluido = row ? rtrim(rs.text("PR_CONCLUIDO")) : std::string();
    ProcessamentoAtivo = concluido == "N";
    ModuloAtivo = ProcessamentoAtivo ? rtrim(rs.text("CTR_MODULO_ATIVO")) : std::string("Não há Processamento Ativo");
    EmAtualizacao = row && rtrim(rs.text("CTR_IN_ATU_BD")) == "S";
    Contador = row ? static_cast<int>(rs.integer("CTR_CT_ATU_BD")) : 0;
    rs.close();
    if (EmAtualizacao) return true;
    return test && concluido.empty();
}

void TControle::BloqueiaModulo(const std::string& nome) {
    ModuloAtivo = nome;
    // The module name travels as a parameter, so no name can change the statement.
    db::Statement st(tr_, "Update TB_CONTROLE set CTR_IN_ATU_BD = 'S', CTR_CT_ATU_BD = :pCONTADOR,"
                          " CTR_MODULO_ATIVO = :pMODULO");
    st.set("pCONTADOR", static_cast<std::int64_t>(Contador)).set("pMODULO", nome);
    st.execute();
    ConfirmaTransacoes(confirm_);
}

void TControle::LiberaBloqueio() {
    {
        db::Statement st(tr_, "select CTR_CT_ATU_BD from TB_CONTROLE");
        auto rs = st.open();
        Contador = rs.next() ? static_cast<int>(rs.integer(0)) : 0;
        rs.close();
    }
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

std::string TControle::TextoOcupado() const {
    std::string t = "Sistema ocupado.\r\n" + ModuloAtivo;
    if (Contador > 0) t += " ( " + std::to_string(Contador) + " )";
    return t;
}

} // namespace zav::shell
