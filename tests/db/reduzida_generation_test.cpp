// REDUZIDA and SP generation on a small consolidated database: the field rules that compute
// something, the log, the files read back by GDAL and shapelib, and the failures.
#include "db/session.hpp"
#include "reduzida/gera_reduzida.hpp"
#include "support/run_program.hpp"
#include "support/db_fixture.hpp"
#include "support/scratch.hpp"
#include "util/text.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <map>

namespace fs = std::filesystem;
using namespace zav;
using namespace zav::reduzida;

namespace {

const std::string kG = "M355030000";   // municipal manager of São Paulo
const std::string kE = "E350000000";   // the state manager
const std::string kCmpt = "201201";
// The hospital that SetUp registers in TB_HA, and only under kG; the state-manager test depends on
// kE having no TB_HA row for it.
const std::string kCnes = "2077485";

// A DBF read back field by field (raw Windows-1252 bytes, padding kept).
struct DbfContents {
    // Field names in descriptor order; each record maps a name to its raw bytes, so expected
    // values carry their padding, e.g. "J18 " or "  4".
    std::vector<std::string> names;
    std::vector<std::map<std::string, std::string>> records;
    int recordLength = 0;
};

// Reads a DBF by the standard header layout: bytes 4 to 7 hold the record count, 8 and 9 the
// header length and 10 and 11 the record length, all little-endian. The 32-byte field descriptors
// start at offset 32 and run until the 0x0D terminator.
DbfContents readDbf(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    const std::string b{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    DbfContents c;
    // Little-endian 16-bit read: low byte first, high byte shifted by 8.
    auto u16 = [&](std::size_t at) { return static_cast<unsigned char>(b[at]) | (static_cast<unsigned char>(b[at + 1]) << 8); };
    const std::uint32_t count = static_cast<unsigned char>(b[4]) | (static_cast<unsigned char>(b[5]) << 8) |
                                (static_cast<unsigned char>(b[6]) << 16) | (static_cast<unsigned char>(b[7]) << 24);
    const int header = u16(8);
    c.recordLength = u16(10);
    std::vector<int> widths;
    // Each descriptor is 32 bytes; the name sits at its start, NUL-padded, so building a string
    // from c_str stops at the first NUL. The width is the byte at offset 16.
    for (std::size_t d = 32; b[d] != '\x0D'; d += 32) {
        c.names.push_back(std::string(b.c_str() + d));
        widths.push_back(static_cast<unsigned char>(b[d + 16]));
    }
    for (std::uint32_t r = 0; r < count; ++r) {
        // The +1 skips each record's deletion-flag byte. Example: header 100 and record length 50
        // put record r=1's first field at 100 + 50 + 1 = 151.
        std::size_t at = static_cast<std::size_t>(header) + r * static_cast<std::size_t>(c.recordLength) + 1;
        std::map<std::string, std::string> rec;
        for (std::size_t f = 0; f < widths.size(); ++f) {
            // Fields follow one another with no separator, so the offset advances by each width in
            // descriptor order.
            rec[c.names[f]] = b.substr(at, static_cast<std::size_t>(widths[f]));
            at += static_cast<std::size_t>(widths[f]);
        }
        c.records.push_back(rec);
    }
    return c;
}

using util::trim;

// Keeps every log line in order, so a test can compare the whole log or pick lines out of it.
class Lines : public LineSink {
public:
    void line(const std::string& text) override { lines.push_back(text); }
    std::vector<std::string> lines;
};

// The fixture's inserts stay on the session transaction that the generator also reads, so nothing
// has to be committed before generate.
class Reduzida : public test::FullDatabaseTest {
protected:
    fs::path out = dir / "saida";

    // Fills the reference rows the generation looks up. They are a concluded month 201201, both
    // managers, and hospital kCnes under kG with CNPJ, maintainer CNPJ, nature 30 and municipality
    // 355030. Those four values are what CGC_HOSP, CNPJ_MANT, NATUREZA and UF_ZI show in the first
    // test.
    void SetUp() override {
        fs::create_directories(out);
        s.exec("insert into TB_PR (PR_CMPT, PR_CONCLUIDO, PR_SITUACAO) values ('201201', 'S', '1')");
        s.exec("insert into TB_GESTOR (GE_COD_OE, GE_NOME) values (:c, 'SMS SAO PAULO')", {{"c", kG}});
        s.exec("insert into TB_GESTOR (GE_COD_OE, GE_NOME) values (:c, 'SES SAO PAULO')", {{"c", kE}});
        s.exec("insert into TB_HA (HA_OE_GESTOR, HA_CNES, HA_CMPT_INI, HA_CMPT_FIM, HA_RAZAO, HA_CNPJ, "
               "HA_CNPJ_MANTENEDORA, HA_NAT_ORG, HA_MN_COD, HA_UF_COD, HA_NO_ARQ_REMESSA) values (:g, :c, '200801', "
               "'999999', 'HOSPITAL ALFA', '11222333000181', '44555666000199', '30', '355030', '35', 'R')",
               {{"g", kG}, {"c", kCnes}});
    }

    // Builds the statement from the map. The map iterates by column name, so parameters are
    // numbered in alphabetical column order, e.g. {A, B} gives "(A, B) values (:p0, :p1)". Names
    // and values stay paired because both come from the same pass.
    void insert(const std::string& table, const std::map<std::string, db::Value>& row) {
        std::string cols, params;
        db::Params p;
        int i = 0;
        for (const auto& [c, v] : row) {
            cols += (cols.empty() ? "" : ", ") + c;
            const std::string name = "p" + std::to_string(i++);
            params += (params.empty() ? ":" : ", :") + name;
            p.emplace_back(name, v);
        }
        // Left uncommitted: the generation runs on the same transaction (one commit per row
        // would make the larger fixtures slow).
        db::Statement st(s.transaction(), "insert into " + table + " (" + cols + ") values (" + params + ")");
        for (auto& [n, v] : p) st.set(n, v);
        st.execute();
    }

    // "3512" followed by 100000000 + seq: seq 1 gives "3512100000001" and seq 2001 gives
    // "3512100002001", always 13 characters while seq stays below 900000000.
    static std::string numAih(int seq) { return "3512" + std::to_string(100000000 + seq); }

    // An approved admission with ordinary values; `over` replaces or adds columns.
    void aih(const std::string& g, int seq, std::map<std::string, db::Value> over = {}) {
        // Defaults for an approved admission (AH_SITUACAO "0") of kCmpt at kCnes. Most of the
        // first test's expected fields derive from these values.
        std::map<std::string, db::Value> r = {
            {"AH_OE_GESTOR", g}, {"AH_SEQ", std::int64_t{seq}}, {"AH_CMPT", kCmpt}, {"AH_NUM_AIH", numAih(seq)},
            {"AH_IDENT", std::string("11")}, {"AH_CNES", kCnes}, {"AH_MUN_HOSP", std::string("355030")},
            {"AH_SITUACAO", std::string("0")}, {"AH_ESPECIALIDADE", std::string("03")},
            {"AH_PACIENTE_LOGR_CEP", std::string("01310100")}, {"AH_PACIENTE_LOGR_MUNICIPIO", std::string("355030")},
            {"AH_PACIENTE_DT_NASCIMENTO", std::string("19800115")}, {"AH_PACIENTE_SEXO", std::string("M")},
            {"AH_DIARIAS_UTI", std::int64_t{4}}, {"AH_DIARIAS_UI", std::int64_t{2}}, {"AH_DIARIAS", std::int64_t{5}},
            {"AH_PROC_SOLICITADO", std::string("0303140151")}, {"AH_PROC_REALIZADO", std::string("0303140152")},
            {"AH_DT_INTERNACAO", std::string("20120115")}, {"AH_DT_SAIDA", std::string("20120120")},
            {"AH_DIAG_PRI", std::string("J18")}, {"AH_DIAG_SEC", std::string("I10")},
            {"AH_MOT_SAIDA", std::string("12")}, {"AH_PACIENTE_NACIONALIDADE", std::string("010")},
            {"AH_CAR_INTERNACAO", std::string("02")}, {"AH_ST_DUPLICIDADE", std::string("0")},
            {"AH_LAQVAS_QTD_FILHOS", std::string("3")}, {"AH_LAQVAS_GRAU_INSTRUC", std::string("2")},
            {"AH_LAQVAS_CID_INDICACAO", std::string("Z30")}, {"AH_LAQVAS_MET_CONTRACEP1", std::string("01")},
            {"AH_LAQVAS_MET_CONTRACEP2", std::string("02")}, {"AH_LAQVAS_GESTACAO_RISCO", std::string("1")},
            {"AH_PARTO_NUM_PRENATAL", std::string("12345678901")}, {"AH_SEQ_AIH5", std::string("001")},
            {"AH_ACDTRAB_CBOR", std::string("223505")}, {"AH_ACDTRAB_CNAER", std::string("851")},
            {"AH_ACDTRAB_VINC_PREV", std::string("1")}, {"AH_COD_SOL_LIB", std::string("055")},
            {"AH_GESTOR_DOC", std::string("99912345678901")}, {"AH_DIAG_COMP", std::string("E11")},
            {"AH_DIAG_OBITO", std::string("")}, {"AH_COMPLEXIDADE", std::string("02")},
            {"AH_FINANCIAMENTO", std::string("06")}, {"AH_TIPO_FAEC", std::string("040000")},
            {"AH_CONTRATO", std::string("0001")}, {"AH_PACIENTE_RACA_COR", std::string("01")},
            {"AH_NO_ARQ_REMESSA", std::string("R")},
        };
        // Overrides are applied after the defaults, so a key in `over` replaces a default column
        // or adds a new one.
        for (auto& [k, v] : over) r[k] = v;
        insert("TB_HAIH", r);
    }

    // One procedure line of admission `seq` with a fixed 40 points and credit document. `tipo`
    // fills PA_IND_TIPO_VALOR, which the first test's sums separate into VAL_SH ("1") and VAL_SP
    // ("2").
    void line(const std::string& g, int seq, int indx, const std::string& proc, double valor, const std::string& tipo,
              std::int64_t qtd = 1) {
        insert("TB_HPA", {{"PA_OE_GESTOR", g}, {"PA_SEQ_PRINC", std::int64_t{seq}}, {"PA_INDX", std::int64_t{indx}},
                          {"PA_CMPT", kCmpt}, {"PA_NUM_AIH", numAih(seq)}, {"PA_CNES", kCnes},
                          {"PA_PROCEDIMENTO", proc}, {"PA_PROCEDIMENTO_QTD", qtd}, {"PA_PONTO_QTD", std::int64_t{40}},
                          {"PA_VALOR", valor}, {"PA_IND_TIPO_VALOR", tipo},
                          {"PA_CREDITO_DOC", std::string("312345678000190")}, {"PA_NO_ARQ_REMESSA", std::string("R")}});
    }

    // Shared by every generate call of a test, so the lines of successive runs accumulate.
    Lines log;
    // The clock is replaced by a fixed "09:07", so log lines can be compared verbatim. With sp
    // false no SP file is written.
    ReduzidaResult generate(const std::string& g, bool sp = true) {
        NullProgress progress;
        GeraReduzida gen(s.transaction(), log, progress);
        gen.horaMinuto = [] { return std::string("09:07"); };
        ReduzidaRequest rq{g, kCmpt, out, sp};
        return gen.run(rq);
    }

    // Finds a record by its trimmed AIH number and throws when none matches. The returned
    // reference points into `c`, which must outlive it.
    static const std::map<std::string, std::string>& byAih(const DbfContents& c, const std::string& field, int seq) {
        for (const auto& r : c.records)
            if (trim(r.at(field)) == numAih(seq)) return r;
        throw std::runtime_error("no record for AIH " + numAih(seq));
    }
};

// The expected sums follow from the lines. Type "1" gives 100 + 200 + 300 = 600.00 in VAL_SH and
// type "2" gives 5.25 + 10 + 10 = 25.25 in VAL_SP, so VAL_TOT is 625.25. The two intensive-care
// lines give VAL_UTI 500.00, and the companion quantities 3 + 2 give DIAR_ACOM 5.
TEST_F(Reduzida, EveryFieldOfAnAdmissionAndItsLines) {
    aih(kG, 1);
    line(kG, 1, 1, "0303140151", 100.00, "1");
    line(kG, 1, 2, "0202031110", 5.25, "2");             // VDRL
    line(kG, 1, 3, "0802010113", 200.00, "1");           // intensive care, mark 83 ...
    line(kG, 1, 4, "0802010075", 300.00, "1");           // ... then 79: the last line wins
    line(kG, 1, 5, "0802010016", 10.00, "2", 3);         // companion days
    line(kG, 1, 6, "0802010059", 10.00, "2", 2);
    const auto r = generate(kG);
    EXPECT_EQ(r.lidos, 1);
    EXPECT_EQ(r.gravados, 1);
    // One SP record per procedure line, six here, while the admission makes a single REDUZIDA
    // record.
    EXPECT_EQ(r.linhasSP, 6);

    const DbfContents red = readDbf(out / "REDUZIDA_M355030000_201201.DBF");
    ASSERT_EQ(red.records.size(), 1u);
    const auto& f = red.records[0];
    const std::map<std::string, std::string> expected = {
        {"UF_ZI", "355030"}, {"ANO_CMPT", "2012"}, {"MES_CMPT", "01"}, {"ESPEC", "03"},
        {"CGC_HOSP", "11222333000181"}, {"N_AIH", "3512100000001"}, {"IDENT", "1"}, {"CEP", "01310100"},
        {"MUNIC_RES", "355030"}, {"NASC", "19800115"}, {"SEXO", "1"}, {"UTI_MES_IN", "  "}, {"UTI_MES_AN", "  "},
        {"UTI_MES_AL", "  "}, {"UTI_MES_TO", "  4"}, {"MARCA_UTI", "79"}, {"UTI_INT_IN", "  "},
        {"UTI_INT_AN", "  "}, {"UTI_INT_AL", "  "}, {"UTI_INT_TO", " 2"}, {"DIAR_ACOM", "  5"},
        {"QT_RIARIAS", "  5"}, {"PROC_SOLIC", "0303140151"}, {"PROC_REA", "0303140152"},
        {"VAL_SH", "       600.00"}, {"VAL_SP", "        25.25"}, {"VAL_SADT", "         0.00"},
        {"VAL_RN", "         0.00"}, {"VAL_ACOMP", "         0.00"}, {"VAL_ORTP", "         0.00"},
        {"VAL_SANGUE", "         0.00"}, {"VAL_SADTSR", "       0.00"}, {"VAL_TRANSP", "         0.00"},
        {"VAL_OBSANG", "       0.00"}, {"VAL_PED1AC", "       0.00"}, {"VAL_TOT", "        625.25"},
        {"VAL_UTI", "  500.00"}, {"US_TOT", "      0.00"}, {"DT_INTER", "20120115"}, {"DT_SAIDA", "20120120"},
        {"DIAG_PRINC", "J18 "}, {"DIAG_SECUN", "I10 "}, {"COBRANCA", "12"}, {"NATUREZA", "30"}, {"GESTAO", "1"},
        {"RUBRICA", "     "}, {"IND_VDRL", "1"}, {"MUNIC_MOV", "355030"}, {"COD_IDADE", "4"}, {"IDADE", "32"},
        {"DIAS_PERM", "    5"}, {"MORTE", "0"}, {"NACIONAL", "01"}, {"NUM_PROC", "    "}, {"CAR_INT", "02"},
        {"TOT_PT_SP", "      "}, {"CPF_AUT", "           "}, {"HOMONIMO", "0"}, {"NUM_FILHOS", " 3"},
        {"INSTRU", "2"}, {"CID_NOTIF", "Z30 "}, {"CONTRACEP1", "01"}, {"CONTRACEP2", "02"}, {"GESTRISCO", "1"},
        {"INSC_PN", "1234567890"}, {"SEQ_AIH5", "001"}, {"CBOR", "223505"}, {"CNAER", "851"}, {"VINCPREV", "1"},
        {"GESTOR_COD", "055"}, {"GESTOR_TP", "0"}, {"GESTOR_CPF", "12345678901"}, {"GESTOR_DT", "        "},
        {"CNES", "2077485"}, {"CNPJ_MANT", "44555666000199"}, {"INFEHOSP", " "}, {"CID_ASSO", "E11 "},
        {"CID_MORTE", "    "}, {"COMPLEX", "02"}, {"FINANC", "06"}, {"FAEC_TP", "040000"}, {"REGCT", "0001"},
        {"RACA_COR", "01"},
    };
    // Holding the table at 83 keeps it in step with the REDUZIDA layout, whose field count is
    // checked against reduzidaFields below.
    ASSERT_EQ(expected.size(), 83u);
    for (const auto& [name, value] : expected) EXPECT_EQ(f.at(name), value) << name;

    // The SP lines of the admission, in line order.
    const DbfContents sp = readDbf(out / "SP_M355030000_201201.DBF");
    ASSERT_EQ(sp.records.size(), 6u);
    const auto& l = sp.records[1];
    const std::map<std::string, std::string> spExpected = {
        {"SP_GESTOR", "M35503"}, {"SP_UF", "SP"}, {"SP_AA", "2012"}, {"SP_MM", "01"}, {"SP_CNES", "2077485"},
        {"SP_NAIH", "3512100000001"}, {"SP_PROCREA", "0303140152"}, {"SP_DTINTER", "20120115"},
        {"SP_DTSAIDA", "20120120"}, {"SP_NUM_PR", "        "}, {"SP_TIPO", "  "}, {"SP_CPFCGC", "12345678000190"},
        {"SP_ATOPROF", "0202031110"}, {"SP_TP_ATO", "  "}, {"SP_QTD_ATO", "   1"}, {"SP_PTSP", "40    "},
        {"SP_NF", "        "}, {"SP_VALATO", "          5.25"}, {"SP_M_HOSP", "355030"}, {"SP_M_PAC", "355030"},
        {"SP_DES_HOS", "0"}, {"SP_DES_PAC", "0"}, {"SP_COMPLEX", "02"}, {"SP_FINANC", "06"}, {"SP_CO_FAEC", "040000"},
    };
    ASSERT_EQ(spExpected.size(), 25u);
    for (const auto& [name, value] : spExpected) EXPECT_EQ(l.at(name), value) << name;
}

// Each case changes only birth date, AH_IDENT, discharge date, exit reason and sex of an otherwise
// default admission entered on 20120115. The expected age code and age, stay, death flag and sex
// code come from the table.
TEST_F(Reduzida, AgeStayDeathAndSexRules) {
    const struct {
        const char* nasc;
        const char* ident;
        const char* saida;
        const char* motSaida;
        const char* sexo;
        const char* codIdade;
        const char* idade;
        const char* diasPerm;
        const char* morte;
    } cases[] = {
        {"20120115", "11", "20120120", "12", "F", "2", " 0", "    5", "0"},  // born on the day of admission
        {"20091015", "11", "20120120", "41", "M", "4", " 2", "    5", "1"},  // 2 years and 3 months; death
        {"19070110", "11", "20120120", "51", "M", "5", " 5", "    5", "0"},  // 105 years; 51 is no death
        {"18800101", "11", "20120120", "12", "M", "0", " 0", "    5", "0"},  // 132 years
        {"20110920", "15", "20120207", "12", "M", "3", " 3", "    7", "0"},  // whole months; stay = day of discharge
        {"20120105", "11", "20120115", "12", "M", "2", "10", "    0", "0"},  // days in the same month
        {"20111220", "11", "20120131", "12", "M", "2", "26", "   16", "0"},  // under a month across the new year
        {"20111225", "11", "20120120", "12", "M", "2", "21", "    5", "0"},  // under a month: days
        {"20111215", "11", "20120120", "43", "F", "3", " 1", "    5", "1"},  // exactly one month; death
        {"20111216", "11", "20120120", "49", "M", "2", "30", "    5", "0"},  // a day short of a month; 49
        {"20110115", "11", "20120120", "42", "F", "4", " 1", "    5", "1"},  // exactly one year; death
        {"20110116", "11", "20120120", "51", "F", "3", "11", "    5", "0"},  // a day short of a year
    };
    // Each case gets its own AIH number, and records are looked up by that number, so the test
    // does not depend on the order in which the file is written.
    int seq = 0;
    for (const auto& c : cases) {
        ++seq;
        aih(kG, seq, {{"AH_PACIENTE_DT_NASCIMENTO", std::string(c.nasc)}, {"AH_IDENT", std::string(c.ident)},
                      {"AH_DT_SAIDA", std::string(c.saida)}, {"AH_MOT_SAIDA", std::string(c.motSaida)},
                      {"AH_PACIENTE_SEXO", std::string(c.sexo)}});
        line(kG, seq, 1, "0303140151", 10.0, "1");
    }
    // Only the REDUZIDA file is read here, so the SP file is not asked for.
    generate(kG, false);
    const DbfContents red = readDbf(out / "REDUZIDA_M355030000_201201.DBF");
    ASSERT_EQ(red.records.size(), std::size(cases));
    seq = 0;
    for (const auto& c : cases) {
        const auto& r = byAih(red, "N_AIH", ++seq);
        EXPECT_EQ(r.at("COD_IDADE"), c.codIdade) << c.nasc;
        EXPECT_EQ(r.at("IDADE"), c.idade) << c.nasc;
        EXPECT_EQ(r.at("DIAS_PERM"), c.diasPerm) << c.nasc;
        EXPECT_EQ(r.at("MORTE"), c.morte) << c.motSaida;
        // Sex "M" is expected as "1" and every other value as "3".
        EXPECT_EQ(r.at("SEXO"), std::string(c.sexo) == "M" ? "1" : "3");
        // IDENT is expected to be the second character of AH_IDENT, "1" for "11" and "5" for "15".
        EXPECT_EQ(r.at("IDENT"), std::string(1, c.ident[1]));
    }
}

// The age's cases are the shared rule's (tests/unit/idade_obito_test.cpp).
TEST(ReduzidaRules, StayAndQuestion) {
    // The question quotes the path exactly as given.
    EXPECT_EQ(perguntaSubstituir("/tmp/x/REDUZIDAanoMes.DBF"),
              "O arquivo \"/tmp/x/REDUZIDAanoMes.DBF\" já existe. Deseja substituí-lo?");
    // Ident "15" takes the stay from the discharge day: 20120207 gives 7, not the 23 days elapsed.
    EXPECT_EQ(calculaPermanencia("15", "20120115", "20120207"), 7);
    // Ident "11" counts elapsed days even across the year: 31 December to 2 January is 2.
    EXPECT_EQ(calculaPermanencia("11", "20111231", "20120102"), 2);
    EXPECT_EQ(calculaPermanencia("11", "20120115", "20120115"), 0);
}

// The three patient municipalities are the hospital's own (355030), one with the same first two
// digits and one with different first two digits. Each pair of expected difference flags sits
// beside its case.
TEST_F(Reduzida, MunicipalityDifferencesMaterialInvoiceAndZeroAdmissions) {
    const struct {
        const char* munPac;
        const char* desHos;
        const char* desPac;
    } cases[] = {{"355030", "0", "0"}, {"354850", "0", "1"}, {"330455", "1", "1"}};
    int seq = 0;
    for (const auto& c : cases) {
        aih(kG, ++seq, {{"AH_PACIENTE_LOGR_MUNICIPIO", std::string(c.munPac)}});
        // A zero-value admission is counted as read but makes no REDUZIDA record, yet its SP line
        // is still written. Three of these plus admission 4's three lines give lidos 4, gravados 1
        // and linhasSP 6.
        line(kG, seq, 1, "0303140151", 0.0, "1");  // nothing to pay: read, not written
    }
    // A material line with its invoice, and one whose material has no row.
    aih(kG, 4);
    line(kG, 4, 1, "0408050012", 900.0, "1");
    line(kG, 4, 4, "0702050016", 1500.0, "1");
    line(kG, 4, 7, "0702050024", 10.0, "1");
    // The material row points at admission 4's line "004", the one with index 4 and code
    // 0702050016. SP_NF is expected to hold the last eight characters of the zero-padded invoice,
    // and the index-7 line, with no such row, is blank.
    insert("TB_HOPM", {{"OPM_OE_GESTOR", kG}, {"OPM_SEQ_PRINC", std::int64_t{4}}, {"OPM_INDX", std::int64_t{1}},
                       {"OPM_CMPT", kCmpt}, {"OPM_NUM_AIH", numAih(4)}, {"OPM_LINHA", std::string("004")},
                       {"OPM_CODIGO", std::string("0702050016")}, {"OPM_NOTA_FISCAL", std::string("000000000000NF123456")},
                       {"OPM_NO_ARQ_REMESSA", std::string("R")}});
    const auto r = generate(kG);
    EXPECT_EQ(r.lidos, 4);
    EXPECT_EQ(r.gravados, 1);
    EXPECT_EQ(r.linhasSP, 6);

    const DbfContents sp = readDbf(out / "SP_M355030000_201201.DBF");
    ASSERT_EQ(sp.records.size(), 6u);
    for (std::size_t k = 0; k < std::size(cases); ++k) {
        EXPECT_EQ(sp.records[k].at("SP_M_PAC"), cases[k].munPac);
        EXPECT_EQ(sp.records[k].at("SP_DES_HOS"), cases[k].desHos) << cases[k].munPac;
        EXPECT_EQ(sp.records[k].at("SP_DES_PAC"), cases[k].desPac) << cases[k].munPac;
        EXPECT_EQ(sp.records[k].at("SP_VALATO"), "          0.00");
    }
    EXPECT_EQ(sp.records[3].at("SP_NF"), "        ");
    EXPECT_EQ(sp.records[4].at("SP_NF"), "NF123456");
    EXPECT_EQ(sp.records[5].at("SP_NF"), "        ");
    EXPECT_EQ(sp.records[4].at("SP_VALATO"), "       1500.00");

    const DbfContents red = readDbf(out / "REDUZIDA_M355030000_201201.DBF");
    ASSERT_EQ(red.records.size(), 1u);
    // Admission 4's three lines: 900 + 1500 + 10 = 2410.00.
    EXPECT_EQ(red.records[0].at("VAL_TOT"), "       2410.00");
    // Without VDRL, intensive-care or companion lines these fields keep their defaults: "0", "00",
    // "  0" and "    0.00".
    EXPECT_EQ(red.records[0].at("IND_VDRL"), "0");
    EXPECT_EQ(red.records[0].at("MARCA_UTI"), "00");
    EXPECT_EQ(red.records[0].at("DIAR_ACOM"), "  0");
    EXPECT_EQ(red.records[0].at("VAL_UTI"), "    0.00");
}

// All three admissions belong to kE. Its TB_HA has no row for either CNES, so the hospital fields
// come out as zero defaults even for kCnes, which is registered under kG.
TEST_F(Reduzida, StateManagerHospitalLookupsAndVdrlCodes) {
    // A hospital absent from the manager's TB_HA rows gets the defaults.
    aih(kE, 1, {{"AH_CNES", kCnes}});
    line(kE, 1, 1, "0202031179", 1.0, "1");
    aih(kE, 2, {{"AH_CNES", kCnes}});
    // The procedure without its leading zero still sets IND_VDRL, since the code is compared as a
    // number.
    line(kE, 2, 1, "202031179", 1.0, "1");  // compared as a number
    aih(kE, 3, {{"AH_CNES", std::string("9999999")}});
    // A code differing only in the last digit does not set IND_VDRL.
    line(kE, 3, 1, "0202031170", 1.0, "1");
    // Another manager's hospital row does not count for this manager.
    const auto r = generate(kE, false);
    // With sp false only REDUZIDA is written, so no SP file exists afterwards.
    EXPECT_EQ(r.gravados, 3);
    EXPECT_FALSE(fs::exists(out / "SP_E350000000_201201.DBF"));

    const DbfContents red = readDbf(out / "REDUZIDA_E350000000_201201.DBF");
    ASSERT_EQ(red.records.size(), 3u);
    for (const auto& rec : red.records) {
        // The state manager is expected as GESTAO "2" and UF_ZI "350000", where the municipal one
        // gave "1" and "355030".
        EXPECT_EQ(rec.at("GESTAO"), "2");
        EXPECT_EQ(rec.at("UF_ZI"), "350000");
        // TB_HA holds the hospital only under the municipal manager.
        EXPECT_EQ(rec.at("CGC_HOSP"), "00000000000000");
        EXPECT_EQ(rec.at("CNPJ_MANT"), "00000000000000");
        EXPECT_EQ(rec.at("NATUREZA"), "00");
    }
    EXPECT_EQ(byAih(red, "N_AIH", 1).at("IND_VDRL"), "1");
    EXPECT_EQ(byAih(red, "N_AIH", 2).at("IND_VDRL"), "1");
    EXPECT_EQ(byAih(red, "N_AIH", 3).at("IND_VDRL"), "0");
}

// Of four admissions only seq 1 qualifies: seq 2 is not approved, seq 3 is of another month and
// has no lines, and seq 4 belongs to kE. Hence one read, one written and one SP line.
TEST_F(Reduzida, OnlyApprovedAdmissionsOfTheManagerAndMonth) {
    aih(kG, 1);
    line(kG, 1, 1, "0303140151", 10.0, "1");
    aih(kG, 2, {{"AH_SITUACAO", std::string("1")}});
    line(kG, 2, 1, "0303140151", 10.0, "1");
    aih(kG, 3, {{"AH_CMPT", std::string("201202")}});
    aih(kE, 4);
    line(kE, 4, 1, "0303140151", 10.0, "1");
    const auto r = generate(kG);
    EXPECT_EQ(r.lidos, 1);
    EXPECT_EQ(r.gravados, 1);
    EXPECT_EQ(r.linhasSP, 1);
}

// With no admissions both files are still created, with zero records, and the log holds its eight
// lines. The start and finish lines are bold and the totals are not.
TEST_F(Reduzida, EmptyMonthGivesEmptyTablesAndTheLog) {
    const auto r = generate(kG);
    EXPECT_EQ(r.lidos, 0);
    EXPECT_EQ(r.gravados, 0);
    const std::vector<std::string> expected = {
        "09:07  Iniciando geração do arquivo Reduzida",
        "",
        "09:07  Finalizando geração do arquivo Reduzida",
        "09:07  Total de lidos AIH: 0",
        "09:07  Total de gravados : 0",
        "09:07               ",
        "",
        "09:07  Finalizado!",
    };
    EXPECT_EQ(log.lines, expected);
    EXPECT_TRUE(isBoldLogLine(log.lines[0]));
    EXPECT_FALSE(isBoldLogLine(log.lines[3]));
    EXPECT_TRUE(isBoldLogLine(log.lines[7]));
    EXPECT_EQ(readDbf(out / "REDUZIDA_M355030000_201201.DBF").records.size(), 0u);
    EXPECT_EQ(readDbf(out / "SP_M355030000_201201.DBF").records.size(), 0u);
}

// Read count 1000 falls on the unwritten admission, so nothing is logged then. Count 2000 follows
// a written record and is logged, and 2001 is not a multiple of a thousand, which leaves exactly
// one line.
TEST_F(Reduzida, ProgressLineEveryThousandAdmissionsRead) {
    for (int seq = 1; seq <= 2001; ++seq) {
        aih(kG, seq);
        if (seq != 1000) line(kG, seq, 1, "0303140151", 1.0, "1");  // the 1000th is not written
    }
    const auto r = generate(kG, false);
    EXPECT_EQ(r.lidos, 2001);
    EXPECT_EQ(r.gravados, 2000);
    std::vector<std::string> counts;
    for (const auto& l : log.lines)
        if (l.find("AIHs lidas") != std::string::npos) counts.push_back(l);
    // The count is logged after a written record only.
    EXPECT_EQ(counts, std::vector<std::string>{"09:07  AIHs lidas ...: 2000"});
}

// Month 13 in the second admission's birth date stops the run with an Error carrying the date. The
// output directory stays empty, so the first admission's record is not left behind either.
TEST_F(Reduzida, InvalidDateStopsAndLeavesNoFile) {
    aih(kG, 1);
    line(kG, 1, 1, "0303140151", 10.0, "1");
    aih(kG, 2, {{"AH_PACIENTE_DT_NASCIMENTO", std::string("19801345")}});
    line(kG, 2, 1, "0303140151", 10.0, "1");
    try {
        generate(kG);
        FAIL() << "an invalid date was accepted";
    } catch (const Error& e) {
        EXPECT_EQ(std::string(e.what()), "'19801345' não é uma data válida.");
    }
    EXPECT_TRUE(fs::is_empty(out));
}

// Progress: one stage with the admissions to read as its total, one step per admission; a
// cancelled run stops and leaves no file.
TEST_F(Reduzida, ProgressAndCancel) {
    for (int seq = 1; seq <= 5; ++seq) {
        aih(kG, seq);
        line(kG, seq, 1, "0303140151", 1.0, "1");
    }
    // Counts what the generator reports. cancelled() turns true once `done` reaches cancelAfter,
    // and the default -1 never cancels.
    struct Recorder : Progress {
        std::int64_t total = -1, done = 0, cancelAfter = -1;
        int finished = 0;
        void start(const std::string&, std::int64_t t) override { total = t; }
        void advance(std::int64_t n) override { done += n; }
        void finish() override { ++finished; }
        bool cancelled() override { return cancelAfter >= 0 && done >= cancelAfter; }
    } progress;
    // The same generator object runs twice; the second run reuses it with a cleared directory and
    // a reset counter.
    GeraReduzida gen(s.transaction(), log, progress);
    gen.run({kG, kCmpt, out, true});
    // Five admissions: a total of 5, five one-step advances and one finish.
    EXPECT_EQ(progress.total, 5);
    EXPECT_EQ(progress.done, 5);
    EXPECT_EQ(progress.finished, 1);

    fs::remove_all(out);
    fs::create_directories(out);
    progress.done = 0;
    // Cancelling at 2 is expected to throw after exactly two advances and to leave no file.
    progress.cancelAfter = 2;
    EXPECT_THROW(gen.run({kG, kCmpt, out, true}), Error);
    EXPECT_EQ(progress.done, 2);
    EXPECT_TRUE(fs::is_empty(out));
}

// The two tables read back by GDAL and shapelib: every field definition and a record.
TEST_F(Reduzida, IndependentReadersSeeBothLayouts) {
    aih(kG, 1, {{"AH_DIAG_PRI", std::string("Ç12")}});
    line(kG, 1, 1, "0303140151", 1234.5, "1");
    generate(kG);
    const auto red = out / "REDUZIDA_M355030000_201201.DBF";
    const auto sp = out / "SP_M355030000_201201.DBF";

    const struct {
        fs::path file;
        const std::vector<DbfField>* fields;
        std::size_t count;
        int recordLength;
    } tables[] = {{red, &reduzidaFields(), 83, 460}, {sp, &spFields(), 25, 153}};
    for (const auto& t : tables) {
        ASSERT_EQ(t.fields->size(), t.count);
        EXPECT_EQ(readDbf(t.file).recordLength, t.recordLength);
        // dbfdump -h prints the field definitions. ogrinfo -al with ENCODING=CP1252 prints the
        // layer with its features decoded from Windows-1252.
        const auto dump = test::runProgram("/usr/bin/dbfdump", {"-h", t.file.string()});
        ASSERT_EQ(dump.exitCode, 0) << dump.err;
        const auto ogr = test::runProgram("/usr/bin/ogrinfo", {"-al", "-oo", "ENCODING=CP1252", t.file.string()});
        ASSERT_EQ(ogr.exitCode, 0) << ogr.err;
        EXPECT_NE(ogr.out.find("Feature Count: 1"), std::string::npos) << ogr.out;
        for (std::size_t i = 0; i < t.fields->size(); ++i) {
            const DbfField& f = (*t.fields)[i];
            // Kind names as dbfdump prints them: character fields as C/String, and numeric ones as
            // N/Double with decimals or N/Integer without.
            const std::string kind = f.type == 'C' ? "C/String" : (f.decimals > 0 ? "N/Double" : "N/Integer");
            const std::string line = "Field " + std::to_string(i) + ": Type=" + kind + ", Title=`" + f.name +
                                     "', Width=" + std::to_string(f.width) + ", Decimals=" + std::to_string(f.decimals);
            EXPECT_NE(dump.out.find(line), std::string::npos) << line;
            // The same fields as ogrinfo names their types, with width and decimals in
            // parentheses.
            const std::string ogrKind = f.type == 'C' ? "String" : (f.decimals > 0 ? "Real" : "Integer");
            const std::string def = f.name + ": " + ogrKind + " (" + std::to_string(f.width) + "." +
                                    std::to_string(f.decimals) + ")";
            EXPECT_NE(ogr.out.find(def), std::string::npos) << def;
        }
    }
    const auto ogr = test::runProgram("/usr/bin/ogrinfo", {"-al", "-oo", "ENCODING=CP1252", red.string()});
    // Ç12 must come back decoded from Windows-1252. IDADE 32 follows from birth 19800115 and
    // admission 20120115, and the blank numeric UTI_MES_IN must read as null.
    for (const char* v : {"VAL_TOT (Real) = 1234.5", "VAL_SH (Real) = 1234.5", "DIAG_PRINC (String) = Ç12",
                          "N_AIH (String) = 3512100000001", "IDADE (Integer) = 32", "UTI_MES_IN (Integer) = (null)"})
        EXPECT_NE(ogr.out.find(v), std::string::npos) << v << "\n" << ogr.out;
    const auto ogrSp = test::runProgram("/usr/bin/ogrinfo", {"-al", "-oo", "ENCODING=CP1252", sp.string()});
    // The SP record is checked through ogrinfo too: its value, state and quantity fields.
    for (const char* v : {"SP_VALATO (Real) = 1234.5", "SP_UF (String) = SP", "SP_QTD_ATO (Integer) = 1"})
        EXPECT_NE(ogrSp.out.find(v), std::string::npos) << v << "\n" << ogrSp.out;
}

} // namespace
