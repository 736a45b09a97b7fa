/*
 * Reads and checks the producer version of an extracted DTS database, then alters that database in
 * place so its tables match what the copy into the consolidated database expects. upgradeIncoming
 * expects a version already accepted by isAcceptedVersion, and chooses its DDL and updates by that
 * version and by the archive month. The month is compared as six-character text, so "200905" <
 * "201105" holds because both strings have the same width. Reference rows valid in the month are
 * narrowed to carry that month at both ends, and repairDayCounts recomputes the day counts of
 * 200905 and 200906. copiedConstants lists the values the copy stamps into each row instead of
 * writing them here.
 */
#include "importdts/incoming_upgrade.hpp"

#include "db/session.hpp"
#include "error.hpp"
#include "schema/permanencia.hpp"
#include "util/text.hpp"

#include <algorithm>
#include <charconv>
#include <initializer_list>

namespace zav::importdts {

namespace {

using util::trim;

// Parses the whole trimmed field as a decimal int. An empty field, any leftover character or a
// value outside int throws zav::Error naming the field by `what`. For example, " 42 " gives 42,
// while "4a" stops parsing at 'a' and throws.
int toInt(const std::string& text, const char* what) {
    const std::string t = trim(text);
    int v = 0;
    const auto [p, ec] = std::from_chars(t.data(), t.data() + t.size(), v);
    if (t.empty() || ec != std::errc() || p != t.data() + t.size())
        throw zav::Error(std::string(what) + " não numérico no DTS: '" + t + "'");
    return v;
}

// Joins the parts with one newline between each and none at the end. An empty leading part adds no
// newline, because the separator is added only once s holds text.
std::string lines(std::initializer_list<const char*> parts) {
    std::string s;
    for (const char* p : parts) {
        if (!s.empty()) s += '\n';
        s += p;
    }
    return s;
}

// One statement of the upgrade: run with its parameters and committed at once.
void run(db::Session& dts, const std::string& sql, const db::Params& params = {}) { dts.exec(sql, params); }
void ddl(db::Session& dts, const std::string& sql) { dts.execRaw(sql); }

// One reference table whose validity range narrow collapses to a single month.
struct Narrowing {
    const char* table;
    const char* cs;    // column set to one blank first, or nullptr
    const char* set1;  // validity columns in the order they are set
    const char* set2;
    // ini and fim are the columns the WHERE compares with the month: the start and then the end of
    // validity.
    const char* ini;
    const char* fim;
};

// Every row valid for the month gets both ends of its validity set to the month.
void narrow(db::Session& dts, const Narrowing& n, const std::string& month) {
    std::string sql = std::string("UPDATE ") + n.table + " SET ";
    // With a cs column, the SET starts with "TU_PROC_CS = ' ' ,", so the blank is written in the
    // same update as the range.
    if (n.cs) sql += std::string(n.cs) + " = ' ' ,";
    // For TB_HA in 200905 this gives "UPDATE TB_HA SET HA_CMPT_FIM = :pCMPT, HA_CMPT_INI = :pCMPT
    // Where HA_CMPT_INI <= :pCMPT AND HA_CMPT_FIM >= :pCMPT". A row valid 200901..200912 becomes
    // 200905..200905, and a row starting at 201001 is left alone.
    sql += std::string(n.set1) + " = :pCMPT, " + n.set2 + " = :pCMPT Where " + n.ini + " <= :pCMPT AND " + n.fim +
           " >= :pCMPT";
    run(dts, sql, {{"pCMPT", month}});
}

} // namespace

// Only the first row returned is read. A missing row and a null version are separate errors, and
// non-numeric text fails inside toInt.
int readDtsVersion(db::Transaction& dts) {
    db::Statement st(dts, "Select CTR_VERSAO_ZAVD from tb_controle");
    auto rs = st.open();
    if (!rs.next()) throw zav::Error("O banco de dados do DTS não tem registro em TB_CONTROLE.");
    if (rs.isNull(0)) throw zav::Error("O banco de dados do DTS não indica a versão em TB_CONTROLE.");
    return toInt(rs.text(0), "CTR_VERSAO_ZAVD");
}

bool isAcceptedVersion(int v) {
    struct Range {
        int from, to;
    };
    // Inclusive ranges, scanned in order. 105 falls in {101, 106} and is accepted; 107 falls in
    // none and is refused.
    static constexpr Range accepted[] = {
        {101, 106}, {116, 116}, {120, 123}, {131, 131}, {140, 142}, {150, 153}, {161, 161}, {170, 171},
        {180, 180}, {182, 182}, {190, 192}, {202, 202}, {211, 213}, {220, 220}, {230, 231}, {240, 241},
        {250, 250}, {260, 261}, {270, 270}, {280, 280}, {291, 291}, {300, 300}, {310, 311}, {321, 322},
        {330, 331}, {340, 342}, {350, 351}, {360, 361}, {370, 370}, {380, 380}, {390, 390}, {400, 400},
        {410, 410}, {420, 421}, {430, 431}, {440, 450}, {460, 462}, {470, 470}, {480, 482}, {490, 490},
        {500, 501}, {512, 512}, {520, 520}, {530, 532}, {540, 541}, {550, 551}, {560, 560}, {570, 570},
        {581, 582}, {590, 590}, {592, 592},
    };
    return std::any_of(std::begin(accepted), std::end(accepted), [v](const Range& r) { return v >= r.from && v <= r.to; });
}

std::string refusedVersionLine(int version) {
    return "DTS GERADO COM VERSÃO INVÁLIDA DO ZAVD - VERSÃO " + std::to_string(version);
}

// For a listed table, returns its remessa column holding the archive name, and for TB_AIH also
// AH_CS with one blank. An unlisted table gets an empty vector. Each table appears once in the
// list, so there is at most one remessa entry per table.
std::vector<CopiedConstant> copiedConstants(const std::string& table, const std::string& remessa) {
    // The tables whose rows carry the name of the archive they came from, and the column.
    static const std::pair<const char*, const char*> remessaColumns[] = {
        {"TB_ADV", "AD_NO_ARQ_REMESSA"},   {"TB_AIH", "AH_NO_ARQ_REMESSA"},     {"TB_ERR", "ER_NO_ARQ_REMESSA"},
        {"TB_LA", "LA_NO_ARQ_REMESSA"},    {"TB_OPM", "OPM_NO_ARQ_REMESSA"},    {"TB_PA", "PA_NO_ARQ_REMESSA"},
        {"TB_RC", "RC_NO_ARQ_REMESSA"},    {"TB_VPRV", "VPRV_NO_ARQ_REMESSA"},  {"TB_TETO", "TE_NO_ARQ_REMESSA"},
        {"TB_CESAREA", "CE_NO_ARQ_REMESSA"}, {"TB_TC", "TC_NO_ARQ_REMESSA"},    {"TB_HA", "HA_NO_ARQ_REMESSA"},
        {"TB_PRESTADOR", "PREST_NO_ARQ_REMESSA"}, {"TB_AIH_UL", "AUL_NO_ARQ_REMESSA"},
        {"TB_AIH_MSG", "AMS_NO_ARQ_REMESSA"},
    };
    std::vector<CopiedConstant> out;
    for (const auto& [t, column] : remessaColumns)
        if (table == t) out.push_back({column, remessa});
    // The admission's CS mark is cleared on arrival.
    if (table == "TB_AIH") out.push_back({"AH_CS", " "});
    return out;
}

// The steps run in a fixed order because later ones need earlier ones. TC_TIPO exists before
// tb_prestador is filled from it, TB_PRESTADOR is created before it is filled and narrowed, and
// the remessa columns exist before the 200905..200906 repair writes them.
void upgradeIncoming(db::Session& dts, int version, const std::string& remessa, const std::string& month) {
    // Below version 170, TC_TIPO is added and derived from TC_IDENT; rows with TC_IDENT '5' are
    // split by whether TC_IND_ORIGEM is '4'. Rows matching none of the four updates keep TC_TIPO
    // null.
    if (version < 170) {
        ddl(dts, "ALTER TABLE TB_TC ADD TC_TIPO CHAR(001)");
        run(dts, "UPDATE TB_TC SET TC_TIPO = '1' WHERE TC_IDENT = '1'");
        run(dts, "UPDATE TB_TC SET TC_TIPO = '3' WHERE TC_IDENT = '3'");
        run(dts, "UPDATE TB_TC SET TC_TIPO = '4' WHERE TC_IDENT = '5' AND TC_IND_ORIGEM = '4'");
        run(dts, "UPDATE TB_TC SET TC_TIPO = '2' WHERE TC_IDENT = '5' AND TC_IND_ORIGEM <> '4'");
    }
    // Months before 201105 create TB_PRESTADOR. 201105 itself does not create it, yet the next
    // step still copies TB_TC into it.
    if (month < "201105") {
        ddl(dts, lines({"CREATE TABLE TB_PRESTADOR (", "PREST_OE_GESTOR CHAR(010) NOT NULL,",
                        "PREST_IDENT CHAR(001) NOT NULL,", "PREST_DOC CHAR(015) NOT NULL,",
                        "PREST_CMPT_INI CHAR(006) NOT NULL,", "PREST_CMPT_FIM CHAR(006) NOT NULL,",
                        "PREST_DESCRICAO VARCHAR(060),", "PREST_TIPO CHAR(001))"}));
    }
    if (month <= "201105") {
        run(dts, lines({"insert into tb_prestador",
                        "select TC_OE_GESTOR, TC_IDENT, TC_DOC, TC_CMPT_INI, TC_CMPT_FIM, TC_DESCRICAO,TC_TIPO from tb_tc"}));
    }

    static const char* const addRemessa[] = {
        "Alter table TB_ADV  add AD_NO_ARQ_REMESSA  CHAR(021)",     "Alter table TB_AIH  add AH_NO_ARQ_REMESSA  CHAR(021)",
        "Alter table TB_ERR  add ER_NO_ARQ_REMESSA  CHAR(021)",     "Alter table TB_LA  add LA_NO_ARQ_REMESSA   CHAR(021)",
        "Alter table TB_OPM  add OPM_NO_ARQ_REMESSA CHAR(021)",     "Alter table TB_PA  add PA_NO_ARQ_REMESSA   CHAR(021)",
        "Alter table TB_RC  add RC_NO_ARQ_REMESSA   CHAR(021)",     "Alter table TB_VPRV  add VPRV_NO_ARQ_REMESSA  CHAR(021)",
        "Alter table TB_TETO  add TE_NO_ARQ_REMESSA  CHAR(021)",    "Alter table TB_CESAREA  add CE_NO_ARQ_REMESSA  CHAR(021)",
        "Alter table TB_TC  add TC_NO_ARQ_REMESSA  CHAR(021)",      "Alter table TB_HA  add HA_NO_ARQ_REMESSA  CHAR(021)",
        "Alter table TB_PRESTADOR  add PREST_NO_ARQ_REMESSA  CHAR(021)",
    };
    for (const char* sql : addRemessa) ddl(dts, sql);

    static const Narrowing perRemessa[] = {
        {"TB_HA", nullptr, "HA_CMPT_FIM", "HA_CMPT_INI", "HA_CMPT_INI", "HA_CMPT_FIM"},
        {"TB_TC", nullptr, "TC_CMPT_FIM", "TC_CMPT_INI", "TC_CMPT_INI", "TC_CMPT_FIM"},
        {"TB_TETO", nullptr, "TE_CMPT_FIM", "TE_CMPT_INI", "TE_CMPT_INI", "TE_CMPT_FIM"},
        {"TB_CESAREA", nullptr, "CE_CMPT_FIM", "CE_CMPT_INI", "CE_CMPT_INI", "CE_CMPT_FIM"},
        {"TB_PRESTADOR", nullptr, "PREST_CMPT_FIM", "PREST_CMPT_INI", "PREST_CMPT_INI", "PREST_CMPT_FIM"},
    };
    for (const auto& n : perRemessa) narrow(dts, n, month);

    if (month > "200902") {
        static const Narrowing perMonth[] = {
            {"TB_C_D", nullptr, "C_D_CMPT_FIM", "C_D_CMPT_INI", "C_D_CMPT_INI", "C_D_CMPT_FIM"},
            {"TU_PROCEDIMENTO", "TU_PROC_CS", "DT_FIM_VIGENCIA", "DT_INICIO_VIGENCIA", "DT_INICIO_VIGENCIA", "DT_FIM_VIGENCIA"},
            {"TU_PROCEDIMENTO_DETALHE", nullptr, "TU_PROCDET_CMPT_INI", "TU_PROCDET_CMPT_FIM", "TU_PROCDET_CMPT_INI", "TU_PROCDET_CMPT_FIM"},
            {"TU_PROCEDIMENTO_REGISTRO", nullptr, "TU_PROCREG_CMPT_INI", "TU_PROCREG_CMPT_FIM", "TU_PROCREG_CMPT_INI", "TU_PROCREG_CMPT_FIM"},
            {"TU_PROCEDIMENTO_SERVICO", nullptr, "TU_PROCSER_CMPT_INI", "TU_PROCSER_CMPT_FIM", "TU_PROCSER_CMPT_INI", "TU_PROCSER_CMPT_FIM"},
            {"TU_PROCEDIMENTO_MODALIDADE", nullptr, "TU_PROCMOD_CMPT_INI", "TU_PROCMOD_CMPT_FIM", "TU_PROCMOD_CMPT_INI", "TU_PROCMOD_CMPT_FIM"},
            {"TU_PROCEDIMENTO_CID", nullptr, "TU_PROCCID_CMPT_INI", "TU_PROCCID_CMPT_FIM", "TU_PROCCID_CMPT_INI", "TU_PROCCID_CMPT_FIM"},
            {"TU_PROCEDIMENTO_OCUPACAO", nullptr, "TU_PROCOCU_CMPT_INI", "TU_PROCOCU_CMPT_FIM", "TU_PROCOCU_CMPT_INI", "TU_PROCOCU_CMPT_FIM"},
            {"TU_PROCEDIMENTO_HABILITACAO", "TU_PROCHAB_CS", "TU_PROCHAB_CMPT_INI", "TU_PROCHAB_CMPT_FIM", "TU_PROCHAB_CMPT_INI", "TU_PROCHAB_CMPT_FIM"},
            {"TU_PROCEDIMENTO_INCREMENTO", "TU_PROCINC_CS", "TU_PROCINC_CMPT_INI", "TU_PROCINC_CMPT_FIM", "TU_PROCINC_CMPT_INI", "TU_PROCINC_CMPT_FIM"},
            {"TU_PROCEDIMENTO_COMPATIVEL", nullptr, "TU_PROCCOMP_CMPT_INI", "TU_PROCCOMP_CMPT_FIM", "TU_PROCCOMP_CMPT_INI", "TU_PROCCOMP_CMPT_FIM"},
            {"TU_CID", nullptr, "TU_CID_CMPT_INI", "TU_CID_CMPT_FIM", "TU_CID_CMPT_INI", "TU_CID_CMPT_FIM"},
            {"TU_PROCEDIMENTO_LEITO", nullptr, "TU_PROCLEI_CMPT_INI", "TU_PROCLEI_CMPT_FIM", "TU_PROCLEI_CMPT_INI", "TU_PROCLEI_CMPT_FIM"},
            {"TU_EXCECAO_COMPATIBILIDADE", nullptr, "TU_EXCCOM_CMPT_INI", "TU_EXCCOM_CMPT_FIM", "TU_EXCCOM_CMPT_INI", "TU_EXCCOM_CMPT_FIM"},
        };
        for (const auto& n : perMonth) narrow(dts, n, month);
    }
    // TB_AIH_UL gets its remessa column from 200905 on, and TB_AIH_MSG from 200910 on.
    // copiedConstants lists both tables either way.
    if (month > "200904") ddl(dts, "Alter table TB_AIH_UL  add AUL_NO_ARQ_REMESSA  CHAR(021)");
    if (month >= "200910") ddl(dts, "Alter table TB_AIH_MSG  add AMS_NO_ARQ_REMESSA  CHAR(021)");
    if (month >= "200905" && month <= "200906") {
        // The repair picks its rows by the remessa: those two tables get what the copy would
        // write in them beforehand.
        for (const char* table : {"TB_AIH", "TB_PA"}) {
            // Builds one UPDATE per table from copiedConstants: "UPDATE TB_AIH SET
            // AH_NO_ARQ_REMESSA = :p0, AH_CS = :p1" for TB_AIH and only ":p0" for TB_PA. Each name
            // comes from the count of values bound so far, so the names stay unique.
            std::string sql = std::string("UPDATE ") + table + " SET ";
            db::Params values;
            for (const auto& c : copiedConstants(table, remessa)) {
                const std::string name = "p" + std::to_string(values.size());
                sql += (values.empty() ? "" : ", ") + c.column + " = :" + name;
                values.emplace_back(name, c.value);
            }
            run(dts, sql, values);
        }
        // The repair's second pass selects TB_AIH rows and matches TB_PA rows by the remessa
        // written just above, so this order is required.
        repairDayCounts(dts);
    }
    // Up to 201005, TB_VPRV gains three columns, filled with zeros and, for VPRV_TIPO_FAEC, six
    // blanks, so no row keeps them null.
    if (month <= "201005") {
        ddl(dts, "Alter table tb_vprv add VPRV_COMPLEXIDADE CHAR(002)");
        ddl(dts, "Alter table tb_vprv add VPRV_FINANCIAMENTO CHAR(002)");
        ddl(dts, "Alter table tb_vprv add VPRV_TIPO_FAEC CHAR(006)");
        run(dts, "UPDATE TB_VPRV SET VPRV_COMPLEXIDADE = '00', VPRV_FINANCIAMENTO = '00', VPRV_TIPO_FAEC = '      '");
    }
    // Before 201010 every admission gets AH_PACIENTE_ETNIA '0000'. Before 201011 every TB_HA row
    // likewise gets HA_CAPTACAO '1'.
    if (month < "201010") {
        ddl(dts, "Alter table tb_aih add AH_PACIENTE_ETNIA CHAR(004)");
        run(dts, "update tb_aih set AH_PACIENTE_ETNIA = :param", {{"param", std::string("0000")}});
    }
    if (month < "201011") {
        ddl(dts, "Alter table tb_ha add HA_CAPTACAO CHAR(001)");
        run(dts, "update tb_ha set HA_CAPTACAO = :param", {{"param", std::string("1")}});
    }
}

// Recomputes AH_DIARIAS_UI and AH_DIARIAS on TB_AIH for 200905 and 200906 in two passes on the
// session's transaction. The first pass copies grouped sums of TB_AIH_UL quantities. The second
// overwrites both columns for the admissions it selects, so a selected admission ends with the
// second pass's values and a skipped one keeps the first pass's.
void repairDayCounts(db::Session& dts) {
    // Primary keys are added first, on the columns the updates below use to locate rows.
    ddl(dts, "ALTER TABLE TB_AIH_UL ADD PRIMARY KEY (AUL_OE_GESTOR, AUL_SEQ_PRINC, AUL_EL_CMPT, AUL_EL_COD)");
    ddl(dts, "ALTER TABLE TB_AIH ADD PRIMARY KEY ( AH_OE_GESTOR, AH_SEQ )");
    ddl(dts, "ALTER TABLE TB_PA ADD PRIMARY KEY ( PA_OE_GESTOR, PA_SEQ_PRINC, PA_INDX )");

    db::Transaction& tr = dts.transaction();
    struct WardSum {
        int code;
        const char* column;
    };
    // Four passes, one for each ward code with each month. Each pass reads all its groups,
    // updates, then commits.
    for (const WardSum ws : {WardSum{65, "AH_DIARIAS_UI"}, WardSum{98, "AH_DIARIAS"}}) {
        for (const char* m : {"200905", "200906"}) {
            // The groups are read first: the reading cursor and the updates share the transaction.
            struct Group {
                // Column 0 of the select is the sequence and column 3 the sum, so the initializer
                // below reads columns 0, 3, 1, 2 to follow this field order.
                std::int64_t seq, qtd;
                std::string gestor, cmpt;
            };
            std::vector<Group> groups;
            {
                db::Statement sel(tr, "SELECT AUL_SEQ_PRINC, AUL_OE_GESTOR, AUL_CMPT, SUM(AUL_QTD) QTD FROM TB_AIH_UL WHERE "
                                      "AUL_EL_COD = " + std::to_string(ws.code) + " AND AUL_CMPT = :pM\n"
                                      "GROUP BY AUL_SEQ_PRINC, AUL_OE_GESTOR, AUL_CMPT");
                sel.set("pM", std::string(m));
                auto rs = sel.open();
                while (rs.next())
                    groups.push_back({rs.integer(0), rs.integer(3), rs.text(1), rs.text(2)});
            }
            // One prepared update is reused for every group. A group with no matching TB_AIH row
            // updates nothing.
            db::Statement upd(tr, std::string("UPDATE TB_AIH SET ") + ws.column + " = :PARAM_QTD WHERE \n"
                                  " AH_OE_GESTOR = :PARAM_OE_GESTOR AND AH_CMPT = :PARAM_CMPT AND AH_SEQ = :PARAM_SEQ ");
            for (const Group& g : groups) {
                upd.set("PARAM_QTD", g.qtd).set("PARAM_OE_GESTOR", g.gestor).set("PARAM_CMPT", g.cmpt).set("PARAM_SEQ", g.seq);
                upd.execute();
            }
            tr.commit();
        }
    }

    struct Admission {
        std::string remessa, gestor, cmpt, saida, ident, internacao, motSaida;
        std::int64_t seq;
    };
    std::vector<Admission> admissions;
    {
        // Selects admissions of both months with situation '0', excluding four procedures, sorted
        // by remessa, gestor, sequence and month. That sort is also the update order.
        db::Statement sel(tr, lines({"SELECT AH_NO_ARQ_REMESSA, AH_OE_GESTOR, AH_SEQ, AH_CMPT, AH_DT_SAIDA, AH_IDENT, "
                                     "AH_DT_INTERNACAO, AH_MOT_SAIDA FROM TB_AIH WHERE AH_CMPT >= '200905' and AH_CMPT <= '200906'",
                                     " AND AH_PROC_REALIZADO NOT IN ( '0504010026','0503010022','0503010014','0301050074')",
                                     " and AH_situacao = '0'", "ORDER BY AH_NO_ARQ_REMESSA, AH_OE_GESTOR, AH_SEQ, AH_CMPT"}));
        auto rs = sel.open();
        while (rs.next())
            admissions.push_back({rs.text(0), rs.text(1), rs.text(3), rs.text(4), rs.text(5), rs.text(6), rs.text(7), rs.integer(2)});
    }
    // TB_PA rows of an admission are matched on gestor, remessa and principal sequence. Both sums
    // count only rows with PA_INDX below 500.
    const std::string cond = "PA_OE_GESTOR = :PARAM_OE_GESTOR AND PA_NO_ARQ_REMESSA = :PARAM_NO_ARQ_REMESSA AND "
                             "PA_SEQ_PRINC = :PARAM_SEQ_PRINC";
    db::Statement sumU(tr, "SELECT SUM(PA_PROCEDIMENTO_QTD) QTD FROM TB_PA WHERE PA_PROCEDIMENTO IN ("
                           "'0802010105','0802010083','0802010091',\n'0802010148','0802010156','0802010075',\n"
                           "'0802010164','0802010121','0802010130',\n'0802010113','0503040045'\n     ) AND\nPA_INDX < 500 AND\n" + cond);
    db::Statement sumI(tr, "SELECT SUM(PA_PROCEDIMENTO_QTD) QTD FROM TB_PA WHERE PA_PROCEDIMENTO = '0802010067'\n AND\n"
                           "PA_INDX < 500 AND\n" + cond);
    // Matches on remessa as well as gestor, month and sequence, so an admission is updated only
    // under the archive its row came from.
    db::Statement upd(tr, lines({"UPDATE TB_AIH SET AH_DIARIAS = :PARAM_QTD, AH_DIARIAS_UI = :PARAM_UI", "      WHERE ",
                                 " AH_OE_GESTOR = :PARAM_OE_GESTOR AND AH_CMPT = :PARAM_CMPT AND AH_SEQ = :PARAM_SEQ ",
                                 " AND AH_NO_ARQ_REMESSA = :PARAM_NO_ARQ_REMESSA"}));
    auto sumOf = [&](db::Statement& st, const Admission& a) -> std::int64_t {
        st.set("PARAM_OE_GESTOR", a.gestor).set("PARAM_NO_ARQ_REMESSA", a.remessa).set("PARAM_SEQ_PRINC", a.seq);
        auto rs = st.open();
        return rs.next() ? rs.integer(0) : 0;  // a null sum reads as 0
    };
    for (const Admission& a : admissions) {
        // stayDays gets the trimmed exit and admission dates, plus the identity and exit reason as
        // numbers. A non-numeric AH_IDENT or AH_MOT_SAIDA throws zav::Error and ends the repair.
        const int s = schema::stayDays(trim(a.saida), trim(a.internacao), toInt(a.ident, "AH_IDENT"), toInt(a.motSaida, "AH_MOT_SAIDA"));
        const std::int64_t u = sumOf(sumU, a);
        const std::int64_t i = sumOf(sumI, a);
        // The days left after subtracting both sums, never below zero. A stay of 10 with i 3 and u
        // 2 gives 5; a stay of 4 with the same sums gives -1, stored as 0.
        const std::int64_t d = std::max<std::int64_t>(0, s - i - u);
        upd.set("PARAM_QTD", d).set("PARAM_UI", i).set("PARAM_OE_GESTOR", a.gestor).set("PARAM_CMPT", a.cmpt)
            .set("PARAM_SEQ", a.seq).set("PARAM_NO_ARQ_REMESSA", a.remessa);
        upd.execute();
    }
    tr.commit();
}

} // namespace zav::importdts
