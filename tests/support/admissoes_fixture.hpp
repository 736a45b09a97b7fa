#pragma once
// A small month for the births, elective surgery and paediatric cardiac surgery reports, for the
// front ends' tests: manager M355030000 with hospital 2077485 of São Paulo (base() adds them and
// the concluded month 201201), four births of 201201 (one caesarean, 30% programmed), two
// elective AIHs of 300,50, and two cardiac surgery messages of November 2010 and April 2011.
#include "db/session.hpp"
#include "support/report_lines.hpp"

namespace zav::test::i22 {

inline const std::string kGestor = "M355030000";
inline const std::string kCnes = "2077485";

inline void base(db::Session& s) {
    s.exec("insert into TB_PR (PR_CMPT, PR_CONCLUIDO, PR_SITUACAO) values ('201201', 'S', '1')");
    s.exec("insert into TB_GESTOR (GE_COD_OE, GE_NOME) values (:g, 'SMS SÃO PAULO')", {{"g", kGestor}});
    lines::hospital(s, kGestor, kCnes, "HOSPITAL AÇÃO", "355030");
}

inline void fill(db::Session& s) {
    s.exec("insert into TB_CESAREA (CE_OE_GESTOR, CE_CNES, CE_CMPT_INI, CE_CMPT_FIM, CE_PERCENT, CE_NO_ARQ_REMESSA) "
           "values (:g, :c, '200801', '999999', 30, 'R')",
           {{"g", kGestor}, {"c", kCnes}});
    s.exec("insert into TU_PROCEDIMENTO (CO_PROCEDIMENTO, NO_PROCEDIMENTO, DT_INICIO_VIGENCIA, DT_FIM_VIGENCIA) values "
           "('0407010010', 'COLECISTECTOMIA', '200801', '999999')");
    const char* const partos[] = {"0310010039", "0310010039", "0310010047", "0411010034"};
    std::int64_t seq = 0;
    for (const char* p : partos) {
        ++seq;
        lines::aih(s, {kGestor, seq, "201201", "351210000000" + std::to_string(seq), kCnes, "355030", p});
    }
    for (double valor : {100.50, 200.00}) {
        ++seq;
        const lines::Aih a{kGestor, seq, "201201", "351250000000" + std::to_string(seq), kCnes, "355030", "0407010010"};
        lines::aih(s, a);
        lines::linha(s, a, 1, valor);
    }
    const struct {
        const char *cmpt, *cod, *fin, *faec;
    } cardiacas[] = {{"201011", "000003", "06", "000000"}, {"201104", "000002", "04", "040049"}};
    for (const auto& c : cardiacas) {
        lines::Aih a{kGestor, 1, c.cmpt, "351010000000" + std::string(c.cmpt).substr(5), kCnes, "355030", "0406010013",
                     "0", c.fin, c.faec};
        lines::aih(s, a);
        s.exec("insert into TB_HAIH_MSG (AMS_OE_GESTOR, AMS_TIPO_MSG, AMS_NUM_AIH, AMS_CNES, AMS_CMPT, AMS_SEQ_PRINC, "
               "AMS_PA_INDX, AMS_COD, AMS_NO_ARQ_REMESSA) values (:g, '4', :n, :h, :c, 1, 0, :cod, 'R')",
               {{"g", kGestor}, {"n", a.num}, {"h", kCnes}, {"c", std::string(c.cmpt)}, {"cod", std::string(c.cod)}});
    }
}

} // namespace zav::test::i22
