/*
 * Writes a small month of material lines into the history tables through one generic insert
 * helper. cadastro writes the month row, the manager and the first hospital, then commits. fill
 * adds the second hospital, the descriptions, procedures and suppliers, then 24 AIHs. Each AIH's
 * lines, items, suppliers and invoices follow from its number a. fill commits once at the end.
 */
#include "support/opm_fixture.hpp"

#include <vector>

namespace zav::test::opm {

namespace {

// Builds one insert from the column list. Table and column names are pasted into the statement
// text, while values are bound as :p0, :p1 and so on, in column order. For columns A and B it runs
// insert into T (A, B) values (:p0, :p1).
void insert(db::Session& s, const std::string& table, const std::vector<std::pair<std::string, db::Value>>& cols) {
    std::string names, marks;
    db::Params params;
    for (std::size_t i = 0; i < cols.size(); ++i) {
        names += (i ? ", " : "") + cols[i].first;
        marks += (i ? ", :p" : ":p") + std::to_string(i);
        params.emplace_back("p" + std::to_string(i), cols[i].second);
    }
    s.exec("insert into " + table + " (" + names + ") values (" + marks + ")", params);
}

void hospital(db::Session& s, const std::string& cnes, const std::string& razao) {
    // Every hospital belongs to kGestor, in municipality 355030 and state 35, and is valid from
    // 200801 to 999999.
    insert(s, "TB_HA", {{"HA_OE_GESTOR", kGestor}, {"HA_CNES", cnes}, {"HA_CMPT_INI", std::string("200801")},
                        {"HA_CMPT_FIM", std::string("999999")}, {"HA_RAZAO", razao},
                        {"HA_MN_COD", std::string("355030")}, {"HA_UF_COD", std::string("35")},
                        {"HA_NO_ARQ_REMESSA", std::string("R")}});
}

} // namespace

void cadastro(db::Session& s) {
    insert(s, "TB_PR", {{"PR_CMPT", kCmpt}, {"PR_CONCLUIDO", std::string("S")}, {"PR_SITUACAO", std::string("1")}});
    insert(s, "TB_GESTOR", {{"GE_COD_OE", kGestor}, {"GE_NOME", std::string("SMS SÃO PAULO")}});
    hospital(s, kCnes1, "HOSPITAL AÇÃO");
    s.commit();
}

void fill(db::Session& s) {
    hospital(s, kCnes2, "HOSPITAL BENEFICENTE DE ORTOPEDIA E TRAUMATOLOGIA ZONA LESTE");
    const struct {
        const char* tab;
        const char* item;
        const char* desc;
    } codigos[] = {{"0025", "03", "ALTA COMPLEXIDADE"},
                   {"0004", "04", "FUNDO DE AÇÕES ESTRATÉGICAS E COMPENSAÇÕES (FAEC)"},
                   {"0004", "06", "MÉDIA E ALTA COMPLEXIDADE (MAC)"},
                   {"0013", "040001", "ESTRATÉGICOS"}};
    for (const auto& c : codigos)
        insert(s, "TB_C_D", {{"C_D_COD_TAB", std::string(c.tab)}, {"C_D_COD_ITEM", std::string(c.item)},
                             {"C_D_CMPT_INI", std::string("200801")}, {"C_D_CMPT_FIM", std::string("999999")},
                             {"C_D_DESCRICAO", std::string(c.desc)}});
    const struct {
        const char* cod;
        const char* nome;
    } procs[] = {{"0408050012", "ARTROPLASTIA TOTAL PRIMÁRIA DO QUADRIL NÃO CIMENTADA / HÍBRIDA"},
                 {"0702030015", "PRÓTESE TOTAL DE QUADRIL NÃO CIMENTADA COM COMPONENTE ACETABULAR METÁLICO"},
                 {"0702040010", "PARAFUSO ESPONJOSO"},
                 {"0701010029", "CADEIRA DE RODAS ADULTO / INFANTIL (TIPO PADRÃO)"}};
    for (const auto& p : procs)
        insert(s, "TU_PROCEDIMENTO", {{"CO_PROCEDIMENTO", std::string(p.cod)}, {"NO_PROCEDIMENTO", std::string(p.nome)},
                                      {"DT_INICIO_VIGENCIA", std::string("200801")},
                                      {"DT_FIM_VIGENCIA", std::string("999999")}});
    const std::pair<std::string, std::string> fornecedores[] = {
        {kFornA, kNomeA}, {kFornB, "ORTOMED COMÉRCIO LTDA"}, {kFornC, kNomeC}};
    for (const auto& [doc, nome] : fornecedores)
        insert(s, "TB_PRESTADOR", {{"PREST_OE_GESTOR", kGestor}, {"PREST_IDENT", std::string("3")},
                                   {"PREST_DOC", "0" + doc}, {"PREST_CMPT_INI", std::string("200801")},
                                   {"PREST_CMPT_FIM", std::string("999999")}, {"PREST_DESCRICAO", nome},
                                   {"PREST_NO_ARQ_REMESSA", std::string("R")}});
    const std::string itens[] = {"0702030015", "0702040010", "0701010029"};
    for (int a = 1; a <= 24; ++a) {
        // AIH numbers are 35121000100 followed by a two-digit a. So a = 1 gives 3512100010001,
        // which is kAih1, and a = 24 gives 3512100010024.
        const std::string num = "35121000100" + std::string(a < 10 ? "0" : "") + std::to_string(a);
        // Odd AIHs go to hospital 1 and even ones to hospital 2. Every fourth AIH (a = 4, 8, ...
        // 24, six in all) is financed 04 with FAEC type 040001; the rest are 06.
        const std::string cnes = a % 2 ? kCnes1 : kCnes2;
        const bool faec = a % 4 == 0;
        insert(s, "TB_HAIH", {{"AH_OE_GESTOR", kGestor}, {"AH_SEQ", std::int64_t{a}}, {"AH_CMPT", kCmpt},
                              {"AH_NUM_AIH", num}, {"AH_CNES", cnes}, {"AH_MUN_HOSP", std::string("355030")},
                              {"AH_PROC_REALIZADO", std::string("0408050012")}, {"AH_SITUACAO", std::string("0")},
                              {"AH_NO_ARQ_REMESSA", std::string("R")}});
        // Each AIH has 1 + a % 3 lines: a = 3 has one, a = 1 has two and a = 2 has three.
        for (int l = 1; l <= 1 + a % 3; ++l) {
            // The item rotates through the three materials by (a + l) % 3. The supplier is C
            // whenever a + l is a multiple of 5; otherwise it is A for odd AIHs and B for even
            // ones. So a = 1, l = 1 gives item 0701010029 from supplier A.
            const std::string item = itens[(a + l) % 3];
            const std::string forn = (a + l) % 5 == 0 ? kFornC : (a % 2 ? kFornA : kFornB);
            // Quantity alternates 2, 1, 2 by line. The amount is 100 a + 12.5 l, so a = 1, l = 2
            // gives 125.0. Only the second line of an AIH has contract 0123.
            insert(s, "TB_HPA", {{"PA_OE_GESTOR", kGestor}, {"PA_SEQ_PRINC", std::int64_t{a}}, {"PA_INDX", std::int64_t{l}},
                                 {"PA_CMPT", kCmpt}, {"PA_NUM_AIH", num}, {"PA_CNES", cnes}, {"PA_PROCEDIMENTO", item},
                                 {"PA_PROCEDIMENTO_QTD", std::int64_t{1 + l % 2}}, {"PA_VALOR", 100.0 * a + 12.5 * l},
                                 {"PA_GRUPO", item.substr(0, 2)}, {"PA_SUBGRUPO", item.substr(2, 2)},
                                 {"PA_COMPLEXIDADE", std::string("03")},
                                 {"PA_FINANCIAMENTO", std::string(faec ? "04" : "06")},
                                 {"PA_TIPO_FAEC", std::string(faec ? "040001" : "000000")},
                                 {"PA_CONTRATO", std::string(l == 2 ? "0123" : "0000")}, {"PA_PJ_IDENT", std::string("3")},
                                 {"PA_PJ_DOC", forn}, {"PA_NO_ARQ_REMESSA", std::string("R")}});
            // Only items of subgroup 02, that is 0702030015, get an invoice row. The row's
            // OPM_LINHA is 00 followed by l, and its invoice is 000 followed by 4500 + 10 a + l,
            // so a = 1, l = 2 gives 0004512.
            if (item.substr(2, 2) == "02")
                insert(s, "TB_HOPM", {{"OPM_OE_GESTOR", kGestor}, {"OPM_SEQ_PRINC", std::int64_t{a}},
                                      {"OPM_INDX", std::int64_t{l}}, {"OPM_CMPT", kCmpt}, {"OPM_NUM_AIH", num},
                                      {"OPM_CNES", cnes}, {"OPM_LINHA", "00" + std::to_string(l)}, {"OPM_CODIGO", item},
                                      {"OPM_NOTA_FISCAL", "000" + std::to_string(4500 + a * 10 + l)},
                                      {"OPM_NO_ARQ_REMESSA", std::string("R")}});
        }
    }
    s.commit();
}

} // namespace zav::test::opm
