#pragma once
// Benchmarks: the option values a report run from a stored definition needs. For the procedure
// lists a definition "BENCH" is stored once, listing every other procedure the month holds (as
// principal for LAIH24, as a line for LAIH26), so that the run reads about half the month; for
// the CID report every other principal diagnosis of the month; for the AIH data report a dozen
// fields.
#include "db/session.hpp"
#include "reports/definicoes/definicoes.hpp"
#include "reports/framework/report_engine.hpp"
#include "util/text.hpp"

#include <string>
#include <vector>

namespace zav::bench {

inline reports::OptionValues opcoesDeBench(db::Session& s, const std::string& code,
                                           const reports::ReportDefinition& def, const std::string& cmpt) {
    namespace d = reports::definicoes;
    reports::OptionValues o;
    const auto familia = d::familiaDoRelatorio(code);
    if (!familia || !reports::offersOption(def, "definicao")) return o;
    o.set("definicao", "BENCH");
    if (d::buscar(s, *familia, "BENCH")) return o;
    std::string sql;
    if (*familia == d::Familia::Laih24)
        sql = "select ah_proc_realizado from tb_haih where ah_cmpt = :c union "
              "select ah_proc_realizado from tb_aih where ah_cmpt = :c order by 1";
    else if (*familia == d::Familia::Laih26)
        sql = "select pa_procedimento from tb_hpa where pa_cmpt = :c union "
              "select pa_procedimento from tb_pa where pa_cmpt = :c order by 1";
    else if (*familia == d::Familia::Laih28)
        sql = "select ah_diag_pri from tb_haih where ah_cmpt = :c and ah_diag_pri is not null union "
              "select ah_diag_pri from tb_aih where ah_cmpt = :c and ah_diag_pri is not null order by 1";
    else {
        // The AIH data report: a dozen fields with look-ups and the value.
        d::gravar(s, *familia, "BENCH",
                  {"SITUACAO", "NOME PACIENTE", "DATA NASCIMENTO", "SEXO", "PROCEDIMENTO PRINCIPAL", "DATA INTERNACAO",
                   "DATA SAIDA", "ESPECIALIDADE", "DIAG PRINCIPAL", "MOTIVO SAIDA", "VALOR AIH", "FINANCIAMENTO"});
        s.commit();
        return o;
    }
    std::vector<std::string> itens;
    {
        auto rs = s.query(sql, {{"c", cmpt}});
        for (int i = 0; rs.next(); ++i)
            if (i % 2 == 0) itens.push_back(util::rtrim(rs.text(0)));
    }
    s.commit();
    if (!itens.empty()) d::gravar(s, *familia, "BENCH", itens);
    return o;
}

} // namespace zav::bench
