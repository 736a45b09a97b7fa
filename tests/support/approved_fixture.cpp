/*
 * Fills one concluded month, 201201, of the history tables with value lines and AIHs whose
 * approved totals are known. Each local helper inserts one row: a hospital registration with a
 * validity range into TB_HA, a code description into TB_C_D, a value line into TB_HLA, an AIH into
 * TB_HAIH, or a procedure line into TB_HPA. fill adds the month, the managers, the registrations
 * and the code descriptions, then the lines and the AIHs, and commits once at the end.
 */
#include "support/approved_fixture.hpp"

#include <cstdint>

namespace zav::test::approved {

namespace {

// Every registration gets UF '35'. The ini to fim range decides which row covers a month, so
// kCnesDois's first row (200801 to 201112) does not cover 201201.
void hospital(db::Session& s, const std::string& g, const std::string& cnes, const std::string& ini,
              const std::string& fim, const std::string& name, const std::string& mun) {
    s.exec("insert into TB_HA (HA_OE_GESTOR, HA_CNES, HA_CMPT_INI, HA_CMPT_FIM, HA_RAZAO, HA_MN_COD, HA_UF_COD, "
           "HA_NO_ARQ_REMESSA) values (:g, :c, :i, :f, :n, :m, '35', 'R')",
           {{"g", g}, {"c", cnes}, {"i", ini}, {"f", fim}, {"n", name}, {"m", mun}});
}

// Every code is valid from 200801 to 999999, so each description applies to the month.
void codigo(db::Session& s, const std::string& tab, const std::string& cod, const std::string& desc) {
    s.exec("insert into TB_C_D (C_D_COD_TAB, C_D_COD_ITEM, C_D_CMPT_INI, C_D_CMPT_FIM, C_D_DESCRICAO) "
           "values (:t, :c, '200801', '999999', :d)",
           {{"t", tab}, {"c", cod}, {"d", desc}});
}

// A value line: manager, CNES, class (tipo de valor, rateio, prestador), group/subgroup/form,
// complexity, financing, FAEC type, contract, amount.
struct La {
    // classe must hold three characters, which la splits into value type, apportioning and
    // provider. The fields are filled by position in fill's table, so their order matters.
    std::string gestor, cnes, classe, grupo, subgrupo, fo, complexidade, financiamento, faec, contrato;
    double valor;
    // Defaults to the fixture's month. Only the last line of fill's table overrides it, with
    // 201202.
    std::string cmpt = kCmpt;
};

// LA_DOC is 60000000000000 plus doc, so doc 1 gives "60000000000001". Class "212" gives value type
// 2, apportioning 1 and provider 2.
void la(db::Session& s, const La& l, int doc) {
    s.exec("insert into TB_HLA (LA_CMPT, LA_OE_GESTOR, LA_CNES, LA_IDENT, LA_DOC, LA_IND_TIPO_VALOR, LA_IND_RATEIO, "
           "LA_IND_PRESTADOR, LA_GRUPO, LA_SUBGRUPO, LA_FO, LA_COMPLEXIDADE, LA_FINANCIAMENTO, LA_TIPO_FAEC, "
           "LA_CONTRATO, LA_VALOR, LA_NO_ARQ_REMESSA) values (:c, :g, :h, '3', :d, :t, :r, :p, :gr, :sg, :fo, :cx, "
           ":fi, :fa, :ct, :v, 'R')",
           {{"c", l.cmpt},
            {"g", l.gestor},
            {"h", l.cnes},
            {"d", std::to_string(60000000000000 + doc)},
            {"t", l.classe.substr(0, 1)},
            {"r", l.classe.substr(1, 1)},
            {"p", l.classe.substr(2, 1)},
            {"gr", l.grupo},
            {"sg", l.subgrupo},
            {"fo", l.fo},
            {"cx", l.complexidade},
            {"fi", l.financiamento},
            {"fa", l.faec},
            {"ct", l.contrato},
            {"v", l.valor}});
}

// Every AIH gets the same procedure, exit date, batch and municipality 355030, whatever its
// hospital. situacao '0' marks approved and '1' rejected, as fill uses them.
void aih(db::Session& s, const std::string& g, int seq, const std::string& num, const std::string& cnes,
         const std::string& situacao) {
    s.exec("insert into TB_HAIH (AH_OE_GESTOR, AH_SEQ, AH_CMPT, AH_NUM_AIH, AH_CNES, AH_MUN_HOSP, AH_LOTE, AH_IDENT, "
           "AH_PROC_REALIZADO, AH_DT_SAIDA, AH_SITUACAO, AH_NO_ARQ_REMESSA) values (:g, :s, :c, :n, :h, '355030', "
           "'0001', '1', '0303140151', '20120115', :st, 'R')",
           {{"g", g}, {"s", std::int64_t{seq}}, {"c", kCmpt}, {"n", num}, {"h", cnes}, {"st", situacao}});
}

// seq must match the AIH's AH_SEQ and manager for the line to belong to it, and indx numbers the
// lines within one AIH.
void pa(db::Session& s, const std::string& g, int seq, int indx, const std::string& num, const std::string& cnes,
        const std::string& complexidade, const std::string& financiamento, double valor) {
    s.exec("insert into TB_HPA (PA_OE_GESTOR, PA_SEQ_PRINC, PA_INDX, PA_CMPT, PA_NUM_AIH, PA_CNES, PA_PROCEDIMENTO, "
           "PA_VALOR, PA_COMPLEXIDADE, PA_FINANCIAMENTO, PA_NO_ARQ_REMESSA) values (:g, :s, :i, :c, :n, :h, "
           "'0303140151', :v, :cx, :fi, 'R')",
           {{"g", g},
            {"s", std::int64_t{seq}},
            {"i", std::int64_t{indx}},
            {"c", kCmpt},
            {"n", num},
            {"h", cnes},
            {"v", valor},
            {"cx", complexidade},
            {"fi", financiamento}});
}

} // namespace

void fill(db::Session& s) {
    s.exec("insert into TB_PR (PR_CMPT, PR_CONCLUIDO, PR_SITUACAO) values ('201201', 'S', '1')");
    s.exec("insert into TB_GESTOR (GE_COD_OE, GE_NOME) values (:c, 'SMS SAO PAULO')", {{"c", kMunicipal}});
    s.exec("insert into TB_GESTOR (GE_COD_OE, GE_NOME) values (:c, 'SES SAO PAULO')", {{"c", kEstadual}});
    hospital(s, kMunicipal, kCnesComum, "200801", "999999", "HOSPITAL MUNICIPAL UM", "355030");
    hospital(s, kEstadual, kCnesComum, "200801", "999999", "HOSPITAL ESTADUAL UM", "350950");
    hospital(s, kMunicipal, kCnesDois, "200801", "201112", "HOSPITAL DOIS ANTIGO", "355030");
    hospital(s, kMunicipal, kCnesDois, "201201", "999999", "HOSPITAL DOIS", "355030");
    codigo(s, "0001", "03", "PROCEDIMENTOS CLINICOS");
    codigo(s, "0001", "04", "PROCEDIMENTOS CIRURGICOS");
    codigo(s, "0002", "0301", "CONSULTAS / ATENDIMENTOS");
    codigo(s, "0002", "0401", "PEQUENAS CIRURGIAS");
    codigo(s, "0003", "030101", "CONSULTAS MEDICAS");
    codigo(s, "0003", "040102", "CIRURGIA DE PELE");
    codigo(s, "0025", "02", "MEDIA COMPLEXIDADE");
    codigo(s, "0025", "03", "ALTA COMPLEXIDADE");
    codigo(s, "0004", "01", "ATENCAO BASICA (PAB)");
    codigo(s, "0004", "04", "FUNDO DE ACOES ESTRATEGICAS E COMPENSACOES (FAEC)");
    codigo(s, "0004", "06", "MEDIA E ALTA COMPLEXIDADE (MAC)");
    codigo(s, "0013", "040001", "CIRURGIAS ELETIVAS");

    // branco is six blanks, used for the FAEC type on lines that are not FAEC. sem and com are the
    // contract codes "0000" and "0001".
    const std::string M = kMunicipal, E = kEstadual, sem = "0000", com = "0001", branco = "      ";
    // The two class-111 lines of the shared CNES sum to 100.10 + 50.05 = 150.15 for 201201.
    const La linhas[] = {
        // The municipal manager's shared CNES: two lines of class 111 on one form, a third party
        // line with contract, an apportioned hospital line (no column) and a FAEC line.
        {M, kCnesComum, "111", "03", "01", "01", "02", "06", branco, sem, 100.10},
        {M, kCnesComum, "111", "03", "01", "01", "02", "06", branco, sem, 50.05},
        {M, kCnesComum, "212", "03", "01", "01", "02", "06", branco, com, 20.00},
        {M, kCnesComum, "121", "03", "01", "01", "02", "06", branco, sem, 7.00},
        {M, kCnesComum, "222", "04", "01", "02", "03", "04", "040001", sem, 30.00},
        // The hospital registered twice.
        {M, kCnesDois, "112", "03", "01", "01", "02", "06", branco, sem, 40.00},
        // A hospital not registered for the manager.
        {M, kCnesSemCadastro, "211", "03", "01", "01", "02", "01", branco, sem, 5.00},
        // The state manager's hospital of the same CNES.
        {E, kCnesComum, "221", "03", "01", "01", "02", "06", branco, sem, 60.00},
        // The next month.
        {M, kCnesComum, "111", "03", "01", "01", "02", "06", branco, sem, 999.00, "201202"},
    };
    // Numbering from 1 gives each value line its own document number.
    int doc = 1;
    for (const La& l : linhas) la(s, l, doc++);

    // AIHs: the municipal manager's shared CNES has two approved and one rejected; the first
    // has lines of medium, high and another complexity, the second only of another complexity.
    aih(s, M, 1, "3512000000001", kCnesComum, "0");
    // AIH 1 holds lines of complexity 02 (100.00), 03 (50.00) and 01 (10.00). Only the first two
    // fall in the medium and high columns.
    pa(s, M, 1, 1, "3512000000001", kCnesComum, "02", "06", 100.00);
    pa(s, M, 1, 2, "3512000000001", kCnesComum, "03", "04", 50.00);
    pa(s, M, 1, 3, "3512000000001", kCnesComum, "01", "06", 10.00);
    aih(s, M, 2, "3512000000002", kCnesComum, "0");
    pa(s, M, 2, 1, "3512000000002", kCnesComum, "01", "06", 25.00);
    // Rejected, so its 1000.00 line must not count as approved.
    aih(s, M, 3, "3512000000003", kCnesComum, "1");
    pa(s, M, 3, 1, "3512000000003", kCnesComum, "02", "06", 1000.00);
    aih(s, M, 4, "3512000000004", kCnesDois, "0");
    // Complexity "00" has no column of its own.
    pa(s, M, 4, 1, "3512000000004", kCnesDois, "00", "01", 8.00);
    // A hospital not registered: one approved, one rejected.
    aih(s, M, 5, "3512000000005", kCnesSemCadastro, "0");
    pa(s, M, 5, 1, "3512000000005", kCnesSemCadastro, "02", "06", 70.00);
    // Rejected and given no procedure lines.
    aih(s, M, 6, "3512000000006", kCnesSemCadastro, "1");
    // The state manager: an approved AIH with the municipal manager's first number, and a
    // rejected one in a CNES that only the municipal manager has registered.
    aih(s, E, 1, "3512000000001", kCnesComum, "0");
    pa(s, E, 1, 1, "3512000000001", kCnesComum, "02", "06", 60.00);
    // kCnesDois is registered only under the municipal manager, so this state AIH has no
    // registration.
    aih(s, E, 2, "3512000000007", kCnesDois, "1");
    s.commit();
}

} // namespace zav::test::approved
