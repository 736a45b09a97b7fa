/*
 * Lists the archives recorded in TB_ESTAGIO_REMESSA, measures what removing each would delete,
 * builds the confirmation text and deletes them. removeRemessas runs a fixed list of deletes per
 * archive in one committed transaction, with the load record last. By default it then reads the
 * removed ranges back so the engine collects the old row versions at once. processedMonths reads
 * the months recorded in TB_PR.
 */
#include "importdts/removal.hpp"

#include "db/session.hpp"
#include "importdts/import_run.hpp"
#include "shell/format.hpp"
#include "util/text.hpp"

#include <cctype>
#include <cstdlib>
#include <cstring>

namespace zav::importdts {

using util::rtrim;

std::vector<LoadedRemessa> listLoaded(db::Transaction& tr) {
    // The municipality is joined on characters 3 to 8 of the archive name. Through the outer join,
    // a name with no matching MUN_COD is still listed.
    db::Statement st(tr, "select no_arq_remessa, NU_VERSAO_ZAVD, MUN_NOME from tb_estagio_remessa\n"
                         "left outer join tb_mun on ( substring(no_arq_remessa from 3 for 6) = MUN_COD ) \n"
                         "order by no_arq_remessa ");
    std::vector<LoadedRemessa> out;
    auto rs = st.open();
    while (rs.next()) out.push_back({rtrim(rs.text(0)), rtrim(rs.text(1)), rtrim(rs.text(2))});
    return out;
}

std::int64_t countLoaded(db::Transaction& tr) {
    db::Statement st(tr, "select count(no_arq_remessa) total from tb_estagio_remessa");
    auto rs = st.open();
    // Returns 0 when the count yields no row.
    return rs.next() ? rs.integer("total") : 0;
}

RemessaSize remessaSize(db::Transaction& tr, const std::string& remessa) {
    RemessaSize size;
    // Sums the counts over the tables of importCleanupOrder. Only a table named exactly "tb_haih"
    // sets aihs, so its count appears both in rows and in aihs.
    for (const auto& [table, column] : importCleanupOrder()) {
        db::Statement st(tr, std::string("select count(*) from ") + table + " where " + column + " = :pREMESSA");
        st.set("pREMESSA", remessa);
        auto rs = st.open();
        const std::int64_t n = rs.next() ? rs.integer(0) : 0;
        size.rows += n;
        if (std::string(table) == "tb_haih") size.aihs = n;
    }
    return size;
}

std::string perguntaExclusao(const std::vector<std::pair<std::string, RemessaSize>>& remessas) {
    // The singular and plural forms follow the counts. One archive with 1 AIH and 1 row reads
    // "...: 1 AIH, 1 linha"; two archives open with "Excluir os 2 arquivos DTS carregados?".
    std::string t = remessas.size() == 1 ? "Excluir o arquivo DTS carregado?\n" : "Excluir os " + std::to_string(remessas.size()) + " arquivos DTS carregados?\n";
    for (const auto& [name, size] : remessas)
        t += "\n" + name + ": " + shell::fmt::integer(size.aihs) + (size.aihs == 1 ? " AIH, " : " AIHs, ") +
             shell::fmt::integer(size.rows) + (size.rows == 1 ? " linha" : " linhas");
    t += "\n\nOs dados excluídos só voltam com uma nova importação do arquivo.";
    return t;
}

std::string loadedCountLabel(std::int64_t total) { return "Total de arquivos DTS carregados: " + std::to_string(total); }

// Upper-cases the text and returns the first entry whose name starts with it. With listLoaded's
// name order, "ab" finds the lowest-sorting name beginning with "AB".
std::optional<std::size_t> findRemessa(const std::vector<LoadedRemessa>& list, const std::string& text) {
    if (text.empty()) return std::nullopt;
    std::string key = text;
    for (auto& c : key) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    for (std::size_t i = 0; i < list.size(); ++i)
        if (list[i].remessa.starts_with(key)) return i;
    return std::nullopt;
}

namespace {

// Collection stays on unless ZAVDTS_REMOVAL_COLLECT is exactly "0"; leaving it unset or giving any
// other value keeps it on.
bool collectAfterRemoval() {
    const char* v = std::getenv("ZAVDTS_REMOVAL_COLLECT");
    return !(v && std::string(v) == "0");
}

// The deleted rows stay in the tables as old versions until a reader passes over them after the
// deleting transaction has committed. Reading each table's removed range here lets the engine
// collect them now, as part of the removal, instead of leaving the work (and the index entries)
// to whichever import next writes to those tables.
template <std::size_t N>
void collectRemovedVersions(db::Transaction& tr, const char* const (&deletes)[N], const std::string& name) {
    for (const char* del : deletes) {
        // Turns each "delete from X where ..." into "select count(*) from X where ..." by skipping
        // the prefix's length. Every statement must therefore begin with exactly "delete from ".
        const std::string sql = std::string("select count(*) from ") + (del + std::strlen("delete from "));
        db::Statement st(tr, sql);
        st.set("pREMESSA", name);
        auto rs = st.open();
        // One fetch of the single count row drives the scan of the removed range.
        rs.next();
    }
    tr.commit();
}

} // namespace

void removeRemessas(db::Session& session, const std::vector<std::string>& remessas, LineSink& status) {
    static const char* const statements[] = {
        "delete from tb_ha where ha_no_arq_remessa = :pREMESSA",
        "delete from tb_teto where te_no_arq_remessa = :pREMESSA",
        "delete from tb_cesarea where ce_no_arq_remessa = :pREMESSA",
        "delete from tb_tc where tc_no_arq_remessa = :pREMESSA",
        "delete from tb_haih where ah_no_arq_remessa = :pREMESSA",
        "delete from tb_hrc where rc_no_arq_remessa = :pREMESSA",
        "delete from tb_hvprv where vprv_no_arq_remessa = :pREMESSA",
        "delete from tb_hpa where pa_no_arq_remessa = :pREMESSA",
        "delete from tb_hopm where opm_no_arq_remessa = :pREMESSA",
        "delete from tb_herr where er_no_arq_remessa = :pREMESSA",
        "delete from tb_haih_ul where aul_no_arq_remessa = :pREMESSA",
        "delete from tb_haih_msg where ams_no_arq_remessa = :pREMESSA",
        "delete from tb_hadv where ad_no_arq_remessa = :pREMESSA",
        "delete from tb_hla where la_no_arq_remessa = :pREMESSA",
        "delete from tb_prestador where prest_no_arq_remessa = :pREMESSA",
        // The load record goes last: until it is gone the archive counts as loaded.
        "delete from tb_estagio_remessa where no_arq_remessa = :pREMESSA",
    };
    db::Transaction& tr = session.transaction();
    for (const std::string& name : remessas) {
        status.line("Excluindo ... " + name);
        // This commit ends whatever the transaction held before, so each archive's deletes run in
        // a transaction of their own.
        tr.commit();
        try {
            for (const char* sql : statements) {
                db::Statement st(tr, sql);
                st.set("pREMESSA", name);
                st.execute();
            }
            tr.commit();
        } catch (...) {
            // Only the failing archive is rolled back. Archives removed earlier in the loop stay
            // removed, since each was committed.
            tr.rollback();
            throw;
        }
        // Runs after the commit, since the versions become collectable only once the deleting
        // transaction has ended.
        if (collectAfterRemoval()) collectRemovedVersions(tr, statements, name);
    }
}

std::vector<std::string> processedMonths(db::Transaction& tr) {
    // Reads only PR_CMPT from each row, with trailing blanks removed.
    db::Statement st(tr, "Select * from tb_pr order by PR_CMPT desc");
    std::vector<std::string> out;
    auto rs = st.open();
    while (rs.next()) out.push_back(rtrim(rs.text("PR_CMPT")));
    return out;
}

} // namespace zav::importdts
