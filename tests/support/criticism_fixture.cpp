/*
 * Fills a database with a concluded month, 201201, of known criticism findings: a process row, two
 * managers, three hospitals, two rejection codes and ten AIHs with errors, prévia values and two
 * warnings. Each anonymous helper inserts one kind of row. aih() also writes the AIH's error
 * through achado() at line index 0, plus one TB_HVPRV value. Every AIH number comes from numAih(),
 * so tests can rebuild it from the sequence alone.
 */
#include "support/criticism_fixture.hpp"

#include <cstdint>

namespace zav::test::criticism {

namespace {

void hospital(db::Session& s, const std::string& g, const std::string& cnes, const std::string& name,
              const std::string& mun) {
    // The state code is the municipality's first two digits ("355030" gives "35"); the validity
    // 200801 to 999999 covers kCmpt.
    s.exec("insert into TB_HA (HA_OE_GESTOR, HA_CNES, HA_CMPT_INI, HA_CMPT_FIM, HA_RAZAO, HA_MN_COD, HA_UF_COD, "
           "HA_NO_ARQ_REMESSA) values (:g, :c, '200801', '999999', :n, :m, :u, 'R')",
           {{"g", g}, {"c", cnes}, {"n", name}, {"m", mun}, {"u", mun.substr(0, 2)}});
}

void codigo(db::Session& s, const std::string& cod, const std::string& desc) {
    // Only table '0027' codes are inserted, so a finding's code has a description only when fill()
    // calls this for it.
    s.exec("insert into TB_C_D (C_D_COD_TAB, C_D_COD_ITEM, C_D_CMPT_INI, C_D_CMPT_FIM, C_D_DESCRICAO) "
           "values ('0027', :c, '200801', '999999', :d)",
           {{"c", cod}, {"d", desc}});
}

void achado(db::Session& s, const std::string& table, const std::string& p, const std::string& g, int seq,
            const std::string& cnes, const std::string& cod, const std::string& compl_, int linha) {
    // Table and prefix go into the statement text, so column names are the prefix plus a suffix:
    // "ER" gives ER_OE_GESTOR. An empty complement is stored as null, not as ''.
    s.exec("insert into " + table + " (" + p + "_OE_GESTOR, " + p + "_SEQ_PRINC, " + p + "_CMPT, " + p + "_NUM_AIH, " +
               p + "_CNES, " + p + "_PA_INDX, " + p + "_COD, " + p + "_COMPL, " + p +
               "_NO_ARQ_REMESSA) values (:g, :s, :c, :n, :cnes, :l, :cod, :compl, 'R')",
           {{"g", g},
            {"s", std::int64_t{seq}},
            {"c", kCmpt},
            {"n", numAih(seq)},
            {"cnes", cnes},
            {"l", std::int64_t{linha}},
            {"cod", cod},
            {"compl", compl_.empty() ? db::Value{db::Null{}} : db::Value{compl_}}});
}

void aih(db::Session& s, const std::string& g, int seq, const std::string& cnes, const std::string& mun,
         const std::string& lote, const std::string& cod, const std::string& compl_) {
    s.exec("insert into TB_HAIH (AH_OE_GESTOR, AH_SEQ, AH_CMPT, AH_NUM_AIH, AH_CNES, AH_MUN_HOSP, AH_LOTE, "
           "AH_IDENT, AH_PROC_REALIZADO, AH_DT_SAIDA, AH_SITUACAO, AH_NO_ARQ_REMESSA) values (:g, :s, :c, :n, "
           ":cnes, :m, :l, '1', '0303140151', '20120115', '1', 'R')",
           {{"g", g}, {"s", std::int64_t{seq}}, {"c", kCmpt}, {"n", numAih(seq)}, {"cnes", cnes}, {"m", mun}, {"l", lote}});
    // The AIH's own error sits at line index 0, leaving higher indices free for extra findings.
    achado(s, "TB_HERR", "ER", g, seq, cnes, cod, compl_, 0);
    s.exec("insert into TB_HVPRV (VPRV_OE_GESTOR, VPRV_SEQ_PRINC, VPRV_CMPT, VPRV_NUM_AIH, VPRV_VALOR, "
           "VPRV_NO_ARQ_REMESSA) values (:g, :s, :c, :n, 1234.5, 'R')",
           {{"g", g}, {"s", std::int64_t{seq}}, {"c", kCmpt}, {"n", numAih(seq)}});
}

} // namespace

// seq 1 gives "3512000001001" and seq 10 gives "3512000001010".
std::string numAih(int seq) { return "351200000" + std::to_string(1000 + seq); }

void fill(db::Session& s) {
    s.exec("insert into TB_PR (PR_CMPT, PR_CONCLUIDO, PR_SITUACAO) values ('201201', 'S', '1')");
    s.exec("insert into TB_GESTOR (GE_COD_OE, GE_NOME) values (:c, 'SMS SAO PAULO')", {{"c", kSP}});
    s.exec("insert into TB_GESTOR (GE_COD_OE, GE_NOME) values (:c, 'SMS RIO')", {{"c", kRJ}});
    hospital(s, kSP, "2077485", "HOSPITAL ALFA", "355030");
    hospital(s, kSP, "2077396", "HOSPITAL BETA", "355030");
    hospital(s, kRJ, "2269678", "HOSPITAL GAMA", "330455");
    codigo(s, "010001", "PROCEDIMENTO INCOMPATIVEL");
    codigo(s, "030003", "IDADE INVALIDA");
    // Hospital ALFA: five AIHs with the same error; the first also has an error without a
    // description valid in the month.
    for (int i = 1; i <= 5; ++i) aih(s, kSP, i, "2077485", "355030", "0001", "010001", "C" + std::to_string(i));
    // 020002 has no TB_C_D row, so this error has no description in the month.
    achado(s, "TB_HERR", "ER", kSP, 1, "2077485", "020002", "X1", 2);
    // Hospital BETA: the same lot number, three AIHs with the error, one with another error
    // without complement.
    for (int i = 6; i <= 8; ++i) aih(s, kSP, i, "2077396", "355030", "0001", "010001", "");
    // AIH 9 is the only one in lot 0002 and the only one rejected with 030003.
    aih(s, kSP, 9, "2077396", "355030", "0002", "030003", "");
    // Another manager.
    aih(s, kRJ, 10, "2269678", "330455", "0007", "010001", "");
    // Warnings.
    achado(s, "TB_HADV", "AD", kSP, 1, "2077485", "030003", "Y", 0);
    // The empty complement makes this warning's ER-like complement null.
    achado(s, "TB_HADV", "AD", kSP, 6, "2077396", "030003", "", 1);
}

} // namespace zav::test::criticism
