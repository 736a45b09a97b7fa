#pragma once
// Names looked up by code while a report is built, each asked of the database once per run. The
// names returned stay valid as long as the cache.
#include "shell/lookups.hpp"

#include <unordered_map>
#include <memory>
#include <string>

namespace zav::reports {

class NameCache {
public:
    NameCache(db::Transaction& tr, std::string cmpt) : tr_(tr), lookups_(tr), cmpt_(std::move(cmpt)) {}

    const std::string& gestor(const std::string& code);
    const std::string& municipio(const std::string& code);
    const std::string& hospital(const std::string& gestor, const std::string& cnes);
    // Name of a procedure valid in the competência.
    const std::string& procedimento(const std::string& code);
    // A provider's name by manager, kind and document; the hospital whose CNES ends the document
    // when the provider is not registered.
    const std::string& prestador(const std::string& gestor, const std::string& ident, const std::string& doc);
    // An outside provider's name by kind and document, with the hospital (or its maintainer) of
    // the manager's CNES as fallback.
    const std::string& terceiro(const std::string& ident, const std::string& doc, const std::string& gestor,
                         const std::string& cnes);
    // Description of a code of TB_C_D valid in the competência; empty when there is none.
    const std::string& codigo(const std::string& table, const std::string& item);
    // Description of a diagnosis (CID) valid in the competência.
    const std::string& cid(const std::string& code);
    // The state's name by its IBGE code ("35").
    const std::string& uf(const std::string& code);
    // The state's abbreviation by its IBGE code ("35" -> "SP").
    const std::string& siglaUf(const std::string& code);

private:
    db::Transaction& tr_;
    shell::Lookups lookups_;
    std::shared_ptr<db::Statement> codigo_;  // prepared at the first code asked, kept for the run
    std::string cmpt_;
    std::unordered_map<std::string, std::string> cache_;  // names stay where they are as it grows
};

} // namespace zav::reports
