#pragma once
#include <map>
#include <memory>
#include <string>
#include <string_view>

namespace zav::db {
class Statement;
class Transaction;
}

namespace zav::shell {

inline constexpr const char* kNaoEncontrado = "** NAO ENCONTRADO **";

// Code-to-name lookups on the reference tables of the consolidated database, run on the
// program's transaction. Each answers the named column of the first row, or
// "** NAO ENCONTRADO **" when nothing matches. Competências are AAAAMM texts; every parameter
// is bound, never written into the statement. Database failures propagate. Each statement is
// prepared on its first use and run again by the later ones.
class Lookups {
public:
    explicit Lookups(db::Transaction& transaction) : tr_(transaction) {}

    std::string Pega_sigla_uf(int ufCod);
    std::string Pega_nome_uf(int ufCod);
    std::string Pega_nome_mun(const std::string& munCod);
    std::string pega_nome_gestor(const std::string& codOe);
    std::string Pega_c_d_descricao(const std::string& codTab, const std::string& codItem, const std::string& cmpt);
    std::string pega_cid_descricao(const std::string& cid, const std::string& cmpt);
    std::string pega_nome_proced(const std::string& procedimento, const std::string& cmpt);
    std::string Pega_razao_ha(const std::string& oeGestor, const std::string& cnes, const std::string& cmpt);
    // Provider name; when absent, the hospital whose CNES is characters 9 to 15 of the document.
    std::string Pega_descricao_tc(const std::string& oeGestor, const std::string& ident, const std::string& doc,
                                  const std::string& cmpt);
    // Outside provider's name, with the hospital (or its maintainer) as fallback.
    std::string pega_nome_tc_cnpj(const std::string& ident, const std::string& doc, const std::string& oeGestor,
                                  const std::string& cnes, const std::string& cmpt);

private:
    db::Statement& statement(const char* sql);

    db::Transaction& tr_;
    std::map<std::string, std::shared_ptr<db::Statement>> statements_;
};

} // namespace zav::shell
