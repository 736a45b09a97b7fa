/*
 * Generates synthetic DTS archives whose contents follow from the options and their seed.
 * writeDtsDatabase creates a database file with the layout of the options' version and month and
 * creates its tables. It fills them with managers, hospitals, providers, code lists, national
 * procedure tables and admissions, all drawn from seeded random generators, and records how many
 * rows each table got. zipMember packs that file into a password-encrypted zip under a temporary
 * name and renames it into place. writeDtsArchive runs both steps for one archive and removes the
 * work file; writeDtsArchives repeats it over months and manager kinds with consecutive seeds.
 */
#include "dts_writer.hpp"

#include "db/lock_folder.hpp"
#include "db/session.hpp"
#include "dts_layout.hpp"
#include "error.hpp"
#include "importdts/dts_archive.hpp"

#include <zip.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <random>

namespace fs = std::filesystem;

namespace zav::dtsgen {

namespace {

using Row = std::map<std::string, db::Value>;

// Row counts of the last writeDtsDatabase that committed, read through lastWrittenRows. They are
// empty before the first one, and a call that throws leaves the previous counts in place.
std::vector<TableRows>& writtenRows() {
    static std::vector<TableRows> rows;
    return rows;
}

// One prepared insert per table, naming only the columns the layout has; values of columns
// the layout lacks are left out, so one generator serves every version and month.
class TableWriter {
public:
    // Builds the statement from the layout's columns in order: columns X and Y of table T give
    // "insert into T (X, Y) values (:X, :Y)". table_ is kept by reference, so the DtsTable must
    // outlive the writer; in writeDtsDatabase it lives in layout, which does.
    TableWriter(db::Transaction& tr, const DtsTable& table) : table_(table) {
        std::string cols, params;
        for (const auto& c : table.columns) {
            cols += (cols.empty() ? "" : ", ") + c.name;
            params += (params.empty() ? ":" : ", :") + c.name;
        }
        st_ = std::make_unique<db::Statement>(tr, "insert into " + table.name + " (" + cols + ") values (" + params + ")");
    }
    // Every layout column is bound on each insert, to Null when the row lacks it, so nothing
    // carries over from the previous row. Row entries for columns outside the layout are never
    // read.
    void insert(const Row& row) {
        for (const auto& c : table_.columns) {
            const auto it = row.find(c.name);
            st_->set(c.name, it == row.end() ? db::Value{db::Null{}} : it->second);
        }
        st_->execute();
        // Counts only inserts whose execute returned; these feed the per-table counts.
        ++rows_;
    }
    std::int64_t rows() const { return rows_; }

private:
    const DtsTable& table_;
    std::unique_ptr<db::Statement> st_;
    std::int64_t rows_ = 0;
};

// Left-pads with zeros and never cuts: pad(7, 3) gives "007" and pad(12345, 3) gives "12345".
std::string pad(std::int64_t v, int width) {
    std::string s = std::to_string(v);
    while (static_cast<int>(s.size()) < width) s.insert(s.begin(), '0');
    return s;
}

// Who executed a procedure line and who receives its credit. The lines of a month cycle through
// the combinations the production reports tell apart (a professional with or without credit
// assignment, a company with or without, an outside establishment, some of them cooperatives,
// with or without, the hospital itself with and without an employed physician) and two that no
// such report lists (no executor at all; a professional whose credit goes to a company).
struct Executor {
    // Identifier and document pairs, in the order they fill the PA_PF_*, PA_PJ_* and PA_CREDITO_*
    // columns of a line.
    std::string pfIdent, pfDoc, pjIdent, pjDoc, creditoIdent, creditoDoc;
};

// Makes no random draws, so a line's executor depends only on its admission s, its line l and the
// month mm. For example, s = 1, l = 1 and mm = 3 give k = (7 + 3 + 3) % 10 = 3.
Executor executor(int s, int l, int mm, const std::string& cnes, int thirdParties) {
    // pf is one of 17 professional documents, chosen by (s + l) % 17. semPf and semPj are the
    // all-zero documents at the professional (15) and company (14) widths.
    const std::string pf = pad(700000000000000 + (s + l) % 17, 15), semPf(15, '0'), semPj(14, '0');
    // The hospital as credit receiver: eight zeros and the seven-character CNES, 15 characters in
    // all.
    const std::string hospital = "00000000" + cnes;
    // Third parties t of the generator: ident 1, 3, 5, 5 (the last a cooperative) for t % 4.
    auto terceiro = [&](int t) { return pad(10000000000000 + t + (thirdParties >= 8 && s % 2 ? 4 : 0), 14); };
    int k = (s * 7 + l * 3 + mm) % 10;
    // Cases 2 to 5 name third parties 1 to 3, which TB_TC only holds when there are at least four.
    if (thirdParties < 4 && (k >= 2 && k <= 5)) k = 8;
    switch (k) {
    case 0: return {"1", pf, "0", semPj, "1", pf};
    case 1: return {"2", pf, "0", semPj, "5", hospital};
    case 2: return {"0", semPf, "3", terceiro(1), "3", "0" + terceiro(1)};
    case 3: return {"0", semPf, "3", terceiro(1), "5", hospital};
    case 4: {
        // Odd or even by s % 3, the line names party 2 or party 3, both of ident 5; case 5 takes
        // them the other way round.
        const std::string t = terceiro(s % 3 ? 2 : 3);
        return {"2", pf, "5", t, "5", "0" + t};
    }
    case 5: {
        const std::string t = terceiro(s % 3 ? 3 : 2);
        return s % 2 ? Executor{"2", pf, "5", t, "5", hospital} : Executor{"0", semPf, "5", t, "5", hospital};
    }
    // "0000000" and the CNES make the hospital's 14-character company document, as the executing
    // establishment.
    case 6: return {"0", semPf, "5", "0000000" + cnes, "5", hospital};
    case 7: return {"1", pf, "5", "0000000" + cnes, "5", hospital};
    case 8: return {"0", semPf, "0", semPj, "5", hospital};
    // The remaining value of k, 9.
    default: return {"1", pf, "0", semPj, "3", "060000000000000"};
    }
}

// {"CHAR(10)", true} gives "CHAR(10) NOT NULL".
std::string sqlType(const DtsColumn& c) { return c.type + (c.notNull ? " NOT NULL" : ""); }

class Generator {
public:
    // o_ is kept by reference, so the options must outlive the generator. Every value comes from
    // one stream seeded with o.seed, so adding, removing or reordering a draw shifts all the data
    // drawn after it.
    Generator(const DtsOptions& o) : o_(o), rng_(o.seed) {}

    // The result is in [0, n). For n = 0 it returns 0 without advancing the stream.
    std::uint64_t next(std::uint64_t n) { return n ? rng_() % n : 0; }
    // A value in cents: money(900000) gives 0.00 up to 899999.99.
    double money(int maxReais) { return static_cast<double>(next(static_cast<std::uint64_t>(maxReais) * 100)) / 100.0; }
    // For month "201202", day(5) gives "20120205".
    std::string day(int d) { return o_.month + pad(d, 2); }

    // Indices 0 to 4 give the fixed codes, and later ones give pad(301000000 + 7i, 10); i = 5
    // gives "0301000035".
    std::string procedure(int i) const {
        static const char* const fixed[] = {"0802010067", "0802010105", "0303010010", "0411010034", "0310010039"};
        if (i < 5) return fixed[i];
        return pad(301000000 + i * 7, 10);
    }
    // A letter and three digits: cid(1234) gives "B234". The letters wrap after 26000 codes.
    std::string cid(int i) const { return std::string(1, static_cast<char>('A' + (i / 1000) % 26)) + pad(i % 1000, 3); }
    // The last digit of the municipality sets the thousands. For municipality "355030", h = 3
    // gives "2000003".
    std::string cnes(int h) const { return pad(2000000 + static_cast<std::int64_t>(o_.municipality.back() - '0') * 1000 + h, 7); }
    // The fixed name takes one draw and the usual one takes four, so which branch runs changes
    // every later value. Apostrophes and accented letters are part of the data the archive
    // carries.
    std::string patientName() {
        static const char* const first[] = {"MARIA", "JOSÉ", "JOÃO", "ANA", "CONCEIÇÃO", "PEDRO", "LUÍSA", "RAIMUNDO"};
        static const char* const last[] = {"SILVA", "D'ÁVILA", "SANTOS", "O'HARA", "GONÇALVES", "PEREIRA"};
        if (next(25) == 0) return "JOANA D'ARC D'ÁVILA";  // two apostrophes
        return std::string(first[next(8)]) + " " + last[next(6)] + " " + last[next(6)];
    }

private:
    const DtsOptions& o_;
    std::mt19937_64 rng_;
};

} // namespace

// Municipality "355030", kind 'M' and month "201202" give "DT355030M00201202.DTS".
std::string defaultArchiveName(const DtsOptions& o) {
    return "DT" + o.municipality + std::string(1, o.kind) + "00" + o.month + ".DTS";
}

// Kind, municipality and "000", ten characters for the CHAR(10) manager columns.
std::string managerCode(const DtsOptions& o) { return std::string(1, o.kind) + o.municipality + "000"; }

const std::vector<TableRows>& lastWrittenRows() { return writtenRows(); }

// Steps run in order: the checks, the connection, the layout after the options' drops, the CREATE
// TABLEs, then one transaction of inserts, its commit, and last the row counts. Only the lengths
// of month and municipality are checked, not their digits.
void writeDtsDatabase(const fs::path& file, const DtsOptions& o) {
    if (o.month.size() != 6) throw zav::Error("Competência inválida: " + o.month);
    if (o.municipality.size() != 6) throw zav::Error("Município inválido: " + o.municipality);
    db::ConnectParams params;
    params.database = file.string();
    // Text columns are stored under the WIN1252 character set.
    params.charset = "WIN1252";
    // A generated archive's database is written once and zipped: no need to wait for the disk.
    params.forcedWrites = false;
    db::locks::markPrivate(params.database);  // written by this process alone, then zipped
    db::Session session(db::Connection::create(params, 4096));

    std::vector<DtsTable> layout;
    // dropTables names whole tables, and withoutControl drops TB_CONTROLE. dropColumns entries
    // take the form "TABLE.COLUMN", for example "TB_AIH.AH_CS".
    for (DtsTable& t : dtsLayout(o.version, o.month)) {
        bool drop = o.withoutControl && t.name == "TB_CONTROLE";
        for (const auto& d : o.dropTables) drop = drop || d == t.name;
        if (drop) continue;
        std::erase_if(t.columns, [&](const DtsColumn& c) {
            return std::find(o.dropColumns.begin(), o.dropColumns.end(), t.name + "." + c.name) != o.dropColumns.end();
        });
        layout.push_back(std::move(t));
    }
    // One column per line, with a comma after every column but the last.
    for (const DtsTable& t : layout) {
        std::string sql = "CREATE TABLE " + t.name + " (\n";
        for (std::size_t i = 0; i < t.columns.size(); ++i)
            sql += "  " + t.columns[i].name + " " + sqlType(t.columns[i]) + (i + 1 < t.columns.size() ? ",\n" : "\n");
        // The tables are created before the transaction below is taken and the inserts are
        // prepared on it.
        session.execRaw(sql + ")");
    }

    db::Transaction& tr = session.transaction();
    std::map<std::string, std::unique_ptr<TableWriter>> writers;
    // One prepared insert per layout table, keyed by table name and all on the one transaction.
    for (const DtsTable& t : layout) writers[t.name] = std::make_unique<TableWriter>(tr, t);
    // Rows for a table outside the layout are skipped without error. That covers those the
    // version, the month or the options drop, so the generation below never needs to test the
    // layout.
    auto put = [&](const char* table, const Row& row) {
        const auto it = writers.find(table);
        if (it != writers.end()) it->second->insert(row);
    };

    Generator g(o);
    const std::string gestor = managerCode(o);
    const std::string regional = "R" + o.municipality + "000";
    const std::string C = o.month;
    const std::string open = "999999";
    const std::string uf = o.municipality.substr(0, 2);
    // At least five procedures, so the fixed codes exist and the draw over procedures - 2 for the
    // main procedure always has a range.
    const int procedures = std::max(o.procedures, 5);
    // At least one hospital, so every admission and hospital loop has a CNES to use.
    const int hospitals = std::max(o.hospitals, 1);
    // A state manager's odd hospitals may lie in another municipality.
    auto municipioDo = [&](int h) {
        // Only a state manager's odd hospitals, and only when another municipality is given.
        return o.kind == 'E' && !o.otherMunicipality.empty() && h % 2 == 1 ? o.otherMunicipality : o.municipality;
    };
    // The six value kinds the reports print (type, apportionment, provider), a row's kind drawn
    // from them.
    static const char* const kinds[6][3] = {{"1", "1", "1"}, {"1", "1", "2"}, {"2", "1", "1"},
                                            {"2", "1", "2"}, {"2", "2", "1"}, {"2", "2", "2"}};

    // The version goes in as four digits: 170 gives "0170".
    put("TB_CONTROLE", {{"CTR_VERSAO_ZAVD", pad(o.version, 4)}, {"CTR_VERSAO_BDZAV", std::string("0540")},
                        {"CTR_VERSAO_MERAXI", std::string("0100")}, {"CTR_IN_ATU_BD", std::string("N")},
                        {"CTR_CT_ATU_BD", std::int64_t{0}}, {"CTR_PERMITE_RELEASE", std::string("1")}});

    auto nomeGestor = [](char kind) {
        return std::string(kind == 'E' ? "SECRETARIA ESTADUAL DE SAÚDE" : "SECRETARIA MUNICIPAL DE SAÚDE");
    };
    // The other kind of manager is written as a second TB_GESTOR row with the same municipality.
    const char outro = o.kind == 'E' ? 'M' : 'E';
    put("TB_GESTOR", {{"GE_COD_OE", gestor}, {"GE_NOME", nomeGestor(o.kind)}, {"GE_CNPJ", pad(46000000 + o.seed, 14)},
                      {"GE_GESTAO", std::string("P")}, {"GE_MUN_COD", o.municipality}, {"GE_RESPONSAVEL", std::string("RESPONSÁVEL")}});
    // Only code, name and municipality are given, so the other columns of this row are Null.
    put("TB_GESTOR", {{"GE_COD_OE", std::string(1, outro) + o.municipality + "000"},
                      {"GE_NOME", nomeGestor(outro)}, {"GE_MUN_COD", o.municipality}});

    // Hospitals valid from 2008 on, and one whose validity ended in 2008 (never imported).
    for (int h = 0; h < hospitals; ++h) {
        const std::string cn = g.cnes(h);
        // HA_CNPJ is 60000000000000 + h at 14 digits; the same number at 15 digits is the
        // hospital's LA_DOC below.
        put("TB_HA", {{"HA_OE_GESTOR", gestor}, {"HA_CNES", cn}, {"HA_CMPT_INI", std::string("200801")}, {"HA_CMPT_FIM", open},
                      {"HA_RAZAO", (o.kind == 'E' ? "HOSPITAL ESTADUAL " : "HOSPITAL SÃO ") + std::to_string(h + 1)}, {"HA_CNPJ", pad(60000000000000 + h, 14)},
                      {"HA_CNPJ_MANTENEDORA", pad(70000000000000 + h, 14)}, {"HA_NAT_ORG", std::string("01")},
                      {"HA_MN_COD", municipioDo(h)}, {"HA_UF_COD", uf}, {"HA_STATUS_PR", std::string("1")},
                      {"HA_CAPTACAO", std::string("2")}});
        put("TB_TETO", {{"TE_OE_GESTOR", gestor}, {"TE_CNES", cn}, {"TE_EL_COD", std::int64_t{1}}, {"TE_COMPLEXIDADE", std::string("02")},
                        {"TE_CMPT_INI", std::string("200801")}, {"TE_CMPT_FIM", open}, {"TE_VALOR", g.money(900000)},
                        {"TE_OE_REGIONAL", regional}});
        // The caesarean percentage is drawn in 20 to 49.
        put("TB_CESAREA", {{"CE_OE_GESTOR", gestor}, {"CE_CNES", cn}, {"CE_CMPT_INI", std::string("200801")}, {"CE_CMPT_FIM", open},
                           {"CE_PERCENT", static_cast<std::int64_t>(20 + g.next(30))}, {"CE_OE_REGIONAL", regional}});
    }
    // A string comparison: this row is written for months from "200901" on, when its validity
    // ended before the month.
    if (C > "200812")
        put("TB_HA", {{"HA_OE_GESTOR", gestor}, {"HA_CNES", g.cnes(900)}, {"HA_CMPT_INI", std::string("200801")},
                      {"HA_CMPT_FIM", std::string("200812")}, {"HA_RAZAO", std::string("HOSPITAL DESATIVADO")}});

    // Third parties and the providers made from them.
    static const char* const idents[] = {"1", "3", "5", "5"};
    // t % 4 sets the third party. 0 gives ident 1, origin 1, type 1; 1 gives 3, 1, 3; 2 gives 5,
    // 1, 2; 3 gives 5, 4, 4.
    for (int t = 0; t < o.thirdParties; ++t) {
        const std::string ident = idents[t % 4];
        const std::string origem = (t % 4 == 3) ? "4" : "1";
        const std::string tipo = ident == "1" ? "1" : ident == "3" ? "3" : origem == "4" ? "4" : "2";
        // 15 digits, equal to "0" plus the executor's terceiro(t) for the same t.
        const std::string doc = pad(10000000000000 + t, 15);
        const std::string name = "TERCEIRO " + std::to_string(t + 1);
        put("TB_TC", {{"TC_OE_GESTOR", gestor}, {"TC_IDENT", ident}, {"TC_DOC", doc}, {"TC_CMPT_INI", std::string("200801")},
                      {"TC_CMPT_FIM", open}, {"TC_DESCRICAO", name}, {"TC_IND_ORIGEM", origem}, {"TC_TIPO", tipo}});
        // The same party also becomes a provider; layouts without TB_PRESTADOR skip this through
        // put.
        put("TB_PRESTADOR", {{"PREST_OE_GESTOR", gestor}, {"PREST_IDENT", ident}, {"PREST_DOC", doc},
                             {"PREST_CMPT_INI", std::string("200801")}, {"PREST_CMPT_FIM", open}, {"PREST_DESCRICAO", name},
                             {"PREST_TIPO", tipo}});
    }

    // Code lists: the descriptions the reports look up for the codes this generator writes
    // (error code 000005 has none, as a code the month's table lacks), then `codes` rows of
    // other codes of the error (0027), message (0032) and speciality (0007) lists; one row expired.
    struct Descricao {
        const char* tab;
        const char* item;
        const char* texto;
    };
    static const Descricao descricoes[] = {
        {"0027", "000001", "PROCEDIMENTO PRINCIPAL INCOMPATÍVEL COM O SEXO DO PACIENTE"},
        {"0027", "000002", "QUANTIDADE DE DIÁRIAS SUPERIOR À PERMITIDA PARA O PROCEDIMENTO"},
        {"0027", "000003", "CID PRINCIPAL INCOMPATÍVEL COM O PROCEDIMENTO REALIZADO"},
        {"0027", "000004", "PROFISSIONAL SEM VÍNCULO COM O ESTABELECIMENTO NO CNES"},
        {"0032", "000001", "AIH COM PERMANÊNCIA MAIOR QUE O DOBRO DA MÉDIA"},
        {"0032", "000002", "PROCEDIMENTO COM VALOR DE OPM ACIMA DO TETO"},
        {"0032", "000003", "AIH APRESENTADA FORA DO PRAZO"},
        {"0007", "01", "CIRÚRGICOS"},
        {"0007", "02", "OBSTÉTRICOS"},
        {"0007", "03", "CLÍNICOS"},
        {"0007", "07", "PEDIÁTRICOS"},
        {"0008", "02", "HOSPITALAR"},
        {"0021", "081", "RUA"},
        {"0023", "00000012", "ALTA MELHORADO"},
        {"0023", "00000041", "ÓBITO COM DECLARAÇÃO DE ÓBITO FORNECIDA PELO MÉDICO ASSISTENTE"},
        {"0026", "01", "BRANCA"},
        {"0026", "03", "PARDA"},
        {"0028", "01", "ELETIVO"},
        {"0028", "02", "URGÊNCIA"},
        {"0029", "010", "BRASILEIRO"},
        {"0034", "0001", "ACONÃ"},
        {"0004", "04", "FUNDO DE AÇÕES ESTRATÉGICAS E COMPENSAÇÕES (FAEC)"},
        {"0004", "06", "MÉDIA E ALTA COMPLEXIDADE (MAC)"},
        {"0025", "01", "ATENÇÃO BÁSICA"},
        {"0025", "02", "MÉDIA COMPLEXIDADE"},
        {"0025", "03", "ALTA COMPLEXIDADE"},
        {"0001", "03", "PROCEDIMENTOS CLÍNICOS"},
        {"0001", "04", "PROCEDIMENTOS CIRÚRGICOS"},
        {"0001", "08", "AÇÕES COMPLEMENTARES DA ATENÇÃO À SAÚDE"},
        {"0002", "0301", "CONSULTAS / ATENDIMENTOS / ACOMPANHAMENTOS"},
        {"0002", "0303", "TRATAMENTOS CLÍNICOS (OUTRAS ESPECIALIDADES)"},
        {"0002", "0310", "PARTO E NASCIMENTO"},
        {"0002", "0411", "CIRURGIA OBSTÉTRICA"},
        {"0002", "0802", "AÇÕES RELACIONADAS AO ATENDIMENTO"},
        {"0003", "030100", "CONSULTAS MÉDICAS / OUTROS PROFISSIONAIS DE NÍVEL SUPERIOR"},
        {"0003", "030301", "TRATAMENTO DE DOENÇAS INFECCIOSAS E PARASITÁRIAS"},
        {"0003", "031001", "PARTO E NASCIMENTO"},
        {"0003", "041101", "PARTO E OUTROS PROCEDIMENTOS OBSTÉTRICOS"},
        {"0003", "080201", "DIÁRIAS DE ACOMPANHANTE E PERMANÊNCIA"},
    };
    for (const auto& d : descricoes)
        put("TB_C_D", {{"C_D_COD_TAB", std::string(d.tab)}, {"C_D_COD_ITEM", std::string(d.item)},
                       {"C_D_CMPT_INI", std::string("200801")}, {"C_D_CMPT_FIM", open},
                       {"C_D_DESCRICAO", std::string(d.texto)}});
    // c % 3 picks the list and c / 3 the item. c = 0, 1, 2 give "000100" in the three lists and c
    // = 3 gives "000101", so no list repeats an item.
    for (int c = 0; c < o.codes; ++c) {
        static const char* const tabs[] = {"0027", "0032", "0007"};
        put("TB_C_D", {{"C_D_COD_TAB", std::string(tabs[c % 3])}, {"C_D_COD_ITEM", pad(100 + c / 3, 6)},
                       {"C_D_CMPT_INI", std::string("200801")}, {"C_D_CMPT_FIM", open},
                       {"C_D_DESCRICAO", "CRÍTICA COMPLEMENTAR Nº " + std::to_string(c)}});
    }
    // Valid for 200801 alone, so every later month sees it as expired.
    put("TB_C_D", {{"C_D_COD_TAB", std::string("0027")}, {"C_D_COD_ITEM", std::string("999999")}, {"C_D_CMPT_INI", std::string("200801")},
                   {"C_D_CMPT_FIM", std::string("200801")}, {"C_D_DESCRICAO", std::string("CÓDIGO EXTINTO")}});

    // National tables of the month.
    for (int p = 0; p < procedures; ++p)
        put("TU_PROCEDIMENTO", {{"CO_PROCEDIMENTO", g.procedure(p)}, {"NO_PROCEDIMENTO", "PROCEDIMENTO Nº " + std::to_string(p)},
                                {"TP_COMPLEXIDADE", std::string("02")}, {"CO_FINANCIAMENTO", std::string("06")},
                                {"CO_RUBRICA", std::string("000000")}, {"VL_PERCENTUAL_SH", 70.0}, {"VL_PERCENTUAL_SP", 30.0},
                                {"DT_INICIO_VIGENCIA", std::string("200801")}, {"DT_FIM_VIGENCIA", open},
                                {"TU_PROC_CS", std::string("X")}});
    struct Link {
        const char* table;
        const char* related;
        const char* ini;
        const char* fim;
        const char* cs;
    };
    static const Link links[] = {
        {"TU_PROCEDIMENTO_DETALHE", "CO_DETALHE", "TU_PROCDET_CMPT_INI", "TU_PROCDET_CMPT_FIM", nullptr},
        {"TU_PROCEDIMENTO_REGISTRO", "CO_REGISTRO", "TU_PROCREG_CMPT_INI", "TU_PROCREG_CMPT_FIM", nullptr},
        {"TU_PROCEDIMENTO_SERVICO", "CO_SERVICO", "TU_PROCSER_CMPT_INI", "TU_PROCSER_CMPT_FIM", nullptr},
        {"TU_PROCEDIMENTO_MODALIDADE", "CO_MODALIDADE", "TU_PROCMOD_CMPT_INI", "TU_PROCMOD_CMPT_FIM", nullptr},
        {"TU_PROCEDIMENTO_CID", "CO_CID", "TU_PROCCID_CMPT_INI", "TU_PROCCID_CMPT_FIM", nullptr},
        {"TU_PROCEDIMENTO_OCUPACAO", "CO_OCUPACAO", "TU_PROCOCU_CMPT_INI", "TU_PROCOCU_CMPT_FIM", nullptr},
        {"TU_PROCEDIMENTO_HABILITACAO", "CO_HABILITACAO", "TU_PROCHAB_CMPT_INI", "TU_PROCHAB_CMPT_FIM", "TU_PROCHAB_CS"},
        {"TU_PROCEDIMENTO_INCREMENTO", "CO_HABILITACAO", "TU_PROCINC_CMPT_INI", "TU_PROCINC_CMPT_FIM", "TU_PROCINC_CS"},
        {"TU_PROCEDIMENTO_COMPATIVEL", "CO_PROCEDIMENTO_COMPATIVEL", "TU_PROCCOMP_CMPT_INI", "TU_PROCCOMP_CMPT_FIM", nullptr},
        {"TU_PROCEDIMENTO_LEITO", "CO_LEITO", "TU_PROCLEI_CMPT_INI", "TU_PROCLEI_CMPT_FIM", nullptr},
        {"TU_EXCECAO_COMPATIBILIDADE", "CO_PROCEDIMENTO_RESTRICAO", "TU_EXCCOM_CMPT_INI", "TU_EXCCOM_CMPT_FIM", nullptr},
    };
    // Each link table gets procedureLinks rows.
    for (const Link& l : links) {
        const std::string rel(l.related);
        for (int r = 0; r < o.procedureLinks; ++r) {
            // Each (procedure, related code) pair once: the related code counts the rounds.
            const int p = r % procedures;
            const int round = r / procedures;
            const std::string related = rel == "CO_CID"                               ? g.cid(round)
                                        : rel.find("PROCEDIMENTO") != std::string::npos ? pad(900000000 + round, 10)
                                                                                        : pad(round + 1, 4);
            Row row{{"CO_PROCEDIMENTO", g.procedure(p)}, {rel, related}, {l.ini, std::string("200801")}, {l.fim, open}};
            // Only the two links that name a cs column get one.
            if (l.cs) row[l.cs] = std::string("X");
            put(l.table, row);
        }
    }
    for (int c = 0; c < o.cids; ++c)
        put("TU_CID", {{"CO_CID", g.cid(c)}, {"NO_CID", "DOENÇA " + std::to_string(c)}, {"TP_AGRAVO", std::string("0")},
                       {"TU_CID_CMPT_INI", std::string("200801")}, {"TU_CID_CMPT_FIM", open}});

    // Orthoses, prostheses and materials: their codes (group 07; subgroup 02 has invoices), the
    // FAEC types of the strategic financing, and the suppliers as providers (ident 3, the CNPJ
    // with a "0" in front).
    static const char* const opmCodigos[] = {"0702030015", "0702040010", "0702050027", "0701010029"};
    // A second stream for the materials, so turning suppliers on or off leaves every draw of g,
    // and so the rest of the month, unchanged.
    std::mt19937_64 opmRng(o.seed * 7919 + 17);
    auto opmNext = [&](std::uint64_t n) { return n ? opmRng() % n : 0; };
    // 14 digits; the provider rows below carry it with a leading "0", at 15.
    auto fornecedor = [](int f) { return pad(81000000000100 + f, 14); };
    if (o.opmSuppliers > 0) {
        // The four material codes join the procedure table, financed "04" and of complexity "03".
        for (int c = 0; c < 4; ++c)
            put("TU_PROCEDIMENTO", {{"CO_PROCEDIMENTO", std::string(opmCodigos[c])},
                                    {"NO_PROCEDIMENTO", "ÓRTESE / PRÓTESE / MATERIAL ESPECIAL Nº " + std::to_string(c + 1)},
                                    {"TP_COMPLEXIDADE", std::string("03")}, {"CO_FINANCIAMENTO", std::string("04")},
                                    {"CO_RUBRICA", std::string("000000")}, {"VL_PERCENTUAL_SH", 100.0},
                                    {"VL_PERCENTUAL_SP", 0.0}, {"DT_INICIO_VIGENCIA", std::string("200801")},
                                    {"DT_FIM_VIGENCIA", open}, {"TU_PROC_CS", std::string("X")}});
        // The FAEC types the material lines use, in code list 0013.
        static const char* const faecs[][2] = {{"040001", "ESTRATÉGICOS"}, {"040002", "TRANSPLANTES DE ÓRGÃOS"}};
        for (const auto& f : faecs)
            put("TB_C_D", {{"C_D_COD_TAB", std::string("0013")}, {"C_D_COD_ITEM", std::string(f[0])},
                           {"C_D_CMPT_INI", std::string("200801")}, {"C_D_CMPT_FIM", open},
                           {"C_D_DESCRICAO", std::string(f[1])}});
        for (int f = 0; f < o.opmSuppliers; ++f)
            put("TB_PRESTADOR", {{"PREST_OE_GESTOR", gestor}, {"PREST_IDENT", std::string("3")},
                                 {"PREST_DOC", "0" + fornecedor(f)}, {"PREST_CMPT_INI", std::string("200801")},
                                 {"PREST_CMPT_FIM", open}, {"PREST_DESCRICAO", "FORNECEDOR DE OPM " + std::to_string(f + 1)},
                                 {"PREST_TIPO", std::string("3")}});
    }

    // Admissions with their lines, findings, values, materials, registry, ward counts, messages.
    // AIH numbers: state, year, "1", then the month and the sequence, so that the months of a
    // year never share a number while the managers of one month do.
    const std::string yy = C.substr(2, 2);
    // The month as a number: "201202" gives 2.
    const std::int64_t mm = std::stoi(C.substr(4, 2));
    for (int s = 1; s <= o.admissions; ++s) {
        // Two state digits, two year digits, "1", then eight digits of mm * 1000000 + s % 1000000,
        // 13 characters in all. State "35", month "201202" and s = 17 give "3512102000017". Past
        // 999999 admissions, s % 1000000 repeats numbers.
        const std::string aih = uf + yy + "1" + pad(mm * 1000000 + s % 1000000, 8);
        // The draws of an admission run in a fixed order: hospital, approval (about 9 in 10), kind
        // 5 (about 1 in 12), entry day 1 to 20, stay, lines, main procedure, then ICU days 0 to 3.
        const int hosp = static_cast<int>(g.next(static_cast<std::uint64_t>(hospitals)));
        const std::string cn = g.cnes(hosp);
        const bool approved = g.next(10) != 0;
        const bool kind5 = g.next(12) == 0;
        const int in = 1 + static_cast<int>(g.next(20));
        // Exit is at most 8 days after entry and never past day 28, so it is a valid day in every
        // month.
        const int out = std::min(28, in + static_cast<int>(g.next(9)));
        // 1 to 2 * linesPerAdmission - 1 lines, so 3 gives 1 to 5. A value of 1 or less gives
        // exactly one line.
        const int lines = 1 + static_cast<int>(g.next(static_cast<std::uint64_t>(std::max(1, 2 * o.linesPerAdmission - 1))));
        // Indices 2 and up, so the main procedure is never one of the first two fixed codes.
        const std::string realizado = g.procedure(2 + static_cast<int>(g.next(static_cast<std::uint64_t>(procedures - 2))));
        const int uti = static_cast<int>(g.next(4));
        // Elements of a braced list are evaluated left to right, so the order of the entries below
        // fixes the order of the g draws inside them.
        put("TB_AIH", {{"AH_OE_GESTOR", gestor}, {"AH_SEQ", std::int64_t{s}}, {"AH_CMPT", C}, {"AH_NUM_AIH", aih},
                       {"AH_IDENT", std::string(kind5 ? "5" : "1")}, {"AH_OE_AIH", gestor}, {"AH_OE_REGIONAL", regional},
                       {"AH_CNES", cn}, {"AH_MUN_HOSP", municipioDo(hosp)}, {"AH_LOTE", pad(s / 50 + 1, 8)},
                       {"AH_DT_EMISSAO", g.day(in)}, {"AH_DT_INTERNACAO", g.day(in)}, {"AH_DT_SAIDA", g.day(out)},
                       {"AH_CAR_INTERNACAO", std::string(g.next(3) == 0 ? "02" : "01")},
                       {"AH_ESPECIALIDADE", std::string("03")}, {"AH_MODALIDADE_INTERNACAO", std::string("02")},
                       {"AH_PACIENTE_NACIONALIDADE", std::string("010")}, {"AH_PACIENTE_TIPO_LOGR", std::string("081")},
                       {"AH_MOT_SAIDA", std::string(g.next(20) == 0 ? "41" : "12")},
                       {"AH_DIARIAS", std::int64_t{out - in}}, {"AH_DIARIAS_UTI", std::int64_t{uti}}, {"AH_DIARIAS_UI", std::int64_t{0}},
                       {"AH_PROC_SOLICITADO", realizado}, {"AH_PROC_REALIZADO", realizado},
                       {"AH_DIAG_PRI", g.cid(static_cast<int>(g.next(static_cast<std::uint64_t>(std::max(o.cids, 1)))))},
                       {"AH_COMPLEXIDADE", std::string("02")}, {"AH_FINANCIAMENTO", std::string("06")},
                       {"AH_IVD_SH", 1.25}, {"AH_IVD_SP", 0.5},
                       {"AH_PACIENTE_NOME", g.patientName()}, {"AH_PACIENTE_DT_NASCIMENTO", std::string("19800101")},
                       {"AH_PACIENTE_IDADE", static_cast<std::int64_t>(g.next(90))}, {"AH_PACIENTE_SEXO", std::string(s % 2 ? "M" : "F")},
                       {"AH_PACIENTE_RACA_COR", std::string("01")}, {"AH_PACIENTE_ETNIA", std::string("0001")},
                       {"AH_PACIENTE_MUN_ORIGEM", o.municipality}, {"AH_PACIENTE_LOGR", std::string("DAS ACÁCIAS")},
                       {"AH_PACIENTE_LOGR_NUMERO", std::to_string(10 + s % 900)}, {"AH_PACIENTE_LOGR_BAIRRO", std::string("CENTRO")},
                       {"AH_PACIENTE_LOGR_MUNICIPIO", o.municipality}, {"AH_PACIENTE_LOGR_UF", std::string("SP")},
                       {"AH_PACIENTE_LOGR_CEP", pad(1310100 + s, 8)}, {"AH_PACIENTE_IDENT_DOC", std::string("5")},
                       {"AH_PACIENTE_NOME_MAE", g.patientName()}, {"AH_PRONTUARIO", "PR" + pad(s, 6)},
                       {"AH_LOTE_APRES", C}, {"AH_VERSAO_MERAXI01", std::string("0100")}, {"AH_COD_SOL_LIB", std::string("000")},
                       {"AH_NUM_AIH_ANT", std::string("0000000000000")}, {"AH_NUM_AIH_PROX", std::string("0000000000000")},
                       {"AH_ENFERMARIA", pad(1 + s % 9, 4)}, {"AH_LEITO", pad(1 + s % 30, 4)},
                       {"AH_MED_RESP_DOC", pad(700000000000000 + s % 17, 15)}, {"AH_AUTORIZADOR_DOC", pad(800000000000000 + s % 3, 15)},
                       {"AH_PARTO_NUM_PRENATAL", std::string("00000000000")}, {"AH_PARTO_QTD_NASC_VIVOS", std::string("0")},
                       {"AH_PARTO_QTD_NASC_MORTOS", std::string("0")}, {"AH_PARTO_QTD_ALTA", std::string("0")},
                       {"AH_PARTO_QTD_TRAN", std::string("0")}, {"AH_PARTO_QTD_OBITO", std::string("0")},
                       {"AH_LAQVAS_MET_CONTRACEP1", std::string("00")}, {"AH_LAQVAS_MET_CONTRACEP2", std::string("00")},
                       {"AH_SITUACAO", std::string(approved ? "0" : "1")}, {"AH_CS", std::string("CS")}});
        for (int l = 1; l <= lines; ++l) {
            const std::string proc = l == 1 ? realizado : g.procedure(static_cast<int>(g.next(static_cast<std::uint64_t>(procedures))));
            g.next(5);  // drawn as before, so the rest of the month stays as it was
            // The executor makes no draws of its own.
            const Executor ex = executor(s, l, static_cast<int>(mm), cn, o.thirdParties);
            const auto& k = kinds[g.next(6)];
            // Group, subgroup and form are the first three digit pairs of the code: "0303010010"
            // gives "03", "03" and "01".
            put("TB_PA", {{"PA_OE_GESTOR", gestor}, {"PA_SEQ_PRINC", std::int64_t{s}}, {"PA_INDX", std::int64_t{l}}, {"PA_CMPT", C},
                          {"PA_NUM_AIH", aih}, {"PA_CNES", cn}, {"PA_OE_REGIONAL", regional}, {"PA_PROCEDIMENTO", proc},
                          {"PA_PROCEDIMENTO_QTD", static_cast<std::int64_t>(1 + g.next(3))}, {"PA_PONTO_QTD", std::int64_t{0}},
                          {"PA_VALOR", g.money(5000)}, {"PA_GRUPO", proc.substr(0, 2)}, {"PA_SUBGRUPO", proc.substr(2, 2)},
                          {"PA_FO", proc.substr(4, 2)}, {"PA_COMPLEXIDADE", std::string("02")}, {"PA_FINANCIAMENTO", std::string("06")},
                          {"PA_CMPT_UTI", C}, {"PA_IND_TIPO_VALOR", std::string(k[0])}, {"PA_IND_RATEIO", std::string(k[1])},
                          {"PA_IND_PRESTADOR", std::string(k[2])},
                          {"PA_PF_IDENT", ex.pfIdent}, {"PA_PF_DOC", ex.pfDoc}, {"PA_PF_CBO", std::string("225125")},
                          {"PA_PF_EQUIPE", std::string("0")}, {"PA_EXEC_DOC", cn},
                          {"PA_PJ_IDENT", ex.pjIdent}, {"PA_PJ_DOC", ex.pjDoc},
                          {"PA_CREDITO_IDENT", ex.creditoIdent}, {"PA_CREDITO_DOC", ex.creditoDoc}});
            // About one line in 15 gets a material row with the line's own procedure code.
            if (g.next(15) == 0)
                put("TB_OPM", {{"OPM_OE_GESTOR", gestor}, {"OPM_SEQ_PRINC", std::int64_t{s}}, {"OPM_INDX", std::int64_t{l}},
                               {"OPM_CMPT", C}, {"OPM_NUM_AIH", aih}, {"OPM_CNES", cn}, {"OPM_LINHA", pad(l, 3)},
                               {"OPM_CODIGO", proc}, {"OPM_CNPJ_FABR", pad(80000000000000 + l, 14)},
                               {"OPM_CNPJ_FORN", pad(81000000000000 + s % 7, 14)},
                               {"OPM_NOTA_FISCAL", pad(4500 + s, 9)}, {"OPM_LOTE", "L" + pad(s % 13 + 1, 4)},
                               {"OPM_SERIE", "S" + std::to_string(l)}, {"OPM_ANVISA_REGISTRO", pad(80100000000 + l, 11)}});
        }
        // Material lines after the procedure lines, all of one financing per admission.
        if (o.opmSuppliers > 0 && opmNext(4) == 0) {
            // faec picks the financing of all of this admission's material lines.
            const bool faec = opmNext(2) == 0;
            const int itens = 1 + static_cast<int>(opmNext(3));
            // Material lines follow on from the procedure lines: 2 lines and 3 items give indices
            // 3, 4 and 5.
            for (int l = lines + 1; l <= lines + itens; ++l) {
                const std::string proc = opmCodigos[opmNext(4)];
                const std::string forn = fornecedor(static_cast<int>(opmNext(static_cast<std::uint64_t>(o.opmSuppliers))));
                // About one in ten is 0.00, and the others are 0.01 to 3000.00.
                const double valor = opmNext(10) == 0 ? 0.0 : static_cast<double>(1 + opmNext(300000)) / 100.0;
                put("TB_PA", {{"PA_OE_GESTOR", gestor}, {"PA_SEQ_PRINC", std::int64_t{s}}, {"PA_INDX", std::int64_t{l}},
                              {"PA_CMPT", C}, {"PA_NUM_AIH", aih}, {"PA_CNES", cn}, {"PA_OE_REGIONAL", regional},
                              {"PA_PROCEDIMENTO", proc}, {"PA_PROCEDIMENTO_QTD", static_cast<std::int64_t>(1 + opmNext(2))},
                              {"PA_PONTO_QTD", std::int64_t{0}}, {"PA_VALOR", valor}, {"PA_GRUPO", proc.substr(0, 2)},
                              {"PA_SUBGRUPO", proc.substr(2, 2)}, {"PA_FO", proc.substr(4, 2)},
                              {"PA_COMPLEXIDADE", std::string("03")},
                              {"PA_FINANCIAMENTO", std::string(faec ? "04" : "06")},
                              {"PA_TIPO_FAEC", std::string(faec ? (s % 2 ? "040001" : "040002") : "000000")},
                              {"PA_CONTRATO", std::string(opmNext(3) == 0 ? "0123" : "0000")}, {"PA_CMPT_UTI", C},
                              {"PA_IND_TIPO_VALOR", std::string("1")}, {"PA_IND_RATEIO", std::string("1")},
                              {"PA_IND_PRESTADOR", std::string("2")}, {"PA_PJ_IDENT", std::string("3")},
                              {"PA_PJ_DOC", forn}});
                // Substring 2..3 is the subgroup: "0702030015" gives "02". Of the four codes, only
                // that one writes an invoice row.
                if (proc.substr(2, 2) == "02")
                    put("TB_OPM", {{"OPM_OE_GESTOR", gestor}, {"OPM_SEQ_PRINC", std::int64_t{s}}, {"OPM_INDX", std::int64_t{l}},
                                   {"OPM_CMPT", C}, {"OPM_NUM_AIH", aih}, {"OPM_CNES", cn}, {"OPM_LINHA", pad(l, 3)},
                                   {"OPM_CODIGO", proc}, {"OPM_CNPJ_FABR", pad(80000000000000 + l, 14)},
                                   {"OPM_CNPJ_FORN", forn},
                                   {"OPM_NOTA_FISCAL", opmNext(8) == 0 ? std::string("000000000") : pad(7000 + s * 10 + l, 9)},
                                   {"OPM_LOTE", "L" + pad(l, 4)}, {"OPM_SERIE", "S" + std::to_string(l)},
                                   {"OPM_ANVISA_REGISTRO", pad(80100000000 + l, 11)}});
            }
        }
        if (!approved) {
            put("TB_ERR", {{"ER_OE_GESTOR", gestor}, {"ER_SEQ_PRINC", std::int64_t{s}}, {"ER_CMPT", C}, {"ER_NUM_AIH", aih},
                           {"ER_CNES", cn}, {"ER_PA_INDX", std::int64_t{0}}, {"ER_COD", pad(1 + s % 5, 6)},
                           {"ER_COMPL", std::string("CRÍTICA")}});
            // Some rejected AIHs have a second reason, on a procedure line.
            if (lines > 1 && s % 3 == 0)
                put("TB_ERR", {{"ER_OE_GESTOR", gestor}, {"ER_SEQ_PRINC", std::int64_t{s}}, {"ER_CMPT", C},
                               {"ER_NUM_AIH", aih}, {"ER_CNES", cn}, {"ER_PA_INDX", std::int64_t{2}},
                               {"ER_COD", pad(1 + (s + 2) % 5, 6)}, {"ER_COMPL", pad(s, 4)}});
        }
        if (s % 7 == 0)
            put("TB_ADV", {{"AD_OE_GESTOR", gestor}, {"AD_SEQ_PRINC", std::int64_t{s}}, {"AD_CMPT", C}, {"AD_NUM_AIH", aih},
                           {"AD_CNES", cn}, {"AD_PA_INDX", std::int64_t{1}}, {"AD_COD", pad(1 + s % 4, 6)}});
        // Prévia values: the hospital's and the professionals' part of the main procedure, of
        // two kinds.
        for (int v = 0; v < 2; ++v) {
            // The first value takes one of the first two kinds (type 1) and the second one of the
            // last four (type 2).
            const auto& k = kinds[v == 0 ? g.next(2) : 2 + g.next(4)];
            put("TB_VPRV", {{"VPRV_OE_GESTOR", gestor}, {"VPRV_SEQ_PRINC", std::int64_t{s}}, {"VPRV_CMPT", C},
                            {"VPRV_NUM_AIH", aih}, {"VPRV_CNES", cn}, {"VPRV_GRUPO", realizado.substr(0, 2)},
                            {"VPRV_SUBGRUPO", realizado.substr(2, 2)}, {"VPRV_FO", realizado.substr(4, 2)},
                            {"VPRV_IND_TIPO_VALOR", std::string(k[0])}, {"VPRV_IND_RATEIO", std::string(k[1])},
                            {"VPRV_IND_PRESTADOR", std::string(k[2])}, {"VPRV_VALOR", g.money(v == 0 ? 20000 : 6000)},
                            {"VPRV_COMPLEXIDADE", std::string("02")}, {"VPRV_FINANCIAMENTO", std::string("06")},
                            {"VPRV_TIPO_FAEC", std::string("000000")}});
        }
        // Every twentieth admission gets a registry row, dated on its exit day.
        if (s % 20 == 0)
            put("TB_RC", {{"RC_OE_GESTOR", gestor}, {"RC_SEQ_PRINC", std::int64_t{s}}, {"RC_INDX", std::int64_t{1}}, {"RC_CMPT", C},
                          {"RC_NUM_AIH", aih}, {"RC_CNES", cn}, {"RC_NOME", g.patientName()}, {"RC_LIVRO", std::string("A1")},
                          {"RC_DT_EMISSAO_RN", g.day(out)}, {"RC_NUM_DEC_NASC", pad(s, 11)}});
        // Every admission gets an element 98 count of at least 1, even for a stay of zero days.
        put("TB_AIH_UL", {{"AUL_OE_GESTOR", gestor}, {"AUL_NUM_AIH", aih}, {"AUL_CNES", cn}, {"AUL_CMPT", C},
                          {"AUL_SEQ_PRINC", std::int64_t{s}}, {"AUL_EL_CMPT", C}, {"AUL_EL_COD", std::int64_t{98}},
                          {"AUL_QTD", std::int64_t{std::max(1, out - in)}}, {"AUL_OE_REGIONAL", regional}});
        // Element 65 counts the ICU days, and only when there are any.
        if (uti > 0)
            put("TB_AIH_UL", {{"AUL_OE_GESTOR", gestor}, {"AUL_NUM_AIH", aih}, {"AUL_CNES", cn}, {"AUL_CMPT", C},
                              {"AUL_SEQ_PRINC", std::int64_t{s}}, {"AUL_EL_CMPT", C}, {"AUL_EL_COD", std::int64_t{65}},
                              {"AUL_QTD", std::int64_t{uti}}, {"AUL_OE_REGIONAL", regional}});
        // Every fifth admission gets a message.
        if (s % 5 == 0)
            put("TB_AIH_MSG", {{"AMS_OE_GESTOR", gestor}, {"AMS_TIPO_MSG", std::string("A")}, {"AMS_NUM_AIH", aih},
                               {"AMS_CNES", cn}, {"AMS_CMPT", C}, {"AMS_SEQ_PRINC", std::int64_t{s}},
                               {"AMS_PA_INDX", std::int64_t{0}}, {"AMS_COD", pad(1 + s % 3, 6)},
                               {"AMS_COMPL", std::string("MENSAGEM")}, {"AMS_OE_REGIONAL", regional}});
    }
    // Approved values per hospital and group.
    for (int h = 0; h < hospitals; ++h)
        for (const char* grupo : {"03", "04", "05"}) {
            // Three rows per hospital, for groups 03, 04 and 05, each with its own drawn kind.
            const auto& k = kinds[g.next(6)];
            put("TB_LA", {{"LA_CMPT", C}, {"LA_OE_GESTOR", gestor}, {"LA_CNES", g.cnes(h)}, {"LA_IDENT", std::string("3")},
                          {"LA_DOC", pad(60000000000000 + h, 15)}, {"LA_IND_TIPO_VALOR", std::string(k[0])},
                          {"LA_IND_PRESTADOR", std::string(k[2])}, {"LA_IND_RATEIO", std::string(k[1])},
                          {"LA_GRUPO", std::string(grupo)}, {"LA_SUBGRUPO", std::string("01")}, {"LA_FO", std::string("01")},
                          {"LA_COMPLEXIDADE", std::string("02")}, {"LA_FINANCIAMENTO", std::string("06")},
                          {"LA_TIPO_FAEC", std::string("000000")}, {"LA_CONTRATO", std::string("0000")},
                          {"LA_VALOR", g.money(300000)}});
        }
    // All inserts commit together; the counts below are recorded only after that.
    tr.commit();

    auto& rows = writtenRows();
    rows.clear();
    // Counts follow layout order, and every layout table has a writer, even with zero rows.
    for (const DtsTable& t : layout) rows.push_back({t.name, writers[t.name]->rows()});
}

// The zip is built under ".part", left over from an earlier run, removed first because ZIP_EXCL
// refuses an existing file. Any failure discards the zip, removes the temporary file and throws
// with libzip's message. Only after zip_close succeeds is the file renamed to the archive name.
void zipMember(const fs::path& file, const fs::path& archive, const std::string& member, const std::string& password) {
    const fs::path temp = archive.string() + ".part";
    fs::remove(temp);
    int err = 0;
    zip_t* za = zip_open(temp.c_str(), ZIP_CREATE | ZIP_EXCL, &err);
    if (!za) throw zav::Error("Não foi possível criar " + temp.string());
    auto fail = [&](const std::string& what) {
        const std::string why = zip_strerror(za);
        zip_discard(za);
        fs::remove(temp);
        throw zav::Error(what + ": " + why);
    };
    // Offset 0 and length -1 read the whole file.
    zip_source_t* src = zip_source_file(za, file.c_str(), 0, -1);
    if (!src) fail("Não foi possível ler " + file.string());
    const zip_int64_t index = zip_file_add(za, member.c_str(), src, ZIP_FL_ENC_UTF_8);
    if (index < 0) {
        // A source that zip_file_add refused still belongs to the caller; once added it belongs to
        // the archive.
        zip_source_free(src);
        fail("Não foi possível incluir " + member);
    }
    // Traditional PKWARE encryption of this one member, with the given password.
    if (zip_file_set_encryption(za, static_cast<zip_uint64_t>(index), ZIP_EM_TRAD_PKWARE, password.c_str()) != 0)
        fail("Não foi possível cifrar " + member);
    if (zip_close(za) != 0) fail("Não foi possível gravar " + temp.string());
    fs::rename(temp, archive);
}

// Months form the outer loop and kinds the inner, with seeds counting up from options.seed. Months
// A and B with kinds "ME" and seed 10 give A/M 10, A/E 11, B/M 12 and B/E 13.
std::vector<fs::path> writeDtsArchives(const fs::path& folder, const DtsOptions& options,
                                       const std::vector<std::string>& months, const std::string& kinds) {
    std::vector<fs::path> out;
    std::uint64_t n = 0;
    for (const auto& month : months)
        for (const char kind : kinds) {
            DtsOptions o = options;
            o.month = month;
            o.kind = kind;
            o.seed = options.seed + n++;
            out.push_back(writeDtsArchive(folder, o));
        }
    return out;
}

fs::path writeDtsArchive(const fs::path& folder, const DtsOptions& o) {
    const std::string name = o.archiveName.empty() ? defaultArchiveName(o) : o.archiveName;
    const fs::path archive = folder / name;
    // By default the member is the archive's stem with ".GDB": "DT355030M00201202.DTS" gives
    // "DT355030M00201202.GDB".
    const std::string member = o.memberName.empty() ? fs::path(name).stem().string() + ".GDB" : o.memberName;
    // The work file sits in the target folder, named by seed and month; it is removed first so a
    // leftover never gets reused.
    const fs::path work = folder / (".dtsgen-" + std::to_string(o.seed) + "-" + o.month + ".gdb");
    fs::remove(work);
    // On any failure the work file goes, using the error_code form so a removal error cannot
    // replace the exception that is rethrown.
    try {
        writeDtsDatabase(work, o);
        zipMember(work, archive, member, importdts::passwordFromHex(o.passwordHex));
    } catch (...) {
        std::error_code ec;
        fs::remove(work, ec);
        throw;
    }
    fs::remove(work);
    return archive;
}

} // namespace zav::dtsgen
