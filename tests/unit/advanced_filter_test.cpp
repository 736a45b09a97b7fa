// The advanced filter without a database: validation messages, the predicate and description
// it builds, the escaping of typed text, and the insertion into report statements.
#include "db/sql_literal.hpp"
#include "reports/framework/advanced_filter.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using namespace zav::reports;
using Edit = std::function<void(AdvancedFilterForm&)>;

// Index of an entry of a fixed list by its text.
template <class List> int indexOf(List list, std::string_view texto) {
    // On a miss it records a non-fatal failure and returns 0, so the case goes on using the first
    // entry.
    for (std::size_t k = 0; k < list.size(); ++k)
        if (list[k].texto == texto) return static_cast<int>(k);
    ADD_FAILURE() << "no entry " << texto;
    return 0;
}

// Reads one SQL string literal at the start of `text`: its value and its length in the text;
// length 0 when the text does not start with a complete literal.
std::pair<std::string, std::size_t> readLiteral(std::string_view text) {
    // Text that does not begin with a quote holds no literal, and the length 0 tells the caller
    // so.
    if (text.empty() || text[0] != '\'') return {{}, 0};
    std::string value;
    for (std::size_t i = 1; i < text.size(); ++i) {
        if (text[i] == '\'') {
            // A doubled quote inside stands for one quote of the value; skipping the second one
            // keeps it from closing the literal. For example, 'O''Brien' reads as O'Brien with
            // length 10.
            if (i + 1 < text.size() && text[i + 1] == '\'') {
                value += '\'';
                ++i;
                continue;
            }
            // A lone quote closes the literal; the length counts both outer quotes, so the caller
            // can check what follows.
            return {value, i + 1};
        }
        value += text[i];
    }
    // The text ended before a closing quote: not a complete literal.
    return {{}, 0};
}

// Each literal is also read back: its length must equal the whole output, so nothing follows the
// closing quote, and its value must equal the input, injection text and accented letters included.
TEST(AdvancedFilterLiteral, QuotesAreDoubledAndTheValueWrapped) {
    const struct {
        const char* in;
        const char* out;
    } cases[] = {{"", "''"},
                 {"abc", "'abc'"},
                 {"O'Brien", "'O''Brien'"},
                 {"'", "''''"},
                 {"x' or '1'='1", "'x'' or ''1''=''1'"},
                 {"a -- b /* c */", "'a -- b /* c */'"},
                 {"São", "'São'"}};
    for (const auto& c : cases) {
        EXPECT_EQ(zav::db::sqlLiteral(c.in), c.out) << c.in;
        const auto [value, length] = readLiteral(zav::db::sqlLiteral(c.in));
        EXPECT_EQ(length, std::string(c.out).size()) << c.in;
        EXPECT_EQ(value, c.in);
    }
}

// isnum accepts empty, blank and blank-padded digit strings but refuses letters and a minus sign;
// cpfValido needs both check digits right and refuses eleven equal digits.
TEST(AdvancedFilterChecks, IsnumAndCpf) {
    const struct {
        const char* text;
        bool isnum;
        bool cpf;
    } cases[] = {
        {"", true, false},
        {"   ", true, false},
        {" 123 ", true, false},
        {"12a", false, false},
        {"-1", false, false},
        {"52998224725", true, true},
        {"52998224726", true, false},  // second check digit wrong
        {"52998224715", true, false},  // first check digit wrong
        {"191", true, true},           // zero-padded to 00000000191
        {"0052998224725", true, true}, // longer: the last 11 digits count
        {"11111111111", true, false},
        {"00000000000", true, false},
        {"99999999999", true, false},
    };
    // The quoted text is printed so that empty and blank cases stay visible in failures.
    for (const auto& c : cases) {
        EXPECT_EQ(isnum(c.text), c.isnum) << '"' << c.text << '"';
        EXPECT_EQ(cpfValido(c.text), c.cpf) << '"' << c.text << '"';
    }
}

// Only approved (1) together with SituacaoCritica{true, "N", true} gives the "not yet criticised"
// message; changing any one of the three values, or choosing rejected (2), gives nothing.
TEST(AdvancedFilterValidation, MessagesOfEachTest) {
    // A default SituacaoCritica for the cases that do not concern the situation.
    const SituacaoCritica none;
    const SituacaoCritica naoCriticada{true, "N", true};
    const struct {
        const char* name;
        Edit edit;
        SituacaoCritica critica;
        std::vector<std::string> expected;
    } cases[] = {
        {"nothing entered", [](auto&) {}, none, {}},
        {"approved, open month not yet criticised",
         [](auto& f) { f.situacao = 1; },
         naoCriticada,
         {" ERRO SITUACAO : AIHS AINDA NAO CRITICADAS "}},
        {"rejected, open month not criticised", [](auto& f) { f.situacao = 2; }, naoCriticada, {}},
        {"approved, month concluded", [](auto& f) { f.situacao = 1; }, SituacaoCritica{true, "S", true}, {}},
        {"approved, tables criticised",
         [](auto& f) { f.situacao = 1; },
         SituacaoCritica{true, "N", false},
         {}},
        {"approved, another month", [](auto& f) { f.situacao = 1; }, SituacaoCritica{false, "N", true}, {}},
        {"valid CPFs",
         [](auto& f) {
             // 191 is valid once zero-padded to 00000000191.
             f.cpfSolicitante = "52998224725";
             f.cpfResponsavel = "191";
         },
         none,
         {}},
        {"requester CPF not digits",
         [](auto& f) { f.cpfSolicitante = "5299822472x"; },
         none,
         {" ERRO CPF SOLICITANTE ", " CPF SOLICITANTE INVALIDO "}},
        {"requester CPF of equal digits",
         [](auto& f) { f.cpfSolicitante = "11111111111"; },
         none,
         {" CPF SOLICITANTE INVALIDO "}},
        {"responsible CPF check digit",
         [](auto& f) { f.cpfResponsavel = "52998224726"; },
         none,
         {" CPF RESPONSAVEL INVALIDO "}},
        {"responsible CPF not digits",
         [](auto& f) { f.cpfResponsavel = "abc"; },
         none,
         {" ERRO CPF RESPONSAVEL ", " CPF RESPONSAVEL INVALIDO "}},
        {"main procedure not digits",
         [](auto& f) { f.procPrincipal = "03010100A"; },
         none,
         {" ERRO PROCEDIMENTO REALIZADO "}},
        {"age 5 to 10",
         [](auto& f) {
             f.idadeDe = "5";
             f.idadeAte = "10";
         },
         none,
         {}},
        {"age 10 to 5",
         [](auto& f) {
             // The lower bound above the upper one gives a single age message.
             f.idadeDe = "10";
             f.idadeAte = "5";
         },
         none,
         {" ERRO IDADE "}},
        {"age upper only", [](auto& f) { f.idadeAte = "5"; }, none, {" ERRO IDADE "}},
        {"age not digits", [](auto& f) { f.idadeDe = "1a"; }, none, {" ERRO IDADE "}},
        {"age upper only, not digits",
         [](auto& f) { f.idadeAte = "x"; },
         none,
         {" ERRO IDADE ", " ERRO IDADE "}},
        {"admission 01/02 to 31/01",
         [](auto& f) {
             // As text "01022012" sorts before "31012012", but as days 1 February comes after 31
             // January, so the range is refused: dates compare as days.
             f.dtInternacaoDe = "01022012";
             f.dtInternacaoAte = "31012012";
         },
         none,
         {" ERRO DATA INTERNACAO "}},
        {"admission 31/01 to 01/02",
         [](auto& f) {
             f.dtInternacaoDe = "31012012";
             f.dtInternacaoAte = "01022012";
         },
         none,
         {}},
        {"admission upper only",
         [](auto& f) { f.dtInternacaoAte = "01022012"; },
         none,
         {" ERRO DATA INTERNACAO "}},
        {"admission not digits",
         [](auto& f) { f.dtInternacaoDe = "01/02/12"; },
         none,
         {" ERRO DATA INTERNACAO "}},
        {"exit 01/01/2013 to 31/12/2012",
         [](auto& f) {
             // The year decides first: 01/01/2013 is after 31/12/2012.
             f.dtSaidaDe = "01012013";
             f.dtSaidaAte = "31122012";
         },
         none,
         {" ERRO DATA SAIDA "}},
        {"exit upper only", [](auto& f) { f.dtSaidaAte = "31122012"; }, none, {" ERRO DATA SAIDA "}},
        {"births alive", [](auto& f) { f.nascVivos = "x"; }, none, {" ERRO NASC VIVOS "}},
        {"births dead", [](auto& f) { f.nascMortos = "x"; }, none, {" ERRO NASC MORTOS "}},
        {"discharged", [](auto& f) { f.saidosAlta = "x"; }, none, {" ERRO SAIDOS ALTA "}},
        {"transferred", [](auto& f) { f.saidosTransf = "x"; }, none, {" ERRO SAIDOS TRANSF "}},
        {"deceased", [](auto& f) { f.saidosObito = "x"; }, none, {" ERRO SAIDOS OBITO "}},
        {"performed procedure of 9 digits",
         [](auto& f) { f.procRealizado = "030101001"; },
         none,
         {" ERRO PROCEDIMENTOS REALIZADOS "}},
        {"performed procedure with a letter",
         [](auto& f) { f.procRealizado = "03010100A1"; },
         none,
         {" ERRO PROCEDIMENTOS REALIZADOS "}},
        {"performed procedure of 10 digits", [](auto& f) { f.procRealizado = "0301010013"; }, none, {}},
        // Dates are real days written DDMMAAAA.
        {"admission date of a year only", [](auto& f) { f.dtInternacaoDe = "2011"; }, none,
         {" ERRO DATA INTERNACAO "}},
        {"admission 31 February", [](auto& f) { f.dtInternacaoDe = "31022011"; }, none, {" ERRO DATA INTERNACAO "}},
        {"admission 29 February of a leap year", [](auto& f) { f.dtInternacaoDe = "29022012"; }, none, {}},
        {"admission 29 February of another year", [](auto& f) { f.dtInternacaoDe = "29022011"; }, none,
         {" ERRO DATA INTERNACAO "}},
        {"admission month 13", [](auto& f) { f.dtInternacaoDe = "01132011"; }, none, {" ERRO DATA INTERNACAO "}},
        {"admission day 00", [](auto& f) { f.dtInternacaoDe = "00012011"; }, none, {" ERRO DATA INTERNACAO "}},
        {"exit upper bound not a day",
         [](auto& f) {
             // The lower bound is a real day, so the message comes only from day 32 of the upper
             // bound.
             f.dtSaidaDe = "01012012";
             f.dtSaidaAte = "32012012";
         },
         none,
         {" ERRO DATA SAIDA "}},
        // Longer than the window's fields: refused with the field's message.
        {"age of 20 digits", [](auto& f) { f.idadeDe = "12345678901234567890"; }, none, {" ERRO IDADE "}},
        {"age of 4 digits", [](auto& f) { f.idadeAte = "1000"; f.idadeDe = "1"; }, none, {" ERRO IDADE "}},
        {"CPF of 12 digits", [](auto& f) { f.cpfSolicitante = "052998224725"; }, none,
         {" ERRO CPF SOLICITANTE "}},
        {"main procedure of 11 digits", [](auto& f) { f.procPrincipal = "03010100131"; }, none,
         {" ERRO PROCEDIMENTO REALIZADO "}},
        {"births of 2 digits", [](auto& f) { f.nascVivos = "10"; }, none, {" ERRO NASC VIVOS "}},
        {"municipality not digits", [](auto& f) { f.municipio = "SAO"; }, none, {" ERRO MUNICIPIO "}},
        {"municipality of 8 digits", [](auto& f) { f.municipio = "35503080"; }, none, {" ERRO MUNICIPIO "}},
        {"diagnosis of 5 characters", [](auto& f) { f.diagPrincipal = "A1500"; }, none,
         {" ERRO DIAGNOSTICO PRINCIPAL "}},
        {"name of 71 characters", [](auto& f) { f.nomePaciente = std::string(71, 'A'); }, none,
         {" ERRO NOME PACIENTE "}},
        // Positions the window's lists do not have.
        {"situation 3", [](auto& f) { f.situacao = 3; }, none, {" ERRO SITUACAO "}},
        {"contract 5", [](auto& f) { f.contrato = 5; }, none, {" ERRO CONTRATO "}},
        {"state 28", [](auto& f) { f.uf = 28; }, none, {" ERRO UF "}},
        {"sex 3", [](auto& f) { f.sexo = 3; }, none, {" ERRO SEXO "}},
        {"character 7", [](auto& f) { f.carater = 7; }, none, {" ERRO CARATER "}},
        {"speciality 10", [](auto& f) { f.especialidade = 10; }, none, {" ERRO ESPECIALIDADE "}},
        {"speciality -1", [](auto& f) { f.especialidade = -1; }, none, {" ERRO ESPECIALIDADE "}},
        {"several failures in order",
         [](auto& f) {
             // Set in one order, the messages come back as CPF, age and deaths, the order
             // validaFiltro checks them in; age 9 to 1 is a reversed range.
             f.saidosObito = "x";
             f.idadeDe = "9";
             f.idadeAte = "1";
             f.cpfSolicitante = "11111111111";
         },
         none,
         {" CPF SOLICITANTE INVALIDO ", " ERRO IDADE ", " ERRO SAIDOS OBITO "}},
    };
    // A fresh form for each case keeps one case's edits out of the next; the whole message list is
    // compared, order and repeats included.
    for (const auto& c : cases) {
        AdvancedFilterForm f;
        c.edit(f);
        EXPECT_EQ(validaFiltro(f, c.critica), c.expected) << c.name;
    }
}

TEST(AdvancedFilterBuild, PredicateAndDescriptionOfEachEntry) {
    const struct {
        const char* name;
        Edit edit;
        std::string sql;
        std::string texto;
        bool usaPA = false;
    } cases[] = {
        {"approved and female",
         [](auto& f) {
             // Positions are looked up by text, so the expectations do not depend on where an
             // entry sits in the list.
             f.situacao = indexOf(opcoesSituacao(), "Aprovadas");
             // The entry's text ends in a blank, while the description shows "FEM" without it.
             f.sexo = indexOf(opcoesSexo(), "FEM ");
         },
         " ah_situacao = '0' and  ah_paciente_sexo  = 'F' and ", " situacao = 'Aprovadas' ,  sexo  = 'FEM'"},
        {"rejected", [](auto& f) { f.situacao = 2; }, " ah_situacao = '1' and ", " situacao = 'Rejeitadas'"},
        {"male", [](auto& f) { f.sexo = 1; }, " ah_paciente_sexo  = 'M' and ", " sexo  = 'MASC'"},
        {"state", [](auto& f) { f.uf = indexOf(opcoesUF(), "SP"); }, " ah_paciente_logr_uf =  'SP' and ",
         " uf =  'SP'"},
        {"nationality",
         [](auto& f) {
             // A coded entry: the code goes into the predicate and the description into the text.
             f.nacionalidade = {"010", "BRASILEIRO"};
         },
         " ah_paciente_nacionalidade = '010' and ", " nacionalidade = 'BRASILEIRO'"},
        {"character", [](auto& f) { f.carater = indexOf(opcoesCarater(), "URGENCIA"); },
         " ah_car_internacao = '02' and ", " carater internação = 'URGENCIA'"},
        {"exit reason first",
         [](auto& f) {
             // "00000012" becomes '12' in the predicate; the label is "Mot Saida" when this is the
             // first entry and "Motivo Saida" after another one.
             f.motivoSaida = CodeItem{"00000012", "ALTA MELHORADO"};
         },
         " ah_mot_saida  = '12' and ", " Mot Saida = 'ALTA MELHORADO'"},
        {"exit reason after another",
         [](auto& f) {
             // Position 1 of the character list is ELETIVO, code '01'.
             f.carater = 1;
             f.motivoSaida = CodeItem{"00000012", "ALTA MELHORADO"};
         },
         " ah_car_internacao = '01' and  ah_mot_saida  = '12' and ",
         " carater internação = 'ELETIVO' ,  Motivo Saida = 'ALTA MELHORADO'"},
        {"speciality",
         [](auto& f) { f.especialidade = indexOf(opcoesEspecialidade(), "CLÍNICA MÉDICA    "); },
         " ah_especialidade = '03' and ", " especialidade = 'CLÍNICA MÉDICA'"},
        {"contract", [](auto& f) { f.contrato = indexOf(opcoesContrato(), "COM CONTRATO NA MEDIA    "); },
         " ah_contrato = '7102' and ", " contrato = 'COM CONTRATO NA MEDIA'"},
        {"requester", [](auto& f) { f.cpfSolicitante = "52998224725"; },
         " ah_med_sol_doc = '000052998224725' and ", " medico solicitante = '52998224725'"},
        {"responsible", [](auto& f) { f.cpfResponsavel = "191"; },
         " ah_med_resp_doc = '000000000000191' and ", " medico responsável = '191'"},
        {"main procedure", [](auto& f) { f.procPrincipal = "301010"; },
         " ah_proc_realizado = '0000301010' and ", " procedimento realizado = '0000301010'"},
        {"patient municipality", [](auto& f) { f.municipio = "3550"; },
         " AH_PACIENTE_LOGR_MUNICIPIO starting with '3550' and ", " municipio = '3550'"},
        {"patient municipality, IBGE code with its check digit", [](auto& f) { f.municipio = "3550308"; },
         " AH_PACIENTE_LOGR_MUNICIPIO starting with '355030' and ", " municipio = '3550308'"},
        {"main diagnosis", [](auto& f) { f.diagPrincipal = " a09 "; }, " ah_diag_pri starting with 'A09' and ",
         " diagnóstico principal = 'A09'"},
        {"main diagnosis with a wildcard character", [](auto& f) { f.diagPrincipal = "A_5"; },
         " ah_diag_pri starting with 'A_5' and ", " diagnóstico principal = 'A_5'"},
        {"a quote prints once in the description", [](auto& f) { f.nomePaciente = "D'ARC "; },
         " ah_paciente_nome collate WIN_PTBR containing 'D''ARC' and ", " Nome Paciente = 'D'ARC'"},
        {"admission day", [](auto& f) { f.dtInternacaoDe = "25122011"; },
         " AH_DT_INTERNACAO = '20111225' and ", " data internação = 25122011"},
        {"admission range",
         [](auto& f) {
             // The range becomes a between over days rewritten as AAAAMMDD: 31012012 gives
             // '20120131' and 01022012 gives '20120201', while the description keeps DDMMAAAA.
             f.dtInternacaoDe = "31012012";
             f.dtInternacaoAte = "01022012";
         },
         " AH_DT_INTERNACAO between '20120131' and '20120201' and ",
         " data internação entre 31012012 e 01022012"},
        {"exit day", [](auto& f) { f.dtSaidaDe = "01022012"; }, " ah_dt_saida = '20120201' and ",
         " data saida = 01022012"},
        {"exit range",
         [](auto& f) {
             f.dtSaidaDe = "01022012";
             f.dtSaidaAte = "29022012";
         },
         " ah_dt_saida between '20120201' and '20120229' and ", " data saida entre 01022012 e 29022012"},
        {"births",
         [](auto& f) {
             // The five birth and exit counts come out quoted, in a fixed order, each with its own
             // " and ".
             f.nascVivos = "1";
             f.nascMortos = "2";
             f.saidosAlta = "3";
             f.saidosTransf = "4";
             f.saidosObito = "5";
         },
         " ah_parto_qtd_nasc_vivos = '1' and  ah_parto_qtd_nasc_mortos = '2' and  ah_parto_qtd_alta = '3' "
         "and "
         " ah_parto_qtd_tran = '4' and  ah_parto_qtd_obito = '5' and ",
         " nascidos vivos = '1' ,  nascidos mortos = '2' ,  nascidos alta = '3' ,  nascidos transferidos = "
         "'4' , "
         " nascidos obito = '5'"},
        {"age", [](auto& f) { f.idadeDe = "5"; }, " ah_paciente_idade = 5 and ", " Idade = 5"},
        {"age range",
         [](auto& f) {
             // Age is compared as a number, without quotes.
             f.idadeDe = "5";
             f.idadeAte = "10";
         },
         " ah_paciente_idade between 5 and 10 and ", " Idade entre 5 e 10"},
        {"FAEC type",
         [](auto& f) {
             f.tipoFaec = {"040001", "ALTA COMPLEXIDADE"};
         },
         " ah_tipo_faec = '040001' and ", " Tipo FAEC = 'ALTA COMPLEXIDADE'"},
        {"complexity",
         [](auto& f) {
             f.complexidade = {"03", "ALTA"};
         },
         " ah_complexidade = '03' and ", " complexidade = 'ALTA'"},
        {"financing",
         [](auto& f) {
             f.financiamento = {"04", "FAEC"};
         },
         " ah_financiamento = '04' and ", " financiamento = 'FAEC'"},
        {"performed procedure", [](auto& f) { f.procRealizado = "0301010013"; },
         " pa_oe_gestor = ah_oe_gestor and pa_seq_princ = ah_seq and pa_num_aih = ah_num_aih and pa_cmpt = "
         "ah_cmpt "
         "and pa_procedimento = '0301010013' and ",
         " Proced Realizado = '0301010013'", true},
        {"performed procedure and patient name",
         [](auto& f) {
             // The performed procedure joins the procedure table on four columns and sets usaPA;
             // the name follows it.
             f.procRealizado = "0301010013";
             f.nomePaciente = "Maria";
         },
         " pa_oe_gestor = ah_oe_gestor and pa_seq_princ = ah_seq and pa_num_aih = ah_num_aih and pa_cmpt = "
         "ah_cmpt "
         "and pa_procedimento = '0301010013' and  ah_paciente_nome collate WIN_PTBR containing 'Maria' and ",
         " Proced Realizado = '0301010013' ,  Nome Paciente = 'Maria'", true},
        {"rejection reason first",
         [](auto& f) {
             // A five-digit code is zero-padded to six ('010002'); the check goes through an
             // exists over tb_err for the same manager, month and sequence.
             f.motRejeicao = CodeItem{"10002", "AIH BLOQUEADA"};
         },
         " exists (select 1 from tb_err where er_oe_gestor = ah_oe_gestor and er_cmpt = ah_cmpt and "
         "er_seq_princ = ah_seq and er_cod = '010002') and ",
         " Mot Rejeicao = 'AIH BLOQUEADA'"},
        {"rejection reason after another",
         [](auto& f) {
             // After another entry the label becomes "Motivo Rejeicao".
             f.situacao = 2;
             f.motRejeicao = CodeItem{"010002", "AIH BLOQUEADA"};
         },
         " ah_situacao = '1' and  exists (select 1 from tb_err where er_oe_gestor = ah_oe_gestor and er_cmpt = "
         "ah_cmpt and er_seq_princ = ah_seq and er_cod = '010002') and ",
         " situacao = 'Rejeitadas' ,  Motivo Rejeicao = 'AIH BLOQUEADA'"},
    };
    // Each case must first pass validation, then montaFiltro is given month 201202; every entry
    // makes the filter active.
    for (const auto& c : cases) {
        AdvancedFilterForm f;
        c.edit(f);
        ASSERT_TRUE(validaFiltro(f, {}).empty()) << c.name;
        const AdvancedFilter r = montaFiltro(f, "201202");
        EXPECT_EQ(r.sql, c.sql) << c.name;
        EXPECT_EQ(r.texto, c.texto) << c.name;
        EXPECT_TRUE(r.ativo) << c.name;
        EXPECT_EQ(r.usaPA, c.usaPA) << c.name;
    }
}

// A fixed list entry is named by its position or its text, never by a position it lacks.
TEST(AdvancedFilterChoices, FixedListEntryByPositionOrText) {
    // Values are taken as a position or as a text, ignoring case and a trailing blank; positions
    // beyond the list, empty text, negative numbers and numbers too big for an int all give -1.
    const struct {
        std::span<const Opcao> list;
        const char* value;
        int index;
    } cases[] = {
        {opcoesSituacao(), "1", 1},      {opcoesSituacao(), "aprovadas", 1}, {opcoesSituacao(), "3", -1},
        {opcoesContrato(), "5", -1},     {opcoesContrato(), "4", 4},         {opcoesUF(), "SP", 26},
        {opcoesUF(), "28", -1},          {opcoesUF(), "sp ", 26},            {opcoesSexo(), "FEM", 2},
        {opcoesCarater(), "7", -1},      {opcoesCarater(), "urgencia", 2},   {opcoesEspecialidade(), "10", -1},
        {opcoesEspecialidade(), "9", 9}, {opcoesSituacao(), "", -1},         {opcoesSituacao(), "-1", -1},
        {opcoesSituacao(), "99999999999999999999", -1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(opcaoPorTexto(c.list, c.value), c.index) << c.value;
}

// An empty form gives an inactive filter with no predicate, no description and no procedure join.
TEST(AdvancedFilterBuild, NothingEnteredLeavesNoFilter) {
    const AdvancedFilter r = montaFiltro(AdvancedFilterForm{}, "201202");
    EXPECT_FALSE(r.ativo);
    EXPECT_FALSE(r.usaPA);
    EXPECT_EQ(r.sql, "");
    EXPECT_EQ(r.texto, "");
}

// Typed text with quotes and comment markers ends up as exactly one literal holding the text.
TEST(AdvancedFilterBuild, TypedTextNeverLeavesItsLiteral) {
    // Quotes, comment markers, a parameter name and a SQL keyword, each of which must end up
    // inside one literal.
    const std::vector<std::string> hostile = {
        "O'Brien",
        "x' or '1'='1",
        "x'; delete from tb_aih; --",
        "--",
        "a -- b",
        "/*",
        "a /* b */ c",
        "'/*",
        ":pCMPT",
        "where",
        "'",
    };
    // Removes spaces only, at both ends, matching the trimming the expectations assume.
    auto trimmed = [](std::string t) {
        while (!t.empty() && t.back() == ' ')
            t.pop_back();
        while (!t.empty() && t.front() == ' ')
            t.erase(0, 1);
        return t;
    };
    const struct {
        const char* field;
        std::function<void(AdvancedFilterForm&, const std::string&)> set;
        std::string prefix;                                   // text before the literal
        std::function<std::string(const std::string&)> value; // the literal's value
        // The diagnosis sets 4; the other fields use the default 1000, which none of the hostile
        // values reaches.
        std::size_t max = 1000;                                // longer values are refused
    } fields[] = {
        {"Nome Paciente", [](auto& f, const auto& v) { f.nomePaciente = v; },
         " ah_paciente_nome collate WIN_PTBR containing ", trimmed},
        {"Diag Principal", [](auto& f, const auto& v) { f.diagPrincipal = v; }, " ah_diag_pri starting with ",
         [&](const std::string& v) {
             // Only ASCII letters are upper-cased, so " a09 " is expected as "A09".
             std::string u = trimmed(v);
             for (char& ch : u)
                 if (ch >= 'a' && ch <= 'z') ch = static_cast<char>(ch - 32);
             return u;
         },
         4},
        {"Nacionalidade code",
         [](auto& f, const auto& v) {
             f.nacionalidade = {v, "X"};
         },
         " ah_paciente_nacionalidade = ",
         [](const std::string& v) {
             std::string t = v;
             while (!t.empty() && t.back() == ' ')
                 t.pop_back();
             while (!t.empty() && t.front() == ' ')
                 t.erase(0, 1);
             return t;
         }},
        {"Tipo FAEC code",
         [](auto& f, const auto& v) {
             // The FAEC code is expected exactly as typed, blanks included.
             f.tipoFaec = {v, "X"};
         },
         " ah_tipo_faec = ", [](const std::string& v) { return v; }},
    };
    for (const auto& field : fields) {
        for (const auto& v : hostile) {
            AdvancedFilterForm f;
            field.set(f, v);
            // Values longer than the field after trimming must give exactly one message and are
            // not built; for the diagnosis this covers most of the list.
            if (trimmed(v).size() > field.max) {
                EXPECT_EQ(validaFiltro(f, {}).size(), 1u) << field.field << ": " << v;
                continue;
            }
            ASSERT_TRUE(validaFiltro(f, {}).empty());
            const std::string sql = montaFiltro(f, "201202").sql;
            SCOPED_TRACE(std::string(field.field) + ": " + v + " -> " + sql);
            // The SQL must be the prefix, then one complete literal holding the expected value,
            // then exactly " and ": no part of the typed text lies outside the literal.
            ASSERT_TRUE(sql.starts_with(field.prefix));
            const auto [value, length] = readLiteral(std::string_view(sql).substr(field.prefix.size()));
            ASSERT_GT(length, 0u);
            EXPECT_EQ(value, field.value(v));
            EXPECT_EQ(sql.substr(field.prefix.size() + length), " and ");
        }
    }
    // Digit-only entries are refused before anything is built.
    for (const auto& v : hostile) {
        AdvancedFilterForm f;
        // Thirteen digit-only fields get the same value; each refuses it once, and the two CPFs
        // add an invalid-CPF message each, giving 13 + 2 = 15.
        f.cpfSolicitante = f.cpfResponsavel = f.procPrincipal = f.idadeDe = f.dtInternacaoDe = f.dtSaidaDe =
            v;
        f.nascVivos = f.nascMortos = f.saidosAlta = f.saidosTransf = f.saidosObito = f.procRealizado = v;
        f.municipio = v;
        const auto erros = validaFiltro(f, {});
        EXPECT_EQ(erros.size(), 15u) << v;
    }
}

// The approved predicate; kActive below lists ativo, sql, texto and usaPA in that order.
const std::string kPred = " ah_situacao = '0' and ";
const AdvancedFilter kActive{true, kPred, " situacao = 'Aprovadas'", false};

// The predicate goes right after each where, in any letter case, but not after words containing it
// nor inside literals or comments; with history set, tb_aih and tb_err in the predicate become
// tb_haih and tb_herr, even as the start of a longer name, but not inside a quoted literal.
TEST(AdvancedFilterInsert, PredicateFollowsEveryWhere) {
    const struct {
        const char* name;
        std::string sql;
        AdvancedFilter filter;
        bool history;
        std::string expected;
    } cases[] = {
        {"inactive filter", "select * from tb_aih where ah_cmpt = :pCMPT", AdvancedFilter{}, false,
         "select * from tb_aih where ah_cmpt = :pCMPT"},
        {"one where", "select * from tb_aih where ah_cmpt = :pCMPT", kActive, false,
         "select * from tb_aih where ah_situacao = '0' and  ah_cmpt = :pCMPT"},
        {"any case, each where",
         "select a from tb_aih WHERE ah_cmpt = :p union select a from tb_aih Where ah_cmpt = :p", kActive,
         false,
         "select a from tb_aih WHERE ah_situacao = '0' and  ah_cmpt = :p union select a from tb_aih Where "
         "ah_situacao = '0' and  ah_cmpt = :p"},
        {"words containing where, literals and comments",
         "select nowhere, where_x from t /* where */ where a = 'where' -- where\n and b = 1", kActive, false,
         "select nowhere, where_x from t /* where */ where ah_situacao = '0' and  a = 'where' -- where\n and "
         "b = 1"},
        {"history tables in the predicate", "select * from tb_haih where ah_cmpt = :p",
         AdvancedFilter{true,
                        " ah_num_aih in(select x from TB_AIH_MSG) and  ah_num_aih in(select er_num_aih from "
                        "tb_err where er_cod = '010002') and  ah_paciente_nome like '%tb_aih%' and ",
                        "", false},
         true,
         "select * from tb_haih where ah_num_aih in(select x from tb_haih_MSG) and  ah_num_aih in(select "
         "er_num_aih "
         "from tb_herr where er_cod = '010002') and  ah_paciente_nome like '%tb_aih%' and  ah_cmpt = :p"},
        {"current tables keep the predicate", "select * from tb_aih where ah_cmpt = :p",
         AdvancedFilter{true, " x in(select 1 from tb_aih) and ", "", false}, false,
         "select * from tb_aih where x in(select 1 from tb_aih) and  ah_cmpt = :p"},
    };
    // original must always hold the statement exactly as passed in.
    for (const auto& c : cases) {
        const FilteredStatement r = insertAdvancedFilter(c.sql, c.filter, c.history);
        EXPECT_EQ(r.sql, c.expected) << c.name;
        EXPECT_EQ(r.original, c.sql) << c.name;
    }
}

// Restoring original after each run means the next run inserts into the stored statement, once,
// instead of on top of the earlier insertion.
TEST(AdvancedFilterInsert, TwoRunsInsertThePredicateOncePerRun) {
    const std::string stored = "select * from tb_aih where ah_cmpt = :pCMPT";
    std::string statement = stored;
    for (int run = 0; run < 2; ++run) {
        const FilteredStatement r = insertAdvancedFilter(statement, kActive, false);
        EXPECT_EQ(r.sql, "select * from tb_aih where ah_situacao = '0' and  ah_cmpt = :pCMPT") << run;
        statement = r.original; // put back when the run ends
    }
    EXPECT_EQ(statement, stored);
}

TEST(AdvancedFilterInsert, HostileNameStaysInsideItsLiteral) {
    AdvancedFilterForm f;
    // The trailing blank is trimmed; the quote is doubled, so where, the comment markers and
    // tb_aih stay in the literal, unrenamed and not seen as a place to insert.
    f.nomePaciente = "x' where 1=1 /* tb_aih -- ";
    const AdvancedFilter filter = montaFiltro(f, "201202");
    const FilteredStatement r =
        insertAdvancedFilter("select * from tb_haih where ah_cmpt = :p", filter, true);
    EXPECT_EQ(r.sql, "select * from tb_haih where ah_paciente_nome collate WIN_PTBR containing 'x'' where 1=1 /* "
                     "tb_aih --' and  ah_cmpt = :p");
}

} // namespace
