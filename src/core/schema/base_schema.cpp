/*
 * Describes the base database as data and turns that description into DDL text, a list of text
 * columns with their widths, and seed inserts. The data is tables with ordered columns, SQL types
 * and optional primary keys, plus indexes and identifier generators. baseTables is the single
 * source: buildSchema and baseTextColumns both walk it, so a column added there shows up in both
 * outputs. buildSchema emits every CREATE TABLE first, then the primary keys, the indexes, the
 * generators and last the procedures that call them, so each statement only refers to objects made
 * before it. The public accessors build their vectors once into function-local statics and hand
 * out references to them.
 */
#include "schema/base_schema.hpp"

#include "schema/support_indexes.hpp"

#include <string>
#include <string_view>

namespace zav::schema {
namespace {

// One column of a CREATE TABLE line; name and type are pasted into the statement verbatim, and
// baseTextColumns reads the width back out of type.
struct Column {
    const char* name;
    const char* type;
    bool notNull = false; // primary-key columns are NOT NULL whatever this says
};

// Columns are emitted in vector order, which matters for the tables filled by positional inserts.
// Key entries must spell column names exactly, since createTable matches them by text to add NOT
// NULL.
struct Table {
    const char* name;
    std::vector<Column> columns;
    std::vector<const char*> primaryKey; // empty: the table has no key
    const char* keyName = nullptr;       // named constraint, else the engine names it
};

// unique chooses CREATE UNIQUE INDEX over CREATE INDEX; columns become the comma-separated list,
// in order.
struct Index {
    const char* name;
    const char* table;
    std::vector<const char*> columns;
    bool unique;
};

// Widths that recur everywhere.
constexpr const char* kCmpt = "CHAR(6)";    // competência AAAAMM
constexpr const char* kGestor = "CHAR(10)"; // manager / regional code
constexpr const char* kCnes = "CHAR(7)";
constexpr const char* kAih = "CHAR(13)";
constexpr const char* kRemessa = "CHAR(21)";    // archive file name with ".DTS"
constexpr const char* kMoney = "NUMERIC(15,2)"; // double precision in dialect 1
// Fifteen characters, one more than kCnpj, so the '0' || pa_pj_doc that LTER17 casts and LTER20
// compares with TC_DOC (1 + 14 characters) fills this width exactly.
constexpr const char* kDoc = "CHAR(15)";
// PA_PJ_DOC uses this width; the LTER reports compare it with a seven-character literal joined to
// the seven-character PA_CNES, and 7 + 7 = 14.
constexpr const char* kCnpj = "CHAR(14)";
constexpr const char* kCode = "VARCHAR(10)"; // codes whose width the archives do not fix
constexpr const char* kText = "VARCHAR(255)";
constexpr const char* kCs = "CHAR(15)";

// ---------------------------------------------------------------------------------------
// Admission tables. The current table (as inside a DTS database) and its history copy share
// one column list; the history copy puts the month in front of the current key so that every
// month of a manager keeps its own rows.

std::vector<Column> aihColumns() {
    // TB_AIH and TB_HAIH both take this list, so the current and history tables cannot drift
    // apart; changing a column here changes both.
    return {
        {"AH_OE_GESTOR", kGestor},
        {"AH_SEQ", "INTEGER"},
        {"AH_CMPT", kCmpt},
        {"AH_NUM_AIH", kAih},
        {"AH_IDENT", "CHAR(2)"},
        {"AH_OE_AIH", kGestor},
        {"AH_OE_REGIONAL", kGestor},
        {"AH_NO_ARQ_REMESSA", kRemessa},
        {"AH_CNES", kCnes},
        {"AH_MUN_HOSP", "CHAR(6)"},
        {"AH_LOTE", "CHAR(8)"},
        {"AH_LOTE_APRES", "CHAR(6)"},
        {"AH_SEQ_AIH5", "CHAR(3)"},
        {"AH_NUM_AIH_ANT", kAih},
        {"AH_NUM_AIH_PROX", kAih},
        {"AH_VERSAO_MERAXI01", "CHAR(4)"},
        {"AH_CONTRATO", "CHAR(4)"},
        {"AH_DT_EMISSAO", "CHAR(8)"},
        {"AH_DT_INTERNACAO", "CHAR(8)"},
        {"AH_DT_SAIDA", "CHAR(8)"},
        {"AH_CAR_INTERNACAO", "CHAR(2)"},
        {"AH_MODALIDADE_INTERNACAO", "CHAR(2)"},
        {"AH_ESPECIALIDADE", "CHAR(2)"},
        {"AH_ENFERMARIA", "CHAR(4)"},
        {"AH_LEITO", "CHAR(4)"},
        {"AH_MOT_SAIDA", "CHAR(2)"},
        {"AH_DIARIAS", "INTEGER"},
        {"AH_DIARIAS_UTI", "INTEGER"},
        {"AH_DIARIAS_UI", "INTEGER"},
        {"AH_PRONTUARIO", "VARCHAR(15)"},
        {"AH_PROC_SOLICITADO", "CHAR(10)"},
        {"AH_PROC_REALIZADO", "CHAR(10)"},
        {"AH_DIAG_PRI", "CHAR(4)"},
        {"AH_DIAG_SEC", "CHAR(4)"},
        {"AH_DIAG_COMP", "CHAR(4)"},
        {"AH_DIAG_OBITO", "CHAR(4)"},
        {"AH_COMPLEXIDADE", "CHAR(2)"},
        {"AH_FINANCIAMENTO", "CHAR(2)"},
        {"AH_TIPO_FAEC", "CHAR(6)"},
        {"AH_COD_SOL_LIB", "CHAR(3)"},
        {"AH_IVD_SH", "NUMERIC(4,2)"},
        {"AH_IVD_SP", "NUMERIC(4,2)"},
        {"AH_MED_SOL_IDENT", "CHAR(1)"},
        {"AH_MED_SOL_DOC", kDoc},
        {"AH_MED_RESP_IDENT", "CHAR(1)"},
        {"AH_MED_RESP_DOC", kDoc},
        {"AH_DIR_CLINICO_IDENT", "CHAR(1)"},
        {"AH_DIR_CLINICO_DOC", kDoc},
        {"AH_AUTORIZADOR_IDENT", "CHAR(1)"},
        {"AH_AUTORIZADOR_DOC", kDoc},
        {"AH_GESTOR_IDENT", "CHAR(1)"},
        {"AH_GESTOR_DOC", kDoc},
        {"AH_PACIENTE_NOME", "VARCHAR(70)"},
        {"AH_PACIENTE_DT_NASCIMENTO", "CHAR(8)"},
        {"AH_PACIENTE_IDADE", "INTEGER"},
        {"AH_PACIENTE_SEXO", "CHAR(1)"},
        {"AH_PACIENTE_RACA_COR", "CHAR(2)"},
        {"AH_PACIENTE_NACIONALIDADE", "CHAR(3)"},
        {"AH_PACIENTE_NOME_MAE", "VARCHAR(70)"},
        {"AH_PACIENTE_NOME_RESP", "VARCHAR(70)"},
        {"AH_PACIENTE_IDENT_DOC", "CHAR(1)"},
        {"AH_PACIENTE_NUMERO_DOC", "VARCHAR(20)"}, // widened to 32 by version 2.20
        {"AH_PACIENTE_NUMERO_CNS", kDoc},
        {"AH_PACIENTE_MUN_ORIGEM", "CHAR(6)"},
        {"AH_PACIENTE_TIPO_LOGR", "CHAR(3)"},
        {"AH_PACIENTE_LOGR", "VARCHAR(50)"},
        {"AH_PACIENTE_LOGR_NUMERO", "VARCHAR(7)"},
        {"AH_PACIENTE_LOGR_COMPL", "VARCHAR(15)"},
        {"AH_PACIENTE_LOGR_BAIRRO", "VARCHAR(30)"},
        {"AH_PACIENTE_LOGR_MUNICIPIO", "CHAR(6)"},
        {"AH_PACIENTE_LOGR_UF", "CHAR(2)"},
        {"AH_PACIENTE_LOGR_CEP", "CHAR(8)"},
        {"AH_ACDTRAB_CNPJ_EMP", kCnpj},
        {"AH_ACDTRAB_CNAER", "CHAR(3)"},
        {"AH_ACDTRAB_CBOR", "CHAR(6)"},
        {"AH_ACDTRAB_VINC_PREV", "CHAR(1)"},
        {"AH_PARTO_NUM_PRENATAL", "CHAR(11)"},
        {"AH_PARTO_QTD_NASC_VIVOS", "CHAR(1)"},
        {"AH_PARTO_QTD_NASC_MORTOS", "CHAR(1)"},
        {"AH_PARTO_QTD_ALTA", "CHAR(1)"},
        {"AH_PARTO_QTD_TRAN", "CHAR(1)"},
        {"AH_PARTO_QTD_OBITO", "CHAR(1)"},
        {"AH_LAQVAS_QTD_FILHOS", "CHAR(2)"},
        {"AH_LAQVAS_GRAU_INSTRUC", "CHAR(1)"},
        {"AH_LAQVAS_CID_INDICACAO", "CHAR(4)"},
        {"AH_LAQVAS_MET_CONTRACEP1", "CHAR(2)"},
        {"AH_LAQVAS_MET_CONTRACEP2", "CHAR(2)"},
        {"AH_LAQVAS_GESTACAO_RISCO", "CHAR(1)"},
        {"AH_UTINEO_PESO", "CHAR(4)"},
        {"AH_UTINEO_MESES_GESTACAO", "CHAR(1)"},
        {"AH_UTINEO_MOT_SAIDA", "CHAR(1)"},
        {"AH_SITUACAO", "CHAR(1)"},
        {"AH_MOT_BLOQ", "CHAR(2)"},
        {"AH_ST_BLOQUEIO", "CHAR(1)"},
        {"AH_ST_DUPLICIDADE", "CHAR(1)"},
        {"AH_ST_AGRAVO", "CHAR(1)"},
        {"AH_ST_MUDA_PROC", "CHAR(1)"},
        {"AH_ST_INTO", "CHAR(1)"},
        {"AH_ST_CATETERISMO_ANEST", "CHAR(1)"},
        {"AH_IN_GER_INF", "CHAR(1)"},
        {"AH_CS", kCs},
    };
}

std::vector<Column> paColumns() {
    // Shared by TB_PA and TB_HPA. The LTER reports sum PA_VALOR split by PA_IND_TIPO_VALOR and
    // select rows on the PF, PJ and CREDITO ident columns, so renaming any of those breaks their
    // SQL text.
    return {
        {"PA_OE_GESTOR", kGestor},
        {"PA_SEQ_PRINC", "INTEGER"},
        {"PA_INDX", "INTEGER"},
        {"PA_CMPT", kCmpt},
        {"PA_NUM_AIH", kAih},
        {"PA_CNES", kCnes},
        {"PA_OE_REGIONAL", kGestor},
        {"PA_PROCEDIMENTO", "CHAR(10)"},
        {"PA_PROCEDIMENTO_QTD", "INTEGER"},
        {"PA_PONTO_QTD", "INTEGER"},
        {"PA_VALOR", kMoney},
        {"PA_GRUPO", "CHAR(2)"},
        {"PA_SUBGRUPO", "CHAR(2)"},
        {"PA_FO", "CHAR(2)"},
        {"PA_COMPLEXIDADE", "CHAR(2)"},
        {"PA_FINANCIAMENTO", "CHAR(2)"},
        {"PA_TIPO_FAEC", "CHAR(6)"},
        {"PA_CONTRATO", "CHAR(4)"},
        {"PA_CMPT_UTI", kCmpt},
        {"PA_IND_TIPO_VALOR", "CHAR(1)"},
        {"PA_IND_PRESTADOR", "CHAR(1)"},
        {"PA_IND_RATEIO", "CHAR(1)"},
        {"PA_IND_ORIGEM", "CHAR(1)"},
        {"PA_PF_IDENT", "CHAR(1)"},
        {"PA_PF_DOC", kDoc},
        {"PA_PF_CBO", "CHAR(6)"},
        {"PA_PF_EQUIPE", "CHAR(1)"},
        {"PA_PJ_IDENT", "CHAR(1)"},
        {"PA_PJ_DOC", kCnpj},
        {"PA_EXEC_IDENT", "CHAR(1)"},
        {"PA_EXEC_DOC", kDoc},
        {"PA_CREDITO_IDENT", "CHAR(1)"},
        {"PA_CREDITO_DOC", kDoc},
        {"PA_NO_ARQ_REMESSA", kRemessa},
    };
}

// Errors (ER_) and warnings (AD_) have the same shape.
std::vector<Column> findingColumns(bool errors) {
    // The flag only switches the prefix between ER_ and AD_. true feeds TB_ERR and TB_HERR, and
    // false feeds TB_ADV and TB_HADV. Column order and types are the same in both branches.
    if (errors) {
        return {
            {"ER_OE_GESTOR", kGestor}, {"ER_SEQ_PRINC", "INTEGER"}, {"ER_CMPT", kCmpt},
            {"ER_NUM_AIH", kAih},      {"ER_CNES", kCnes},          {"ER_PA_INDX", "INTEGER"},
            {"ER_COD", "CHAR(6)"},     {"ER_COMPL", "VARCHAR(30)"}, {"ER_NO_ARQ_REMESSA", kRemessa},
        };
    }
    return {
        {"AD_OE_GESTOR", kGestor}, {"AD_SEQ_PRINC", "INTEGER"}, {"AD_CMPT", kCmpt},
        {"AD_NUM_AIH", kAih},      {"AD_CNES", kCnes},          {"AD_PA_INDX", "INTEGER"},
        {"AD_COD", "CHAR(6)"},     {"AD_COMPL", "VARCHAR(30)"}, {"AD_NO_ARQ_REMESSA", kRemessa},
    };
}

// Shared by TB_VPRV and TB_HVPRV, neither of which has a key.
std::vector<Column> vprvColumns() {
    // Complexity, financing and FAEC type arrive with version 2.50.
    return {
        {"VPRV_OE_GESTOR", kGestor},
        {"VPRV_SEQ_PRINC", "INTEGER"},
        {"VPRV_CMPT", kCmpt},
        {"VPRV_NUM_AIH", kAih},
        {"VPRV_CNES", kCnes},
        {"VPRV_GRUPO", "CHAR(2)"},
        {"VPRV_SUBGRUPO", "CHAR(2)"},
        {"VPRV_FO", "CHAR(2)"},
        {"VPRV_IND_TIPO_VALOR", "CHAR(1)"},
        {"VPRV_IND_PRESTADOR", "CHAR(1)"},
        {"VPRV_IND_RATEIO", "CHAR(1)"},
        {"VPRV_VALOR", kMoney},
        {"VPRV_NO_ARQ_REMESSA", kRemessa},
    };
}

std::vector<Column> laColumns() {
    // LA_CONTRATO is outside the key until version 3.60 makes it part of it.
    return {
        {"LA_CMPT", kCmpt},
        {"LA_OE_GESTOR", kGestor},
        {"LA_CNES", kCnes},
        {"LA_IDENT", "CHAR(1)"},
        {"LA_DOC", kDoc},
        {"LA_IND_TIPO_VALOR", "CHAR(1)"},
        {"LA_IND_PRESTADOR", "CHAR(1)"},
        {"LA_IND_RATEIO", "CHAR(1)"},
        {"LA_GRUPO", "CHAR(2)"},
        {"LA_SUBGRUPO", "CHAR(2)"},
        {"LA_FO", "CHAR(2)"},
        {"LA_COMPLEXIDADE", "CHAR(2)"},
        {"LA_FINANCIAMENTO", "CHAR(2)"},
        {"LA_TIPO_FAEC", "CHAR(6)"},
        {"LA_CONTRATO", "CHAR(4)"},
        {"LA_VALOR", kMoney},
        {"LA_NO_ARQ_REMESSA", kRemessa},
    };
}

// Fourteen of the seventeen LA_ columns: all but LA_CONTRATO, LA_VALOR and LA_NO_ARQ_REMESSA, so
// those three stay nullable while the fourteen become NOT NULL.
std::vector<const char*> laKey() {
    return {"LA_CMPT",          "LA_OE_GESTOR",  "LA_CNES",  "LA_IDENT",    "LA_DOC", "LA_IND_TIPO_VALOR",
            "LA_IND_PRESTADOR", "LA_IND_RATEIO", "LA_GRUPO", "LA_SUBGRUPO", "LA_FO",  "LA_COMPLEXIDADE",
            "LA_FINANCIAMENTO", "LA_TIPO_FAEC"};
}

// Shared by TB_OPM and TB_HOPM; neither gets a key, so duplicate rows are accepted.
std::vector<Column> opmColumns() {
    return {
        {"OPM_OE_GESTOR", kGestor},
        {"OPM_SEQ_PRINC", "INTEGER"},
        {"OPM_INDX", "INTEGER"},
        {"OPM_CMPT", kCmpt},
        {"OPM_NUM_AIH", kAih},
        {"OPM_CNES", kCnes},
        {"OPM_OE_REGIONAL", kGestor},
        {"OPM_LINHA", "CHAR(3)"},
        {"OPM_CODIGO", "CHAR(10)"},
        {"OPM_CNPJ_FABR", kCnpj},
        {"OPM_CNPJ_FORN", kCnpj},
        {"OPM_NOTA_FISCAL", "VARCHAR(20)"},
        {"OPM_LOTE", "VARCHAR(20)"},
        {"OPM_SERIE", "VARCHAR(20)"},
        {"OPM_ANVISA_REGISTRO", "VARCHAR(20)"},
        {"OPM_NO_ARQ_REMESSA", kRemessa},
    };
}

// Shared by TB_RC and TB_HRC, both without a key.
std::vector<Column> rcColumns() {
    // RC_MATRICULA arrives with version 2.00.
    return {
        {"RC_OE_GESTOR", kGestor},
        {"RC_SEQ_PRINC", "INTEGER"},
        {"RC_INDX", "INTEGER"},
        {"RC_CMPT", kCmpt},
        {"RC_NUM_AIH", kAih},
        {"RC_CNES", kCnes},
        {"RC_OE_REGIONAL", kGestor},
        {"RC_NOME", "VARCHAR(70)"},
        {"RC_RAZSOC_CART", "VARCHAR(20)"},
        {"RC_LIVRO", "CHAR(8)"},
        {"RC_FOLHA", "CHAR(4)"},
        {"RC_TERMO", "CHAR(8)"},
        {"RC_LINHA", "INTEGER"},
        {"RC_DT_EMISSAO_RN", "CHAR(8)"},
        {"RC_NUM_DEC_NASC", "CHAR(11)"},
        {"RC_NO_ARQ_REMESSA", kRemessa},
    };
}

// ---------------------------------------------------------------------------------------
// Unified procedure tables: the procedure code, the related code and the validity pair named
// after the table; habilitations and increments also carry their CS column.

Table procedureLink(const char* table, const char* relatedCode, const char* relatedType, const char* ini,
                    const char* fim, const char* cs = nullptr) {
    // The key is all four base columns in order; for example TU_PROCEDIMENTO_CID gets
    // CO_PROCEDIMENTO, CO_CID, TU_PROCCID_CMPT_INI and TU_PROCCID_CMPT_FIM, all of them NOT NULL.
    Table t{table,
            {{"CO_PROCEDIMENTO", "CHAR(10)"}, {relatedCode, relatedType}, {ini, kCmpt}, {fim, kCmpt}},
            {"CO_PROCEDIMENTO", relatedCode, ini, fim}};
    // The CS column, when given, goes last and stays outside the key, so it is nullable:
    // TU_PROCEDIMENTO_HABILITACAO ends with five columns, four of them in the key.
    if (cs) t.columns.push_back({cs, kCs});
    return t;
}

std::vector<Table> baseTables() {
    // Push order is the order of the CREATE TABLE statements and of the ALTER TABLE key statements
    // that buildSchema emits.
    std::vector<Table> t;

    // Admission data, current tables (filled only inside DTS databases).
    t.push_back({"TB_AIH", aihColumns(), {"AH_OE_GESTOR", "AH_SEQ"}});
    // The key is manager, main sequence and index; the month is outside it, unlike the TB_HPA key
    // below.
    t.push_back({"TB_PA", paColumns(), {"PA_OE_GESTOR", "PA_SEQ_PRINC", "PA_INDX"}});
    // An empty key list means no ALTER TABLE and no forced NOT NULL, so every column of TB_ERR
    // accepts nulls.
    t.push_back({"TB_ERR", findingColumns(true), {}});
    t.push_back({"TB_ADV", findingColumns(false), {}});
    t.push_back({"TB_LA", laColumns(), laKey()});
    t.push_back({"TB_OPM", opmColumns(), {}});
    t.push_back({"TB_RC", rcColumns(), {}});
    t.push_back({"TB_VPRV", vprvColumns(), {}});
    // Status per admission; the instalment column and the keys that include it come with
    // version 1.70.
    t.push_back(
        {"TB_AIH_STATUS",
         {{"AIH_ST_OE_GESTOR", kGestor}, {"AIH_ST_NUM_AIH", kAih}, {"AIH_ST_CMPT_PROCESSAMENTO", kCmpt}},
         {"AIH_ST_OE_GESTOR", "AIH_ST_NUM_AIH"}});
    // Keyed on manager and admission number alone; the table has no month column at all.
    t.push_back({"TB_AIH_STATUS_FINAL",
                 {{"AIH_STF_OE_GESTOR", kGestor}, {"AIH_STF_NUM_AIH", kAih}},
                 {"AIH_STF_OE_GESTOR", "AIH_STF_NUM_AIH"}});

    // Admission data, history tables (one copy of every imported month).
    t.push_back({"TB_HAIH", aihColumns(), {"AH_CMPT", "AH_OE_GESTOR", "AH_SEQ"}});
    t.push_back({"TB_HPA", paColumns(), {"PA_CMPT", "PA_OE_GESTOR", "PA_SEQ_PRINC", "PA_INDX"}});
    t.push_back({"TB_HERR", findingColumns(true), {}});
    t.push_back({"TB_HADV", findingColumns(false), {}});
    // TB_HLA reuses laKey unchanged instead of gaining a month prefix, because LA_CMPT already
    // leads that key.
    t.push_back({"TB_HLA", laColumns(), laKey()});
    t.push_back({"TB_HOPM", opmColumns(), {}});
    t.push_back({"TB_HRC", rcColumns(), {}});
    t.push_back({"TB_HVPRV", vprvColumns(), {}});
    // Unlike the other history tables, the month goes at the end of the key and is the processing
    // month. One admission of a manager can therefore hold a row per processing month, while
    // TB_AIH_STATUS allows one row per admission.
    t.push_back(
        {"TB_HAIH_STATUS",
         {{"AIH_ST_OE_GESTOR", kGestor}, {"AIH_ST_NUM_AIH", kAih}, {"AIH_ST_CMPT_PROCESSAMENTO", kCmpt}},
         {"AIH_ST_OE_GESTOR", "AIH_ST_NUM_AIH", "AIH_ST_CMPT_PROCESSAMENTO"}});

    // Reference tables filled per remessa. The manager is part of every key, so the archives
    // of two managers for one month sit side by side.
    t.push_back({"TB_HA",
                 {{"HA_OE_GESTOR", kGestor},
                  {"HA_CNES", kCnes},
                  {"HA_CMPT_INI", kCmpt},
                  {"HA_CMPT_FIM", kCmpt},
                  {"HA_RAZAO", "VARCHAR(60)"},
                  {"HA_CNPJ", kCnpj},
                  {"HA_CNPJ_MANTENEDORA", kCnpj},
                  {"HA_NAT_ORG", "CHAR(2)"},
                  {"HA_MN_COD", "CHAR(6)"},
                  {"HA_UF_COD", "CHAR(2)"},
                  {"HA_STATUS_PR", "CHAR(1)"},
                  {"HA_NO_ARQ_REMESSA", kRemessa}},
                 {"HA_OE_GESTOR", "HA_CNES", "HA_CMPT_INI"}});
    // The key holds the start month but not the end month, so two rows for the same manager, CNES,
    // code and complexity must start in different months.
    t.push_back({"TB_TETO",
                 {{"TE_OE_GESTOR", kGestor},
                  {"TE_CNES", kCnes},
                  {"TE_EL_COD", "INTEGER"},
                  {"TE_COMPLEXIDADE", "CHAR(2)"},
                  {"TE_CMPT_INI", kCmpt},
                  {"TE_CMPT_FIM", kCmpt},
                  {"TE_VALOR", kMoney},
                  {"TE_OE_REGIONAL", kGestor},
                  {"TE_NO_ARQ_REMESSA", kRemessa}},
                 {"TE_OE_GESTOR", "TE_CNES", "TE_EL_COD", "TE_COMPLEXIDADE", "TE_CMPT_INI"}});
    // As in TB_HA, the key ends with the start month only, so periods for one manager and CNES are
    // told apart by where they begin.
    t.push_back({"TB_CESAREA",
                 {{"CE_OE_GESTOR", kGestor},
                  {"CE_CNES", kCnes},
                  {"CE_CMPT_INI", kCmpt},
                  {"CE_CMPT_FIM", kCmpt},
                  {"CE_PERCENT", "INTEGER"},
                  {"CE_OE_REGIONAL", kGestor},
                  {"CE_NO_ARQ_REMESSA", kRemessa}},
                 {"CE_OE_GESTOR", "CE_CNES", "CE_CMPT_INI"}});
    // Third parties: the widths match the provider table that version 3.60 fills from here.
    t.push_back({"TB_TC",
                 {{"TC_OE_GESTOR", kGestor},
                  {"TC_IDENT", "CHAR(1)"},
                  {"TC_DOC", kDoc},
                  {"TC_CMPT_INI", kCmpt},
                  {"TC_CMPT_FIM", kCmpt},
                  {"TC_DESCRICAO", "VARCHAR(60)"},
                  {"TC_IND_ORIGEM", "CHAR(1)"},
                  {"TC_TIPO", "CHAR(1)"},
                  {"TC_NO_ARQ_REMESSA", kRemessa}},
                 {"TC_OE_GESTOR", "TC_IDENT", "TC_DOC", "TC_CMPT_INI", "TC_CMPT_FIM"}});

    // Reference tables kept per month. The positional insert of version 2.90 relies on the
    // validity pair coming before the description.
    t.push_back({"TB_C_D",
                 {{"C_D_COD_TAB", "CHAR(4)"},
                  {"C_D_COD_ITEM", "VARCHAR(10)"},
                  {"C_D_CMPT_INI", kCmpt},
                  {"C_D_CMPT_FIM", kCmpt},
                  {"C_D_DESCRICAO", kText}},
                 {"C_D_COD_TAB", "C_D_COD_ITEM", "C_D_CMPT_INI", "C_D_CMPT_FIM"}});
    // Here both validity months are in the key, so the same procedure may appear with two periods
    // that share a start month but end differently.
    t.push_back({"TU_PROCEDIMENTO",
                 {{"CO_PROCEDIMENTO", "CHAR(10)"},
                  {"NO_PROCEDIMENTO", "VARCHAR(250)"},
                  {"TP_COMPLEXIDADE", "CHAR(2)"},
                  {"CO_FINANCIAMENTO", "CHAR(2)"},
                  {"CO_RUBRICA", "CHAR(6)"},
                  {"VL_PERCENTUAL_SH", kMoney},
                  {"VL_PERCENTUAL_SP", kMoney},
                  {"DT_INICIO_VIGENCIA", kCmpt},
                  {"DT_FIM_VIGENCIA", kCmpt},
                  {"TU_PROC_CS", kCs}},
                 {"CO_PROCEDIMENTO", "DT_INICIO_VIGENCIA", "DT_FIM_VIGENCIA"}});
    t.push_back(procedureLink("TU_PROCEDIMENTO_DETALHE", "CO_DETALHE", kCode, "TU_PROCDET_CMPT_INI",
                              "TU_PROCDET_CMPT_FIM"));
    t.push_back(procedureLink("TU_PROCEDIMENTO_REGISTRO", "CO_REGISTRO", kCode, "TU_PROCREG_CMPT_INI",
                              "TU_PROCREG_CMPT_FIM"));
    t.push_back(procedureLink("TU_PROCEDIMENTO_SERVICO", "CO_SERVICO", kCode, "TU_PROCSER_CMPT_INI",
                              "TU_PROCSER_CMPT_FIM"));
    t.push_back(procedureLink("TU_PROCEDIMENTO_MODALIDADE", "CO_MODALIDADE", kCode, "TU_PROCMOD_CMPT_INI",
                              "TU_PROCMOD_CMPT_FIM"));
    t.push_back(procedureLink("TU_PROCEDIMENTO_CID", "CO_CID", "CHAR(4)", "TU_PROCCID_CMPT_INI",
                              "TU_PROCCID_CMPT_FIM"));
    t.push_back(procedureLink("TU_PROCEDIMENTO_OCUPACAO", "CO_OCUPACAO", kCode, "TU_PROCOCU_CMPT_INI",
                              "TU_PROCOCU_CMPT_FIM"));
    t.push_back(procedureLink("TU_PROCEDIMENTO_HABILITACAO", "CO_HABILITACAO", kCode, "TU_PROCHAB_CMPT_INI",
                              "TU_PROCHAB_CMPT_FIM", "TU_PROCHAB_CS"));
    t.push_back(procedureLink("TU_PROCEDIMENTO_INCREMENTO", "CO_HABILITACAO", kCode, "TU_PROCINC_CMPT_INI",
                              "TU_PROCINC_CMPT_FIM", "TU_PROCINC_CS"));
    t.push_back(procedureLink("TU_PROCEDIMENTO_COMPATIVEL", "CO_PROCEDIMENTO_COMPATIVEL", "CHAR(10)",
                              "TU_PROCCOMP_CMPT_INI", "TU_PROCCOMP_CMPT_FIM"));
    t.push_back(procedureLink("TU_PROCEDIMENTO_LEITO", "CO_LEITO", kCode, "TU_PROCLEI_CMPT_INI",
                              "TU_PROCLEI_CMPT_FIM"));
    t.push_back(procedureLink("TU_EXCECAO_COMPATIBILIDADE", "CO_PROCEDIMENTO_RESTRICAO", "CHAR(10)",
                              "TU_EXCCOM_CMPT_INI", "TU_EXCCOM_CMPT_FIM"));
    // TU_CID keys on code plus both validity months, like TU_PROCEDIMENTO.
    t.push_back({"TU_CID",
                 {{"CO_CID", "CHAR(4)"},
                  {"NO_CID", "VARCHAR(100)"},
                  {"TP_AGRAVO", "CHAR(1)"},
                  {"TU_CID_CMPT_INI", kCmpt},
                  {"TU_CID_CMPT_FIM", kCmpt}},
                 {"CO_CID", "TU_CID_CMPT_INI", "TU_CID_CMPT_FIM"}});

    // Fixed reference tables.
    t.push_back({"TB_GESTOR",
                 {{"GE_COD_OE", kGestor},
                  {"GE_NOME", "VARCHAR(60)"},
                  {"GE_CNPJ", kCnpj},
                  {"GE_END", "VARCHAR(70)"},
                  {"GE_GESTAO", "CHAR(1)"},
                  {"GE_MUN_COD", "CHAR(6)"},
                  {"GE_RESPONSAVEL", "VARCHAR(70)"},
                  {"GE_GESTOR_IDENT", "CHAR(1)"},
                  {"GE_GESTOR_DOC", kDoc},
                  {"GE_EMAIL", "VARCHAR(60)"}},
                 {"GE_COD_OE"}});
    // MUN_COD is CHAR(6), the width of AH_MUN_HOSP, which LTER14 and LTER17 group by as MUN.
    t.push_back({"TB_MUN",
                 {{"MUN_COD", "CHAR(6)"}, {"MUN_NOME", "VARCHAR(60)"}, {"MUN_UF", "CHAR(2)"}},
                 {"MUN_COD"}});
    // UF_COD is SMALLINT, so baseTextColumns leaves it out and lists only the other two columns.
    t.push_back(
        {"TB_UF", {{"UF_COD", "SMALLINT"}, {"UF_SIGLA", "CHAR(2)"}, {"UF_NOME", "VARCHAR(20)"}}, {"UF_COD"}});
    // No key: the same third-party link may be stored more than once.
    t.push_back({"TB_TC_VINC",
                 {{"TC_VINC_OE_GESTOR", kGestor},
                  {"TC_VINC_IDENT", "CHAR(1)"},
                  {"TC_VINC_DOC", kDoc},
                  {"TC_VINC_CNES", kCnes},
                  {"TC_VINC_VINCULO", "CHAR(1)"},
                  {"TC_VINC_CMPT_FIM", kCmpt}},
                 {}});
    // The key has no month, so only one validity period per manager, CNES and code can be stored.
    t.push_back({"TB_AL",
                 {{"AL_OE_GESTOR", kGestor},
                  {"AL_HA_CNES", kCnes},
                  {"AL_EL_COD", "INTEGER"},
                  {"AL_EL_QTD", "INTEGER"},
                  {"AL_CMPT_INI", kCmpt},
                  {"AL_CMPT_FIM", kCmpt}},
                 {"AL_OE_GESTOR", "AL_HA_CNES", "AL_EL_COD"}});
    // TB_IP follows the same pattern: code and both validity months form the key.
    t.push_back({"TB_IP",
                 {{"IP_COD", kCode}, {"IP_DSCR", kText}, {"IP_CMPT_INI", kCmpt}, {"IP_CMPT_FIM", kCmpt}},
                 {"IP_COD", "IP_CMPT_INI", "IP_CMPT_FIM"}});

    // Control tables. Versions are four-digit texts such as '0450', read as integers; the
    // time stamps are DATE, which in dialect 1 holds date and time.
    t.push_back({"TB_CONTROLE",
                 {{"CTR_VERSAO_ZAVD", "CHAR(4)"},
                  {"CTR_VERSAO_BDZAV", "CHAR(4)"},
                  {"CTR_VERSAO_MERAXI", "CHAR(4)"},
                  {"CTR_MODULO_ATIVO", "VARCHAR(60)"},
                  {"CTR_IN_ATU_BD", "CHAR(1)"},
                  {"CTR_CT_ATU_BD", "INTEGER"},
                  {"CTR_PERMITE_RELEASE", "CHAR(1)"},
                  {"CTR_TS_CNES", "DATE"},
                  {"CTR_TS_CRIT_CNES", "DATE"},
                  {"CTR_TS_VAL_CNES", "DATE"},
                  {"CTR_TS_TABELAS", "DATE"},
                  {"CTR_TS_TCBR", "DATE"},
                  {"CTR_TS_FORNEC", "DATE"},
                  {"CTR_TS_KORVELT", "DATE"},
                  {"CTR_TS_CRIT_TAB", "DATE"},
                  {"CTR_TS_VAL_TAB", "DATE"}},
                 {}});
    // Keyed on the month alone, so TB_PR holds at most one row per month.
    t.push_back({"TB_PR",
                 {{"PR_CMPT", kCmpt},
                  {"PR_NUM", "CHAR(4)"},
                  {"PR_DESCRICAO", "VARCHAR(90)"},
                  {"PR_CONCLUIDO", "CHAR(1)"},
                  {"PR_SITUACAO", "CHAR(1)"},
                  {"PR_HISTORICO_DATA", "VARCHAR(20)"},
                  {"PR_APAGA_DATA", "VARCHAR(20)"},
                  {"PR_VINC_PG_PF", "CHAR(1)"},
                  {"PR_VINC_PG_CNPJ", "CHAR(1)"},
                  {"PR_VINC_PG_CNES", "CHAR(1)"},
                  {"PR_ELETIVAS", "CHAR(1)"}},
                 {"PR_CMPT"}});
    // Import inserts into this table positionally: remessa first, version second.
    t.push_back({"TB_ESTAGIO_REMESSA",
                 {{"NO_ARQ_REMESSA", kRemessa}, {"NU_VERSAO_ZAVD", "CHAR(4)"}},
                 {"NO_ARQ_REMESSA"}});
    // No key, so MOD_COD may repeat.
    t.push_back({"TB_MOD", {{"MOD_COD", kCode}, {"MOD_DESCRICAO", kText}}, {}});
    // No key, so identical log rows are accepted.
    t.push_back({"TB_LOG",
                 {{"LG_DATA_SISTEMA", "DATE"},
                  {"LG_USUARIO", "VARCHAR(60)"},
                  {"LG_DATA_LOGIN", "CHAR(8)"},
                  {"LG_HORA_LOGIN", "CHAR(8)"},
                  {"LG_VERSAO_ZAVD", "CHAR(4)"},
                  {"LG_CMPT", kCmpt},
                  {"LG_DATA_EVENTO", "CHAR(8)"},
                  {"LG_HORA_EVENTO", "CHAR(8)"},
                  {"LG_TIPO", "CHAR(1)"},
                  {"LG_EVENTO", kText}},
                 {}});

    // Authorisers and the users allowed to act for them; the user names follow renaming and
    // removal of access-control users.
    t.push_back({"TB_AUTORIZADOR",
                 {{"AU_OE_GESTOR", kGestor},
                  {"AU_IDENT", "CHAR(1)"},
                  {"AU_DOC", kDoc},
                  {"AU_NOME", "VARCHAR(70)"},
                  {"AU_USUARIO", "VARCHAR(60)"}},
                 {}});
    t.push_back({"TB_AUTUSR", {{"AU_USRAUT", "VARCHAR(60)"}, {"AU_OE_GESTOR", kGestor}}, {}});

    // Tables no function of the system uses; the query tool keeps them out of reach.
    t.push_back(
        {"TB_LFCES",
         {{"LFCES_CMPT", kCmpt}, {"LFCES_OE_GESTOR", kGestor}, {"LFCES_CNES", kCnes}, {"LFCES_LINHA", kText}},
         {}});
    // TB_DPE, TB_DPL and TB_DPT share one shape and have no key.
    t.push_back(
        {"TB_DPE",
         {{"DPE_CMPT", kCmpt}, {"DPE_OE_GESTOR", kGestor}, {"DPE_COD", kCode}, {"DPE_DESCRICAO", kText}},
         {}});
    t.push_back(
        {"TB_DPL",
         {{"DPL_CMPT", kCmpt}, {"DPL_OE_GESTOR", kGestor}, {"DPL_COD", kCode}, {"DPL_DESCRICAO", kText}},
         {}});
    t.push_back(
        {"TB_DPT",
         {{"DPT_CMPT", kCmpt}, {"DPT_OE_GESTOR", kGestor}, {"DPT_COD", kCode}, {"DPT_DESCRICAO", kText}},
         {}});
    t.push_back({"TB_AUTHIST",
                 {{"AUTH_DATA", "DATE"},
                  {"AUTH_USUARIO", "VARCHAR(60)"},
                  {"AUTH_OE_GESTOR", kGestor},
                  {"AUTH_NUM_AIH", kAih},
                  {"AUTH_EVENTO", kText}},
                 {}});
    // BLOB is neither CHAR nor VARCHAR, so TXT_TEXTO has no entry in baseTextColumns.
    t.push_back({"TB_TXT", {{"TXT_COD", kCode}, {"TXT_TEXTO", "BLOB"}}, {}});
    // No key; LAIH34_VALOR uses the same NUMERIC(15,2) money type as the admission values.
    t.push_back({"TB_LAIH34",
                 {{"LAIH34_OE_GESTOR", kGestor},
                  {"LAIH34_CNES", kCnes},
                  {"LAIH34_CMPT", kCmpt},
                  {"LAIH34_NUM_AIH", kAih},
                  {"LAIH34_VALOR", kMoney}},
                 {}});
    // CS_COD has the kCs width, the same as AH_CS, TU_PROC_CS and the CS columns procedureLink
    // appends.
    t.push_back({"TB_CS", {{"CS_COD", kCs}, {"CS_DESCRICAO", kText}}, {}});
    t.push_back({"TB_MOD_INC", {{"MOD_INC_COD", kCode}, {"MOD_INC_DESCRICAO", kText}}, {}});
    t.push_back({"TMP_CARGA", {{"TMP_LINHA", kText}}, {}});

    // Access control: applications, users, memberships, functions and rights. PASS holds a
    // transformed password of up to 128 characters.
    t.push_back({"TB_CA_APP", {{"IDNT", "INTEGER"}, {"NAME", "VARCHAR(60)"}}, {"IDNT"}, "PKAPP"});
    // ixUserName below also makes NAME unique, so a user is unique by both IDNT and NAME.
    t.push_back(
        {"TB_CA_USR",
         {{"IDNT", "INTEGER"}, {"NAME", "VARCHAR(60)"}, {"FULLNAME", "VARCHAR(100)"}, {"CPF", "CHAR(11)"}},
         {"IDNT"},
         "PKUSR"});
    // One row per application and user pair; ixUser below gives lookups by USRK alone an index.
    t.push_back({"TB_CA_AUSR",
                 {{"APPK", "INTEGER"},
                  {"USRK", "INTEGER"},
                  {"PRNT", "INTEGER"},
                  {"TIPO", "CHAR(1)"},
                  {"PASS", "VARCHAR(128)"},
                  {"ENAB", "CHAR(1)"},
                  {"CRBY", "INTEGER"}},
                 {"APPK", "USRK"},
                 "PKAUSR"});
    t.push_back({"TB_CA_FNCT", {{"IDNT", "INTEGER"}, {"HINT", "VARCHAR(127)"}}, {"IDNT"}, "PKFNCT"});
    // The key joins function, application and user; ixFnct indexes HNTK on its own.
    t.push_back({"TB_CA_PRMT",
                 {{"HNTK", "INTEGER"},
                  {"APPK", "INTEGER"},
                  {"USRK", "INTEGER"},
                  {"VISI", "CHAR(1)"},
                  {"ENAB", "CHAR(1)"}},
                 {"HNTK", "APPK", "USRK"},
                 "PKPRMT"});
    return t;
}

std::vector<Index> baseIndexes() {
    // Created after the primary keys. ixAppName, ixUserName and ixHint are unique, so a second
    // application, user or function with the same name or hint is refused.
    return {
        {"ixAppName", "TB_CA_APP", {"NAME"}, true}, {"ixUserName", "TB_CA_USR", {"NAME"}, true},
        {"ixUser", "TB_CA_AUSR", {"USRK"}, false},  {"ixHint", "TB_CA_FNCT", {"HINT"}, true},
        {"ixFnct", "TB_CA_PRMT", {"HNTK"}, false},
    };
}

// Identifier generators of the access control and the procedures of the same names that
// draw the next value (selectable, or executable for a single value).
constexpr const char* kGenerators[] = {"GETAPPIDNT", "GETUSRIDNT", "GETFNCTIDNT"};

// Compares text through string_view rather than pointers, so a name in the key list and the same
// name in the column list match even when they are distinct pointers.
bool contains(const std::vector<const char*>& names, const char* name) {
    for (const char* n : names)
        if (std::string_view(n) == name) return true;
    return false;
}

std::string joined(const std::vector<const char*>& names) {
    // An empty list gives an empty string. buildSchema never asks for the key of an empty list, so
    // PRIMARY KEY () is never produced.
    std::string s;
    for (const char* n : names) {
        if (!s.empty()) s += ", ";
        s += n;
    }
    return s;
}

// For TB_UF the result is CREATE TABLE TB_UF (, then UF_COD SMALLINT NOT NULL, UF_SIGLA CHAR(2)
// and UF_NOME VARCHAR(20), each on its own indented line, then the closing parenthesis.
std::string createTable(const Table& t) {
    std::string s = "CREATE TABLE ";
    s += t.name;
    s += " (\n";
    for (std::size_t i = 0; i < t.columns.size(); ++i) {
        const Column& c = t.columns[i];
        s += "  ";
        s += c.name;
        s += ' ';
        s += c.type;
        // A key column gets NOT NULL even when notNull is false, so the key added later by
        // addPrimaryKey covers only NOT NULL columns; no Column above sets notNull.
        if (c.notNull || contains(t.primaryKey, c.name)) s += " NOT NULL";
        // Every column but the last ends with a comma; the final one ends with only a line break.
        s += i + 1 < t.columns.size() ? ",\n" : "\n";
    }
    s += ")";
    return s;
}

std::string addPrimaryKey(const Table& t) {
    std::string s = "ALTER TABLE ";
    s += t.name;
    s += " ADD ";
    // Only the access-control tables set keyName; all others take the unnamed form ALTER TABLE
    // name ADD PRIMARY KEY (...).
    if (t.keyName) {
        s += "CONSTRAINT ";
        s += t.keyName;
        s += ' ';
    }
    // For example, TB_PA gives ALTER TABLE TB_PA ADD PRIMARY KEY (PA_OE_GESTOR, PA_SEQ_PRINC,
    // PA_INDX).
    s += "PRIMARY KEY (" + joined(t.primaryKey) + ")";
    return s;
}

std::vector<std::string> buildSchema() {
    // The tables are built once here and walked twice, so every key statement comes after every
    // table exists.
    const std::vector<Table> tables = baseTables();
    std::vector<std::string> out;
    for (const Table& t : tables)
        out.push_back(createTable(t));
    for (const Table& t : tables)
        if (!t.primaryKey.empty()) out.push_back(addPrimaryKey(t));
    // Indexes follow the keys, so they are made on tables that already carry their keys.
    for (const Index& ix : baseIndexes()) {
        out.push_back(std::string(ix.unique ? "CREATE UNIQUE INDEX " : "CREATE INDEX ") + ix.name + " ON " +
                      ix.table + " (" + joined(ix.columns) + ")");
    }
    // A support index is emitted once for each base table whose name equals its table, compared as
    // exact case-sensitive text; one naming a table outside this list produces nothing here.
    for (const SupportIndex& ix : supportIndexes())
        for (const Table& t : tables)
            if (std::string_view(t.name) == ix.table) out.push_back(createIndexStatement(ix));
    // All generators are created before any procedure, since each procedure body calls GEN_ID on
    // its generator.
    for (const char* g : kGenerators)
        out.push_back(std::string("CREATE GENERATOR ") + g);
    for (const char* g : kGenerators) {
        // For GETAPPIDNT the body is IDNT = GEN_ID(GETAPPIDNT, 1) followed by SUSPEND, so each
        // call raises the generator by one and returns the new value as IDNT.
        out.push_back(std::string("CREATE PROCEDURE ") + g +
                      "\nRETURNS (IDNT INTEGER)\nAS\nBEGIN\n  IDNT = GEN_ID(" + g + ", 1);\n  SUSPEND;\nEND");
    }
    return out;
}

} // namespace

// The static is initialised on the first call, only once even with concurrent callers, and the
// returned reference stays valid for the rest of the program.
const std::vector<std::string>& baseSchemaStatements() {
    static const std::vector<std::string> statements = buildSchema();
    return statements;
}

const std::vector<TextColumn>& baseTextColumns() {
    // The lambda runs once; it walks baseTables again instead of reading the built statements.
    static const std::vector<TextColumn> columns = [] {
        std::vector<TextColumn> out;
        for (const Table& t : baseTables())
            for (const Column& c : t.columns) {
                const std::string_view type = c.type;
                // rfind from position 0 is a prefix test. Types starting with neither VARCHAR( nor
                // CHAR(, such as INTEGER, NUMERIC(15,2), DATE, SMALLINT and BLOB, are skipped.
                const bool varying = type.rfind("VARCHAR(", 0) == 0;
                if (!varying && type.rfind("CHAR(", 0) != 0) continue;
                const auto open = type.find('(');
                // stoi reads the digits after the parenthesis and stops at the closing one:
                // CHAR(6) gives 6 and VARCHAR(255) gives 255, with varying true only for the
                // second.
                out.push_back({t.name, c.name, varying, std::stoi(std::string(type.substr(open + 1)))});
            }
        return out;
    }();
    return columns;
}

// The seeds assume the schema exists. The TB_CA_APP insert draws IDNT from the GETAPPIDNT
// generator, and the unique ixAppName index refuses a second run of it with the same NAME.
const std::vector<std::string>& baseSeedStatements() {
    static const std::vector<std::string> statements = {
        // Version 1.00 of program and database, lock free, a production database.
        "INSERT INTO TB_CONTROLE (CTR_VERSAO_ZAVD, CTR_VERSAO_BDZAV, CTR_IN_ATU_BD, "
        "CTR_CT_ATU_BD, CTR_PERMITE_RELEASE) VALUES ('0100', '0100', 'N', 0, '1')",
        "INSERT INTO TB_CA_APP (IDNT, NAME) VALUES (GEN_ID(GETAPPIDNT, 1), 'ZAVDTS')",
    };
    return statements;
}

} // namespace zav::schema
