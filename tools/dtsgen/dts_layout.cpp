/*
 * Gives the table layout of a DTS database for a producer version and a month. It keeps one fixed
 * list of every table and column of the newest layout. dtsLayout copies each table out of that
 * list and removes the tables and columns that the given version or month lacks. Tables and
 * columns keep the order of the list, and a true third field marks a column NOT NULL. Month limits
 * are plain string comparisons, which order correctly only for six-digit AAAAMM text.
 */
#include "dts_layout.hpp"

#include <algorithm>

namespace zav::dtsgen {

namespace {

// The current layout (producer 5.92, month 201202), column by column.
const std::vector<DtsTable>& currentLayout() {
    // The list is built once, as a function-local static, on the first call and is never changed
    // afterwards. Each column entry is its name, its SQL type text and, where given, true for NOT
    // NULL.
    static const std::vector<DtsTable> tables = {
        {"TB_CONTROLE",
         {
          {"CTR_VERSAO_ZAVD", "CHAR(4)"}, {"CTR_VERSAO_BDZAV", "CHAR(4)"}, {"CTR_VERSAO_MERAXI", "CHAR(4)"},
          {"CTR_MODULO_ATIVO", "VARCHAR(60)"}, {"CTR_IN_ATU_BD", "CHAR(1)"}, {"CTR_CT_ATU_BD", "INTEGER"},
          {"CTR_PERMITE_RELEASE", "CHAR(1)"}, {"CTR_TS_CNES", "DATE"}, {"CTR_TS_CRIT_CNES", "DATE"},
          {"CTR_TS_VAL_CNES", "DATE"}, {"CTR_TS_TABELAS", "DATE"}, {"CTR_TS_TCBR", "DATE"},
          {"CTR_TS_FORNEC", "DATE"}, {"CTR_TS_KORVELT", "DATE"}, {"CTR_TS_CRIT_TAB", "DATE"},
          {"CTR_TS_VAL_TAB", "DATE"}}},
        {"TB_GESTOR",
         {
          {"GE_COD_OE", "CHAR(10)", true}, {"GE_NOME", "VARCHAR(60)"}, {"GE_CNPJ", "CHAR(14)"},
          {"GE_END", "VARCHAR(70)"}, {"GE_GESTAO", "CHAR(1)"}, {"GE_MUN_COD", "CHAR(6)"},
          {"GE_RESPONSAVEL", "VARCHAR(70)"}, {"GE_GESTOR_IDENT", "CHAR(1)"}, {"GE_GESTOR_DOC", "CHAR(15)"},
          {"GE_EMAIL", "VARCHAR(60)"}}},
        {"TB_HA",
         {
          {"HA_OE_GESTOR", "CHAR(10)", true}, {"HA_CNES", "CHAR(7)", true}, {"HA_CMPT_INI", "CHAR(6)", true},
          {"HA_CMPT_FIM", "CHAR(6)"}, {"HA_RAZAO", "VARCHAR(60)"}, {"HA_CNPJ", "CHAR(14)"},
          {"HA_CNPJ_MANTENEDORA", "CHAR(14)"}, {"HA_NAT_ORG", "CHAR(2)"}, {"HA_MN_COD", "CHAR(6)"},
          {"HA_UF_COD", "CHAR(2)"}, {"HA_STATUS_PR", "CHAR(1)"}, {"HA_CAPTACAO", "CHAR(1)"}}},
        {"TB_TETO",
         {
          {"TE_OE_GESTOR", "CHAR(10)", true}, {"TE_CNES", "CHAR(7)", true}, {"TE_EL_COD", "INTEGER", true},
          {"TE_COMPLEXIDADE", "CHAR(2)", true}, {"TE_CMPT_INI", "CHAR(6)", true}, {"TE_CMPT_FIM", "CHAR(6)"},
          {"TE_VALOR", "NUMERIC(15,2)"}, {"TE_OE_REGIONAL", "CHAR(10)"}}},
        {"TB_CESAREA",
         {
          {"CE_OE_GESTOR", "CHAR(10)", true}, {"CE_CNES", "CHAR(7)", true}, {"CE_CMPT_INI", "CHAR(6)", true},
          {"CE_CMPT_FIM", "CHAR(6)"}, {"CE_PERCENT", "INTEGER"}, {"CE_OE_REGIONAL", "CHAR(10)"}}},
        {"TB_TC",
         {
          {"TC_OE_GESTOR", "CHAR(10)", true}, {"TC_IDENT", "CHAR(1)", true}, {"TC_DOC", "CHAR(15)", true},
          {"TC_CMPT_INI", "CHAR(6)", true}, {"TC_CMPT_FIM", "CHAR(6)", true},
          {"TC_DESCRICAO", "VARCHAR(60)"}, {"TC_IND_ORIGEM", "CHAR(1)"}, {"TC_TIPO", "CHAR(1)"}}},
        {"TB_PRESTADOR",
         {
          {"PREST_OE_GESTOR", "CHAR(10)", true}, {"PREST_IDENT", "CHAR(1)", true},
          {"PREST_DOC", "CHAR(15)", true}, {"PREST_CMPT_INI", "CHAR(6)", true},
          {"PREST_CMPT_FIM", "CHAR(6)", true}, {"PREST_DESCRICAO", "VARCHAR(60)"}, {"PREST_TIPO", "CHAR(1)"}}},
        {"TB_C_D",
         {
          {"C_D_COD_TAB", "CHAR(4)", true}, {"C_D_COD_ITEM", "VARCHAR(10)", true},
          {"C_D_CMPT_INI", "CHAR(6)", true}, {"C_D_CMPT_FIM", "CHAR(6)", true},
          {"C_D_DESCRICAO", "VARCHAR(255)"}}},
        {"TU_PROCEDIMENTO",
         {
          {"CO_PROCEDIMENTO", "CHAR(10)", true}, {"NO_PROCEDIMENTO", "VARCHAR(250)"},
          {"TP_COMPLEXIDADE", "CHAR(2)"}, {"CO_FINANCIAMENTO", "CHAR(2)"}, {"CO_RUBRICA", "CHAR(6)"},
          {"VL_PERCENTUAL_SH", "NUMERIC(15,2)"}, {"VL_PERCENTUAL_SP", "NUMERIC(15,2)"},
          {"DT_INICIO_VIGENCIA", "CHAR(6)", true}, {"DT_FIM_VIGENCIA", "CHAR(6)", true},
          {"TU_PROC_CS", "CHAR(15)"}}},
        {"TU_PROCEDIMENTO_DETALHE",
         {
          {"CO_PROCEDIMENTO", "CHAR(10)", true}, {"CO_DETALHE", "VARCHAR(10)", true},
          {"TU_PROCDET_CMPT_INI", "CHAR(6)", true}, {"TU_PROCDET_CMPT_FIM", "CHAR(6)", true}}},
        {"TU_PROCEDIMENTO_REGISTRO",
         {
          {"CO_PROCEDIMENTO", "CHAR(10)", true}, {"CO_REGISTRO", "VARCHAR(10)", true},
          {"TU_PROCREG_CMPT_INI", "CHAR(6)", true}, {"TU_PROCREG_CMPT_FIM", "CHAR(6)", true}}},
        {"TU_PROCEDIMENTO_SERVICO",
         {
          {"CO_PROCEDIMENTO", "CHAR(10)", true}, {"CO_SERVICO", "VARCHAR(10)", true},
          {"TU_PROCSER_CMPT_INI", "CHAR(6)", true}, {"TU_PROCSER_CMPT_FIM", "CHAR(6)", true}}},
        {"TU_PROCEDIMENTO_MODALIDADE",
         {
          {"CO_PROCEDIMENTO", "CHAR(10)", true}, {"CO_MODALIDADE", "VARCHAR(10)", true},
          {"TU_PROCMOD_CMPT_INI", "CHAR(6)", true}, {"TU_PROCMOD_CMPT_FIM", "CHAR(6)", true}}},
        {"TU_PROCEDIMENTO_CID",
         {
          {"CO_PROCEDIMENTO", "CHAR(10)", true}, {"CO_CID", "CHAR(4)", true},
          {"TU_PROCCID_CMPT_INI", "CHAR(6)", true}, {"TU_PROCCID_CMPT_FIM", "CHAR(6)", true}}},
        {"TU_PROCEDIMENTO_OCUPACAO",
         {
          {"CO_PROCEDIMENTO", "CHAR(10)", true}, {"CO_OCUPACAO", "VARCHAR(10)", true},
          {"TU_PROCOCU_CMPT_INI", "CHAR(6)", true}, {"TU_PROCOCU_CMPT_FIM", "CHAR(6)", true}}},
        {"TU_PROCEDIMENTO_HABILITACAO",
         {
          {"CO_PROCEDIMENTO", "CHAR(10)", true}, {"CO_HABILITACAO", "VARCHAR(10)", true},
          {"TU_PROCHAB_CMPT_INI", "CHAR(6)", true}, {"TU_PROCHAB_CMPT_FIM", "CHAR(6)", true},
          {"TU_PROCHAB_CS", "CHAR(15)"}}},
        {"TU_PROCEDIMENTO_INCREMENTO",
         {
          {"CO_PROCEDIMENTO", "CHAR(10)", true}, {"CO_HABILITACAO", "VARCHAR(10)", true},
          {"TU_PROCINC_CMPT_INI", "CHAR(6)", true}, {"TU_PROCINC_CMPT_FIM", "CHAR(6)", true},
          {"TU_PROCINC_CS", "CHAR(15)"}}},
        {"TU_PROCEDIMENTO_COMPATIVEL",
         {
          {"CO_PROCEDIMENTO", "CHAR(10)", true}, {"CO_PROCEDIMENTO_COMPATIVEL", "CHAR(10)", true},
          {"TU_PROCCOMP_CMPT_INI", "CHAR(6)", true}, {"TU_PROCCOMP_CMPT_FIM", "CHAR(6)", true}}},
        {"TU_PROCEDIMENTO_LEITO",
         {
          {"CO_PROCEDIMENTO", "CHAR(10)", true}, {"CO_LEITO", "VARCHAR(10)", true},
          {"TU_PROCLEI_CMPT_INI", "CHAR(6)", true}, {"TU_PROCLEI_CMPT_FIM", "CHAR(6)", true}}},
        {"TU_EXCECAO_COMPATIBILIDADE",
         {
          {"CO_PROCEDIMENTO", "CHAR(10)", true}, {"CO_PROCEDIMENTO_RESTRICAO", "CHAR(10)", true},
          {"TU_EXCCOM_CMPT_INI", "CHAR(6)", true}, {"TU_EXCCOM_CMPT_FIM", "CHAR(6)", true}}},
        {"TU_CID",
         {
          {"CO_CID", "CHAR(4)", true}, {"NO_CID", "VARCHAR(100)"}, {"TP_AGRAVO", "CHAR(1)"},
          {"TU_CID_CMPT_INI", "CHAR(6)", true}, {"TU_CID_CMPT_FIM", "CHAR(6)", true}}},
        {"TB_AIH",
         {
          {"AH_OE_GESTOR", "CHAR(10)", true}, {"AH_SEQ", "INTEGER", true}, {"AH_CMPT", "CHAR(6)"},
          {"AH_NUM_AIH", "CHAR(13)"}, {"AH_IDENT", "CHAR(2)"}, {"AH_OE_AIH", "CHAR(10)"},
          {"AH_OE_REGIONAL", "CHAR(10)"}, {"AH_CNES", "CHAR(7)"}, {"AH_MUN_HOSP", "CHAR(6)"},
          {"AH_LOTE", "CHAR(8)"}, {"AH_LOTE_APRES", "CHAR(6)"}, {"AH_SEQ_AIH5", "CHAR(3)"},
          {"AH_NUM_AIH_ANT", "CHAR(13)"}, {"AH_NUM_AIH_PROX", "CHAR(13)"}, {"AH_VERSAO_MERAXI01", "CHAR(4)"},
          {"AH_CONTRATO", "CHAR(4)"}, {"AH_DT_EMISSAO", "CHAR(8)"}, {"AH_DT_INTERNACAO", "CHAR(8)"},
          {"AH_DT_SAIDA", "CHAR(8)"}, {"AH_CAR_INTERNACAO", "CHAR(2)"},
          {"AH_MODALIDADE_INTERNACAO", "CHAR(2)"}, {"AH_ESPECIALIDADE", "CHAR(2)"},
          {"AH_ENFERMARIA", "CHAR(4)"}, {"AH_LEITO", "CHAR(4)"}, {"AH_MOT_SAIDA", "CHAR(2)"},
          {"AH_DIARIAS", "INTEGER"}, {"AH_DIARIAS_UTI", "INTEGER"}, {"AH_DIARIAS_UI", "INTEGER"},
          {"AH_PRONTUARIO", "VARCHAR(15)"}, {"AH_PROC_SOLICITADO", "CHAR(10)"},
          {"AH_PROC_REALIZADO", "CHAR(10)"}, {"AH_DIAG_PRI", "CHAR(4)"}, {"AH_DIAG_SEC", "CHAR(4)"},
          {"AH_DIAG_COMP", "CHAR(4)"}, {"AH_DIAG_OBITO", "CHAR(4)"}, {"AH_COMPLEXIDADE", "CHAR(2)"},
          {"AH_FINANCIAMENTO", "CHAR(2)"}, {"AH_TIPO_FAEC", "CHAR(6)"}, {"AH_COD_SOL_LIB", "CHAR(3)"},
          {"AH_IVD_SH", "NUMERIC(4,2)"}, {"AH_IVD_SP", "NUMERIC(4,2)"}, {"AH_MED_SOL_IDENT", "CHAR(1)"},
          {"AH_MED_SOL_DOC", "CHAR(15)"}, {"AH_MED_RESP_IDENT", "CHAR(1)"}, {"AH_MED_RESP_DOC", "CHAR(15)"},
          {"AH_DIR_CLINICO_IDENT", "CHAR(1)"}, {"AH_DIR_CLINICO_DOC", "CHAR(15)"},
          {"AH_AUTORIZADOR_IDENT", "CHAR(1)"}, {"AH_AUTORIZADOR_DOC", "CHAR(15)"},
          {"AH_GESTOR_IDENT", "CHAR(1)"}, {"AH_GESTOR_DOC", "CHAR(15)"}, {"AH_PACIENTE_NOME", "VARCHAR(70)"},
          {"AH_PACIENTE_DT_NASCIMENTO", "CHAR(8)"}, {"AH_PACIENTE_IDADE", "INTEGER"},
          {"AH_PACIENTE_SEXO", "CHAR(1)"}, {"AH_PACIENTE_RACA_COR", "CHAR(2)"},
          {"AH_PACIENTE_NACIONALIDADE", "CHAR(3)"}, {"AH_PACIENTE_NOME_MAE", "VARCHAR(70)"},
          {"AH_PACIENTE_NOME_RESP", "VARCHAR(70)"}, {"AH_PACIENTE_IDENT_DOC", "CHAR(1)"},
          {"AH_PACIENTE_NUMERO_DOC", "VARCHAR(32)"}, {"AH_PACIENTE_NUMERO_CNS", "CHAR(15)"},
          {"AH_PACIENTE_MUN_ORIGEM", "CHAR(6)"}, {"AH_PACIENTE_TIPO_LOGR", "CHAR(3)"},
          {"AH_PACIENTE_LOGR", "VARCHAR(50)"}, {"AH_PACIENTE_LOGR_NUMERO", "VARCHAR(7)"},
          {"AH_PACIENTE_LOGR_COMPL", "VARCHAR(15)"}, {"AH_PACIENTE_LOGR_BAIRRO", "VARCHAR(30)"},
          {"AH_PACIENTE_LOGR_MUNICIPIO", "CHAR(6)"}, {"AH_PACIENTE_LOGR_UF", "CHAR(2)"},
          {"AH_PACIENTE_LOGR_CEP", "CHAR(8)"}, {"AH_ACDTRAB_CNPJ_EMP", "CHAR(14)"},
          {"AH_ACDTRAB_CNAER", "CHAR(3)"}, {"AH_ACDTRAB_CBOR", "CHAR(6)"},
          {"AH_ACDTRAB_VINC_PREV", "CHAR(1)"}, {"AH_PARTO_NUM_PRENATAL", "CHAR(11)"},
          {"AH_PARTO_QTD_NASC_VIVOS", "CHAR(1)"}, {"AH_PARTO_QTD_NASC_MORTOS", "CHAR(1)"},
          {"AH_PARTO_QTD_ALTA", "CHAR(1)"}, {"AH_PARTO_QTD_TRAN", "CHAR(1)"},
          {"AH_PARTO_QTD_OBITO", "CHAR(1)"}, {"AH_LAQVAS_QTD_FILHOS", "CHAR(2)"},
          {"AH_LAQVAS_GRAU_INSTRUC", "CHAR(1)"}, {"AH_LAQVAS_CID_INDICACAO", "CHAR(4)"},
          {"AH_LAQVAS_MET_CONTRACEP1", "CHAR(2)"}, {"AH_LAQVAS_MET_CONTRACEP2", "CHAR(2)"},
          {"AH_LAQVAS_GESTACAO_RISCO", "CHAR(1)"}, {"AH_UTINEO_PESO", "CHAR(4)"},
          {"AH_UTINEO_MESES_GESTACAO", "CHAR(1)"}, {"AH_UTINEO_MOT_SAIDA", "CHAR(1)"},
          {"AH_SITUACAO", "CHAR(1)"}, {"AH_MOT_BLOQ", "CHAR(2)"}, {"AH_ST_BLOQUEIO", "CHAR(1)"},
          {"AH_ST_DUPLICIDADE", "CHAR(1)"}, {"AH_ST_AGRAVO", "CHAR(1)"}, {"AH_ST_MUDA_PROC", "CHAR(1)"},
          {"AH_ST_INTO", "CHAR(1)"}, {"AH_ST_CATETERISMO_ANEST", "CHAR(1)"}, {"AH_IN_GER_INF", "CHAR(1)"},
          {"AH_CS", "CHAR(15)"}, {"AH_STATUS_PR", "CHAR(1)"}, {"AH_CRC", "VARCHAR(10)"},
          {"AH_PACIENTE_ETNIA", "CHAR(4)"}}},
        {"TB_PA",
         {
          {"PA_OE_GESTOR", "CHAR(10)", true}, {"PA_SEQ_PRINC", "INTEGER", true},
          {"PA_INDX", "INTEGER", true}, {"PA_CMPT", "CHAR(6)"}, {"PA_NUM_AIH", "CHAR(13)"},
          {"PA_CNES", "CHAR(7)"}, {"PA_OE_REGIONAL", "CHAR(10)"}, {"PA_PROCEDIMENTO", "CHAR(10)"},
          {"PA_PROCEDIMENTO_QTD", "INTEGER"}, {"PA_PONTO_QTD", "INTEGER"}, {"PA_VALOR", "NUMERIC(15,2)"},
          {"PA_GRUPO", "CHAR(2)"}, {"PA_SUBGRUPO", "CHAR(2)"}, {"PA_FO", "CHAR(2)"},
          {"PA_COMPLEXIDADE", "CHAR(2)"}, {"PA_FINANCIAMENTO", "CHAR(2)"}, {"PA_TIPO_FAEC", "CHAR(6)"},
          {"PA_CONTRATO", "CHAR(4)"}, {"PA_CMPT_UTI", "CHAR(6)"}, {"PA_IND_TIPO_VALOR", "CHAR(1)"},
          {"PA_IND_PRESTADOR", "CHAR(1)"}, {"PA_IND_RATEIO", "CHAR(1)"}, {"PA_IND_ORIGEM", "CHAR(1)"},
          {"PA_PF_IDENT", "CHAR(1)"}, {"PA_PF_DOC", "CHAR(15)"}, {"PA_PF_CBO", "CHAR(6)"},
          {"PA_PF_EQUIPE", "CHAR(1)"}, {"PA_PJ_IDENT", "CHAR(1)"}, {"PA_PJ_DOC", "CHAR(14)"},
          {"PA_EXEC_IDENT", "CHAR(1)"}, {"PA_EXEC_DOC", "CHAR(15)"}, {"PA_CREDITO_IDENT", "CHAR(1)"},
          {"PA_CREDITO_DOC", "CHAR(15)"}}},
        {"TB_ERR",
         {
          {"ER_OE_GESTOR", "CHAR(10)"}, {"ER_SEQ_PRINC", "INTEGER"}, {"ER_CMPT", "CHAR(6)"},
          {"ER_NUM_AIH", "CHAR(13)"}, {"ER_CNES", "CHAR(7)"}, {"ER_PA_INDX", "INTEGER"},
          {"ER_COD", "CHAR(6)"}, {"ER_COMPL", "VARCHAR(30)"}}},
        {"TB_ADV",
         {
          {"AD_OE_GESTOR", "CHAR(10)"}, {"AD_SEQ_PRINC", "INTEGER"}, {"AD_CMPT", "CHAR(6)"},
          {"AD_NUM_AIH", "CHAR(13)"}, {"AD_CNES", "CHAR(7)"}, {"AD_PA_INDX", "INTEGER"},
          {"AD_COD", "CHAR(6)"}, {"AD_COMPL", "VARCHAR(30)"}}},
        {"TB_LA",
         {
          {"LA_CMPT", "CHAR(6)", true}, {"LA_OE_GESTOR", "CHAR(10)", true}, {"LA_CNES", "CHAR(7)", true},
          {"LA_IDENT", "CHAR(1)", true}, {"LA_DOC", "CHAR(15)", true},
          {"LA_IND_TIPO_VALOR", "CHAR(1)", true}, {"LA_IND_PRESTADOR", "CHAR(1)", true},
          {"LA_IND_RATEIO", "CHAR(1)", true}, {"LA_GRUPO", "CHAR(2)", true},
          {"LA_SUBGRUPO", "CHAR(2)", true}, {"LA_FO", "CHAR(2)", true}, {"LA_COMPLEXIDADE", "CHAR(2)", true},
          {"LA_FINANCIAMENTO", "CHAR(2)", true}, {"LA_TIPO_FAEC", "CHAR(6)", true},
          {"LA_CONTRATO", "CHAR(4)", true}, {"LA_VALOR", "NUMERIC(15,2)"}}},
        {"TB_OPM",
         {
          {"OPM_OE_GESTOR", "CHAR(10)"}, {"OPM_SEQ_PRINC", "INTEGER"}, {"OPM_INDX", "INTEGER"},
          {"OPM_CMPT", "CHAR(6)"}, {"OPM_NUM_AIH", "CHAR(13)"}, {"OPM_CNES", "CHAR(7)"},
          {"OPM_OE_REGIONAL", "CHAR(10)"}, {"OPM_LINHA", "CHAR(3)"}, {"OPM_CODIGO", "CHAR(10)"},
          {"OPM_CNPJ_FABR", "CHAR(14)"}, {"OPM_CNPJ_FORN", "CHAR(14)"}, {"OPM_NOTA_FISCAL", "VARCHAR(20)"},
          {"OPM_LOTE", "VARCHAR(20)"}, {"OPM_SERIE", "VARCHAR(20)"}, {"OPM_ANVISA_REGISTRO", "VARCHAR(20)"}}},
        {"TB_RC",
         {
          {"RC_OE_GESTOR", "CHAR(10)"}, {"RC_SEQ_PRINC", "INTEGER"}, {"RC_INDX", "INTEGER"},
          {"RC_CMPT", "CHAR(6)"}, {"RC_NUM_AIH", "CHAR(13)"}, {"RC_CNES", "CHAR(7)"},
          {"RC_OE_REGIONAL", "CHAR(10)"}, {"RC_NOME", "VARCHAR(70)"}, {"RC_RAZSOC_CART", "VARCHAR(20)"},
          {"RC_LIVRO", "CHAR(8)"}, {"RC_FOLHA", "CHAR(4)"}, {"RC_TERMO", "CHAR(8)"}, {"RC_LINHA", "INTEGER"},
          {"RC_DT_EMISSAO_RN", "CHAR(8)"}, {"RC_NUM_DEC_NASC", "CHAR(11)"}, {"RC_MATRICULA", "VARCHAR(32)"}}},
        {"TB_VPRV",
         {
          {"VPRV_OE_GESTOR", "CHAR(10)"}, {"VPRV_SEQ_PRINC", "INTEGER"}, {"VPRV_CMPT", "CHAR(6)"},
          {"VPRV_NUM_AIH", "CHAR(13)"}, {"VPRV_CNES", "CHAR(7)"}, {"VPRV_GRUPO", "CHAR(2)"},
          {"VPRV_SUBGRUPO", "CHAR(2)"}, {"VPRV_FO", "CHAR(2)"}, {"VPRV_IND_TIPO_VALOR", "CHAR(1)"},
          {"VPRV_IND_PRESTADOR", "CHAR(1)"}, {"VPRV_IND_RATEIO", "CHAR(1)"}, {"VPRV_VALOR", "NUMERIC(15,2)"},
          {"VPRV_COMPLEXIDADE", "CHAR(2)"}, {"VPRV_FINANCIAMENTO", "CHAR(2)"}, {"VPRV_TIPO_FAEC", "CHAR(6)"}}},
        {"TB_AIH_UL",
         {
          {"AUL_OE_GESTOR", "CHAR(10)", true}, {"AUL_NUM_AIH", "CHAR(13)", true},
          {"AUL_CNES", "CHAR(7)", true}, {"AUL_CMPT", "CHAR(6)", true}, {"AUL_SEQ_PRINC", "INTEGER", true},
          {"AUL_EL_CMPT", "CHAR(6)", true}, {"AUL_EL_COD", "INTEGER", true}, {"AUL_QTD", "INTEGER"},
          {"AUL_OE_REGIONAL", "CHAR(10)"}}},
        {"TB_AIH_MSG",
         {
          {"AMS_OE_GESTOR", "CHAR(10)", true}, {"AMS_TIPO_MSG", "CHAR(1)", true},
          {"AMS_NUM_AIH", "CHAR(13)", true}, {"AMS_CNES", "CHAR(7)", true}, {"AMS_CMPT", "CHAR(6)", true},
          {"AMS_SEQ_PRINC", "INTEGER", true}, {"AMS_PA_INDX", "INTEGER", true}, {"AMS_COD", "CHAR(6)", true},
          {"AMS_COMPL", "VARCHAR(30)"}, {"AMS_OE_REGIONAL", "CHAR(10)"}}},
        {"TB_AIH_STATUS",
         {
          {"AIH_ST_OE_GESTOR", "CHAR(10)", true}, {"AIH_ST_NUM_AIH", "CHAR(13)", true},
          {"AIH_ST_CMPT_PROCESSAMENTO", "CHAR(6)"}, {"AIH_ST_PARCELA", "CHAR(6)", true}}},
        {"TB_AIH_STATUS_FINAL",
         {
          {"AIH_STF_OE_GESTOR", "CHAR(10)", true}, {"AIH_STF_NUM_AIH", "CHAR(13)", true},
          {"AIH_STF_PARCELA", "CHAR(6)", true}}},
    };
    // Every call returns a reference to this same vector, so callers must copy before they change
    // anything.
    return tables;
}

// rfind with position 0 only tests whether the name begins with "TU_". For example, "TU_CID" gives
// true and "TB_TU_X" gives false.
bool isUnifiedTable(const std::string& name) { return name.rfind("TU_", 0) == 0; }

} // namespace

// A linear search by exact, case-sensitive name; a table with no columns gives false.
bool DtsTable::has(const std::string& column) const {
    return std::any_of(columns.begin(), columns.end(), [&](const DtsColumn& c) { return c.name == column; });
}

// Empty, short or otherwise non-AAAAMM months still compare as strings. An empty month, for
// example, is below every limit and so gets the oldest layout. The version is compared as a plain
// integer.
std::vector<DtsTable> dtsLayout(int version, const std::string& month) {
    std::vector<DtsTable> out;
    // The loop takes each table by value, so dropping columns changes only this copy and never the
    // shared list.
    for (DtsTable t : currentLayout()) {
        // A strict limit: "201105" keeps the provider table and "201104" drops it.
        if (t.name == "TB_PRESTADOR" && month < "201105") continue;
        // An inclusive limit: "200904" drops the ward counts and "200905" keeps them.
        if (t.name == "TB_AIH_UL" && month <= "200904") continue;
        if (t.name == "TB_AIH_MSG" && month < "200910") continue;
        // Every TU_ table goes for months up to and including "200902"; "200903" keeps them all.
        if (isUnifiedTable(t.name) && month <= "200902") continue;
        // Erase-remove by exact name. Every column of that name goes, and a name the table lacks
        // leaves it unchanged.
        auto drop = [&](const char* column) {
            t.columns.erase(std::remove_if(t.columns.begin(), t.columns.end(),
                                           [&](const DtsColumn& c) { return c.name == column; }),
                            t.columns.end());
        };
        // Version 169 loses TC_TIPO and 170 keeps it.
        if (t.name == "TB_TC" && version < 170) drop("TC_TIPO");
        // All three classification columns go together, up to and including "201005".
        if (t.name == "TB_VPRV" && month <= "201005") {
            drop("VPRV_COMPLEXIDADE");
            drop("VPRV_FINANCIAMENTO");
            drop("VPRV_TIPO_FAEC");
        }
        // Ethnicity is dropped for months before "201010" only; "201010" itself keeps it.
        if (t.name == "TB_AIH" && month < "201010") drop("AH_PACIENTE_ETNIA");
        // Captation is dropped for months before "201011" only.
        if (t.name == "TB_HA" && month < "201011") drop("HA_CAPTACAO");
        // t is a local copy, so it can be moved into the result.
        out.push_back(std::move(t));
    }
    return out;
}

} // namespace zav::dtsgen
