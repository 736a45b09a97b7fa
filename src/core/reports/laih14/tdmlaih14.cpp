#include "reports/laih14/tdmlaih14.hpp"

#include "db/sql_literal.hpp"
#include "reports/framework/advanced_filter.hpp"
#include "reports/framework/report_run.hpp"

namespace zav::reports::laih14 {

namespace {

using db::sqlLiteral;

// Current and history forms of each detail, and their ordering (the both-tables form orders
// the union of the two by the same columns). Descriptions come from the code tables by the AIH's
// competência, and a code without one still gives its row.
struct Textos {
    const char* atual;
    const char* historico;
    const char* ordem;
    const char* uniao = " union ";
};

const Textos& textos(Detalhe d) {
    static const Textos procedimentos{
        "select * from TB_pa where PA_OE_GESTOR = :AH_OE_GESTOR AND PA_SEQ_PRINC = :AH_SEQ AND PA_CMPT = :AH_CMPT "
        "and pa_indx < 500",
        "select * from TB_hpa where PA_OE_GESTOR = :AH_OE_GESTOR AND PA_SEQ_PRINC = :AH_SEQ AND PA_CMPT = :AH_CMPT "
        "AND PA_NUM_AIH = :AH_NUM_AIH and pa_indx < 500",
        " order by PA_SEQ_PRINC , PA_INDX"};
    static const Textos previa{
        "select VPRV_GRUPO, VPRV_SUBGRUPO, VPRV_FO, VPRV_IND_TIPO_VALOR, VPRV_IND_PRESTADOR, VPRV_IND_RATEIO, "
        "SUM( VPRV_VALOR) as SOMA from TB_VPRV where VPRV_OE_GESTOR = :AH_OE_GESTOR AND VPRV_SEQ_PRINC = :AH_SEQ AND "
        "VPRV_NUM_AIH = :AH_NUM_AIH AND VPRV_CMPT = :AH_CMPT GROUP BY VPRV_GRUPO, VPRV_SUBGRUPO, VPRV_FO, "
        "VPRV_IND_TIPO_VALOR, VPRV_IND_PRESTADOR, VPRV_IND_RATEIO",
        "select VPRV_GRUPO, VPRV_SUBGRUPO, VPRV_FO, VPRV_IND_TIPO_VALOR, VPRV_IND_PRESTADOR, VPRV_IND_RATEIO, "
        "SUM( VPRV_VALOR) as SOMA from TB_HVPRV where VPRV_OE_GESTOR = :AH_OE_GESTOR AND VPRV_SEQ_PRINC = :AH_SEQ AND "
        "VPRV_NUM_AIH = :AH_NUM_AIH AND VPRV_CMPT = :AH_CMPT GROUP BY VPRV_GRUPO, VPRV_SUBGRUPO, VPRV_FO, "
        "VPRV_IND_TIPO_VALOR, VPRV_IND_PRESTADOR, VPRV_IND_RATEIO",
        " order by VPRV_GRUPO, VPRV_SUBGRUPO, VPRV_FO"};
    static const Textos motivos{
        "select C_D_DESCRICAO, ER_COMPL, ER_PA_INDX, ER_COD from TB_ERR left outer join TB_C_D on (C_D_COD_ITEM = "
        "ER_COD AND C_D_COD_TAB = '0027' AND C_D_CMPT_INI <= ER_CMPT AND C_D_CMPT_FIM >= ER_CMPT) where ER_SEQ_PRINC = "
        ":AH_SEQ AND ER_OE_GESTOR = :AH_OE_GESTOR AND ER_CMPT = :AH_CMPT",
        "select C_D_DESCRICAO, ER_COMPL, ER_PA_INDX, ER_COD from TB_HERR left outer join TB_C_D on (C_D_COD_ITEM = "
        "ER_COD AND C_D_COD_TAB = '0027' AND C_D_CMPT_INI <= ER_CMPT AND C_D_CMPT_FIM >= ER_CMPT) where ER_SEQ_PRINC = "
        ":AH_SEQ AND ER_OE_GESTOR = :AH_OE_GESTOR AND ER_CMPT = :AH_CMPT",
        " order by ER_PA_INDX"};
    static const Textos grupos{
        "select pa_grupo, pa_subgrupo, pa_fo, pa_oe_gestor, pa_seq_princ, pa_cmpt from TB_pa where PA_OE_GESTOR = "
        ":AH_OE_GESTOR AND PA_SEQ_PRINC = :AH_SEQ AND PA_CMPT = :AH_CMPT GROUP BY PA_GRUPO, PA_SUBGRUPO, PA_FO, "
        "pa_oe_gestor, pa_seq_princ, pa_cmpt",
        "select pa_grupo, pa_subgrupo, pa_fo, pa_oe_gestor, pa_seq_princ, pa_cmpt from TB_hpa where PA_OE_GESTOR = "
        ":AH_OE_GESTOR AND PA_SEQ_PRINC = :AH_SEQ AND PA_CMPT = :AH_CMPT GROUP BY PA_GRUPO, PA_SUBGRUPO, PA_FO, "
        "pa_oe_gestor, pa_seq_princ, pa_cmpt",
        " order by PA_GRUPO, PA_SUBGRUPO, PA_FO"};
    static const Textos registroCivil{
        "select RC_OE_GESTOR , RC_NUM_AIH , RC_CNES , RC_CMPT , RC_SEQ_PRINC , RC_INDX , RC_NUM_DEC_NASC , RC_NOME , "
        "RC_RAZSOC_CART , RC_LIVRO , RC_FOLHA , RC_TERMO , RC_DT_EMISSAO_RN , RC_LINHA , RC_OE_REGIONAL , "
        "RC_MATRICULA from TB_RC where RC_OE_GESTOR = :ah_oe_gestor and RC_SEQ_PRINC = :ah_seq and RC_CMPT = :ah_cmpt",
        "select RC_OE_GESTOR , RC_NUM_AIH , RC_CNES , RC_CMPT , RC_SEQ_PRINC , RC_INDX , RC_NUM_DEC_NASC , RC_NOME , "
        "RC_RAZSOC_CART , RC_LIVRO , RC_FOLHA , RC_TERMO , RC_DT_EMISSAO_RN , RC_LINHA , RC_OE_REGIONAL , "
        "RC_MATRICULA from TB_HRC where RC_OE_GESTOR = :ah_oe_gestor and RC_SEQ_PRINC = :ah_seq and RC_CMPT = "
        ":ah_cmpt",
        " order by RC_CMPT , RC_SEQ_PRINC , RC_LINHA , RC_INDX"};
    static const Textos mensagens{
        "select C_D_DESCRICAO , AMS_CMPT , AMS_CNES , AMS_COD , AMS_COMPL , AMS_NUM_AIH , AMS_OE_GESTOR , "
        "AMS_OE_REGIONAL , AMS_PA_INDX , AMS_SEQ_PRINC , AMS_TIPO_MSG from TB_AIH_MSG left outer join TB_C_D on "
        "(C_D_COD_ITEM = AMS_COD AND C_D_COD_TAB = '0032' AND C_D_CMPT_INI <= AMS_CMPT AND C_D_CMPT_FIM >= AMS_CMPT) "
        "where AMS_SEQ_PRINC = :AH_SEQ AND AMS_CMPT = :AH_CMPT AND AMS_OE_GESTOR = :AH_OE_GESTOR",
        "select C_D_DESCRICAO , AMS_CMPT , AMS_CNES , AMS_COD , AMS_COMPL , AMS_NUM_AIH , AMS_OE_GESTOR , "
        "AMS_OE_REGIONAL , AMS_PA_INDX , AMS_SEQ_PRINC , AMS_TIPO_MSG from TB_HAIH_MSG left outer join TB_C_D on "
        "(C_D_COD_ITEM = AMS_COD AND C_D_COD_TAB = '0032' AND C_D_CMPT_INI <= AMS_CMPT AND C_D_CMPT_FIM >= AMS_CMPT) "
        "where AMS_SEQ_PRINC = :AH_SEQ AND AMS_CMPT = :AH_CMPT AND AMS_OE_GESTOR = :AH_OE_GESTOR",
        " order by AMS_COD", " UNION ALL "};
    // Warnings, like every other detail, from the table that holds the AIH.
    static const Textos advertencias{
        "select C_D_DESCRICAO, AD_COMPL, AD_PA_INDX, AD_COD from TB_ADV left outer join TB_C_D on (C_D_COD_ITEM = "
        "AD_COD AND C_D_COD_TAB = '0027' AND C_D_CMPT_INI <= AD_CMPT AND C_D_CMPT_FIM >= AD_CMPT) where AD_OE_GESTOR = "
        ":AH_OE_GESTOR AND AD_SEQ_PRINC = :AH_SEQ AND AD_CMPT = :AH_CMPT",
        "select C_D_DESCRICAO, AD_COMPL, AD_PA_INDX, AD_COD from TB_HADV left outer join TB_C_D on (C_D_COD_ITEM = "
        "AD_COD AND C_D_COD_TAB = '0027' AND C_D_CMPT_INI <= AD_CMPT AND C_D_CMPT_FIM >= AD_CMPT) where AD_OE_GESTOR = "
        ":AH_OE_GESTOR AND AD_SEQ_PRINC = :AH_SEQ AND AD_CMPT = :AH_CMPT",
        " order by AD_PA_INDX"};
    switch (d) {
    case Detalhe::Procedimentos: return procedimentos;
    case Detalhe::Previa: return previa;
    case Detalhe::Motivos: return motivos;
    case Detalhe::Grupos: return grupos;
    case Detalhe::RegistroCivil: return registroCivil;
    case Detalhe::Mensagens: return mensagens;
    case Detalhe::Advertencias: break;
    }
    return advertencias;
}

std::string half(const TipoValor& k, const char* table) {
    return std::string("select pa_grupo, pa_subgrupo, pa_fo , sum(pa_valor) from ") + table +
           " where pa_ind_tipo_valor = '" + k.tipo + "' and pa_ind_rateio = '" + k.rateio +
           "' and pa_ind_prestador = '" + k.prestador +
           "' and pa_oe_gestor = :pa_oe_gestor and pa_seq_princ = :pa_seq_princ and pa_cmpt = :pa_cmpt and pa_grupo "
           "= :pa_grupo and pa_subgrupo =:pa_subgrupo and pa_fo =:pa_fo group by pa_grupo, pa_subgrupo, pa_fo";
}

// The stored form reads both tables; a run on one set of tables turns both halves to it.
std::string paraTabelas(const std::string& ambas, const std::vector<std::string>& nomes, Tabelas t) {
    if (t == Tabelas::Ambas) return ambas;
    return trocaTabelas(ambas, nomes, t == Tabelas::Historico);
}

} // namespace

int colunaDoTipo(std::string_view tipo) {
    for (int i = 0; i < 6; ++i)
        if (tipo == kTiposValor[i].codigo()) return i;
    return -1;
}

std::string TDMLAIH14::sqlAihPorNumero(bool comHistorico) {
    if (comHistorico) return "select * from tb_AIH WHERE AH_NUM_AIH = :pAIH union select * from tb_haih WHERE AH_NUM_AIH = :pAIH";
    return std::string("select * from TB_AIH WHERE") + " AH_NUM_AIH = :pAIH";
}

namespace {

// AIHs in number order, those of one number by manager and sequence: the order of the detail
// statements read for a whole selection. Three columns that no index holds in this order make
// the engine sort the month's rows; ordered by the number alone it would walk the number index
// of every month loaded.
constexpr const char* kOrdemAih = " order by AH_NUM_AIH, AH_OE_GESTOR, AH_SEQ";

// The AIH statement of a selection in two parts: what it reads and its ordering.
std::pair<std::string, std::string> selecao(const Selection& sel, const AdvancedFilter& filtro, bool historico,
                                            const std::vector<std::string>& marcadas) {
    const std::string& cmpt = sel.cmpt;
    // Every selection is the chosen manager's first: two managers may use one CNES and one AIH
    // number.
    const std::string gestor = sel.gestor.chosen ? " AH_OE_GESTOR = " + sqlLiteral(sel.gestor.code) + " and " : "";
    // The chosen manager's hospitals of the municipality: a CNES may also be another manager's,
    // elsewhere.
    auto hospitaisDoMunicipio = [&] {
        return " AH_CNES in   (select distinct(HA_CNES) from tb_ha where  HA_OE_GESTOR = " +
               sqlLiteral(sel.gestor.code) + " and  HA_MN_COD = " + sqlLiteral(sel.municipio.code) +
               " and  HA_CMPT_INI <= " + sqlLiteral(cmpt) + " and  HA_CMPT_FIM >= " + sqlLiteral(cmpt) + " )";
    };
    if (!marcadas.empty()) {
        std::string sql = historico ? "select * from TB_HAIH WHERE" : "select * from TB_AIH WHERE";
        sql += gestor;
        // Marked AIHs stay within the chosen municipality and hospital (under the chosen manager).
        if (sel.gestor.chosen && sel.municipio.chosen)
            sql += sel.hospital.chosen ? " AH_CNES = " + sqlLiteral(sel.hospital.code) + " and "
                                       : hospitaisDoMunicipio() + " and ";
        sql += " ( ";
        for (std::size_t i = 0; i < marcadas.size(); ++i) {
            if (i > 0) sql += " or ";
            sql += " AH_NUM_AIH = " + sqlLiteral(marcadas[i]);
        }
        sql += " ) and ";
        sql += " AH_CMPT = " + sqlLiteral(cmpt);
        return {sql, kOrdemAih};
    }
    std::string sql;
    if (filtro.ativo && filtro.usaPA)
        sql = historico ? "select distinct tb_haih.* from tb_haih , tb_hpa where "
                        : "select distinct tb_aih.* from tb_aih , tb_pa where ";
    else
        sql = historico ? "select * from TB_HAIH WHERE" : "select * from TB_AIH WHERE";
    // The predicate turned to the chosen tables exactly as the framework turns it after a "where".
    const std::string p = filtro.ativo ? insertAdvancedFilter("where", filtro, historico).sql.substr(5) : std::string();
    if (!sel.gestor.chosen) {
        sql += p;
        sql += " AH_CMPT = " + sqlLiteral(cmpt);
        return {sql, kOrdemAih};
    } else if (!sel.municipio.chosen) {
        sql += " AH_CMPT =  " + sqlLiteral(cmpt) + " and ";
        sql += p;
        sql += " AH_OE_GESTOR = " + sqlLiteral(sel.gestor.code);
        return {sql, kOrdemAih};
    } else if (!sel.hospital.chosen) {
        sql += " AH_CMPT =  " + sqlLiteral(cmpt) + " and ";
        sql += p;
        sql += gestor;
        sql += hospitaisDoMunicipio();
        return {sql, kOrdemAih};
    } else {
        sql += gestor;
        sql += " AH_CNES = " + sqlLiteral(sel.hospital.code) + " and ";
        sql += p;
        sql += " AH_CMPT = " + sqlLiteral(cmpt);
        return {sql, kOrdemAih};
    }
}

} // namespace

std::string TDMLAIH14::sqlAihPorSelecao(const Selection& sel, const AdvancedFilter& filtro, bool historico,
                                        const std::vector<std::string>& marcadas) {
    auto [sql, ordem] = selecao(sel, filtro, historico, marcadas);
    return sql + ordem;
}

bool TDMLAIH14::selecaoEstreita(const Selection& sel, const std::vector<std::string>& marcadas) {
    // The branches of selecao(): a hospital counts only under its manager and municipality.
    return !marcadas.empty() || (sel.gestor.chosen && sel.municipio.chosen && sel.hospital.chosen);
}

std::string TDMLAIH14::sqlAihPorSelecaoSemOrdem(const Selection& sel, const AdvancedFilter& filtro, bool historico,
                                                const std::vector<std::string>& marcadas) {
    return selecao(sel, filtro, historico, marcadas).first;
}

std::string TDMLAIH14::sqlDetalhe(Detalhe d, Tabelas t) {
    const Textos& x = textos(d);
    switch (t) {
    case Tabelas::Atuais: return std::string(x.atual) + x.ordem;
    case Tabelas::Historico: return std::string(x.historico) + x.ordem;
    case Tabelas::Ambas: break;
    }
    // The union ordered by the columns' names, as each table alone is.
    return "select * from (" + std::string(x.atual) + x.uniao + x.historico + ") ambas" + x.ordem;
}

std::string TDMLAIH14::sqlSoma(const TipoValor& tipo, Tabelas t) {
    return paraTabelas(half(tipo, "tb_pa") + " UNION " + half(tipo, "tb_hpa"), {"tb_pa"}, t);
}

namespace {

// One detail for every AIH of a selection: the selection's AIHs joined to the detail table, each
// row led by its AIH's key (number, manager, sequence) and the rows in the order of that key.
// Which side leads the join decides what the statement reads. Led by the AIHs (an outer join,
// whose order the engine keeps) it probes the detail's index once per selected AIH: what a
// narrow selection needs. An inner join lets the engine start from the detail rows of the
// month and look each one's AIH up: cheaper for a whole month when the detail is sparse
// (findings, messages), but a hospital's mirror would read the month's rows. The procedure
// lines, dense, are led by the AIHs always. `filtro` leaves out the AIHs without a detail row.
struct Lote {
    std::string colunas;
    const char* tabela;   // with its alias, when the columns name it
    const char* juncao;   // the detail's columns equal to the AIH's (A_)
    const char* resto;    // further joins
    const char* filtro;   // where clause: true on the detail's own rows only
    const char* grupo;    // group by, after the key; empty: none
    const char* ordem;    // order within one AIH
    bool aihsSempre = false;  // led by the AIHs whatever the selection
};

// The description of a code of TB_C_D valid in the row's competência, as a column. Asked per
// detail row that the where clause keeps: as an outer join it was also probed for the AIHs
// without a detail row, with a null code that bounds the index by the table alone, and so read
// every competência's codes of the table for each of those AIHs. One description per code even
// where validities overlap.
std::string descricao(const char* tabela, const char* codigo, const char* cmpt) {
    return std::string("(select first 1 C_D_DESCRICAO from TB_C_D where C_D_COD_TAB = '") + tabela +
           "' and C_D_COD_ITEM = " + codigo + " and C_D_CMPT_INI <= " + cmpt + " and C_D_CMPT_FIM >= " + cmpt +
           ") as C_D_DESCRICAO";
}

const Lote& lote(Detalhe d) {
    static const Lote procedimentos{
        "D_.*", "TB_PA D_",
        "D_.PA_OE_GESTOR = A_.AH_OE_GESTOR and D_.PA_SEQ_PRINC = A_.AH_SEQ and D_.PA_CMPT = A_.AH_CMPT",
        "", "D_.pa_indx < 500", "", "D_.PA_SEQ_PRINC, D_.PA_INDX", true};
    static const Lote previa{
        "VPRV_GRUPO, VPRV_SUBGRUPO, VPRV_FO, VPRV_IND_TIPO_VALOR, VPRV_IND_PRESTADOR, VPRV_IND_RATEIO, SUM( VPRV_VALOR) "
        "as SOMA",
        "TB_VPRV",
        "VPRV_OE_GESTOR = A_.AH_OE_GESTOR AND VPRV_SEQ_PRINC = A_.AH_SEQ AND VPRV_NUM_AIH = A_.AH_NUM_AIH AND "
        "VPRV_CMPT = A_.AH_CMPT",
        "", "VPRV_SEQ_PRINC is not null", "VPRV_GRUPO, VPRV_SUBGRUPO, VPRV_FO, VPRV_IND_TIPO_VALOR, VPRV_IND_PRESTADOR, VPRV_IND_RATEIO",
        "VPRV_GRUPO, VPRV_SUBGRUPO, VPRV_FO"};
    static const Lote motivos{
        descricao("0027", "ER_COD", "ER_CMPT") + ", ER_COMPL, ER_PA_INDX, ER_COD", "TB_ERR",
        "ER_SEQ_PRINC = A_.AH_SEQ AND ER_OE_GESTOR = A_.AH_OE_GESTOR AND ER_CMPT = A_.AH_CMPT", "",
        "ER_SEQ_PRINC is not null", "", "ER_PA_INDX"};
    static const Lote grupos{
        "pa_grupo, pa_subgrupo, pa_fo, pa_oe_gestor, pa_seq_princ, pa_cmpt", "TB_PA",
        "PA_OE_GESTOR = A_.AH_OE_GESTOR AND PA_SEQ_PRINC = A_.AH_SEQ AND PA_CMPT = A_.AH_CMPT", "",
        "PA_SEQ_PRINC is not null", "PA_GRUPO, PA_SUBGRUPO, PA_FO, pa_oe_gestor, pa_seq_princ, pa_cmpt", "PA_GRUPO, PA_SUBGRUPO, PA_FO"};
    static const Lote registroCivil{
        "RC_OE_GESTOR , RC_NUM_AIH , RC_CNES , RC_CMPT , RC_SEQ_PRINC , RC_INDX , RC_NUM_DEC_NASC , RC_NOME , "
        "RC_RAZSOC_CART , RC_LIVRO , RC_FOLHA , RC_TERMO , RC_DT_EMISSAO_RN , RC_LINHA , RC_OE_REGIONAL , RC_MATRICULA",
        "TB_RC", "RC_OE_GESTOR = A_.AH_OE_GESTOR and RC_SEQ_PRINC = A_.AH_SEQ and RC_CMPT = A_.AH_CMPT", "",
        "RC_SEQ_PRINC is not null", "",
        "RC_CMPT , RC_SEQ_PRINC , RC_LINHA , RC_INDX"};
    static const Lote mensagens{
        descricao("0032", "AMS_COD", "AMS_CMPT") +
            " , AMS_CMPT , AMS_CNES , AMS_COD , AMS_COMPL , AMS_NUM_AIH , AMS_OE_GESTOR , AMS_OE_REGIONAL , "
            "AMS_PA_INDX , AMS_SEQ_PRINC , AMS_TIPO_MSG",
        "TB_AIH_MSG", "AMS_SEQ_PRINC = A_.AH_SEQ AND AMS_CMPT = A_.AH_CMPT AND AMS_OE_GESTOR = A_.AH_OE_GESTOR", "",
        "AMS_SEQ_PRINC is not null", "", "AMS_COD"};
    static const Lote advertencias{
        descricao("0027", "AD_COD", "AD_CMPT") + ", AD_COMPL, AD_PA_INDX, AD_COD", "TB_ADV",
        "AD_OE_GESTOR = A_.AH_OE_GESTOR AND AD_SEQ_PRINC = A_.AH_SEQ AND AD_CMPT = A_.AH_CMPT", "",
        "AD_SEQ_PRINC is not null", "", "AD_PA_INDX"};
    switch (d) {
    case Detalhe::Procedimentos: return procedimentos;
    case Detalhe::Previa: return previa;
    case Detalhe::Motivos: return motivos;
    case Detalhe::Grupos: return grupos;
    case Detalhe::RegistroCivil: return registroCivil;
    case Detalhe::Mensagens: return mensagens;
    case Detalhe::Advertencias: break;
    }
    return advertencias;
}

constexpr const char* kChaveLote = "A_.AH_NUM_AIH, A_.AH_OE_GESTOR, A_.AH_SEQ";

std::string emLote(const Lote& l, const std::string& juncaoExtra, bool historico, const std::string& selecaoAih,
                   bool aihsLideram) {
    // The detail's own tables turned to the chosen set; the selection already reads its own.
    std::string detalhe = std::string(aihsLideram || l.aihsSempre ? " left outer join " : " join ") + l.tabela + " on (" + l.juncao + juncaoExtra + ")" +
                          l.resto + " where " + l.filtro;
    if (*l.grupo) detalhe += std::string(" group by ") + kChaveLote + ", " + l.grupo;
    detalhe += std::string(" order by ") + kChaveLote + (*l.ordem ? ", " : "") + l.ordem;
    detalhe = trocaTabelas(detalhe, {"tb_pa", "tb_vprv", "tb_err", "tb_rc", "tb_aih_msg", "tb_adv"}, historico);
    return std::string("select A_.AH_NUM_AIH as ") + kLoteNumero + ", A_.AH_OE_GESTOR as " + kLoteGestor +
           ", A_.AH_SEQ as " + kLoteSequencia + ", " + l.colunas + " from (" + selecaoAih + ") A_" + detalhe;
}

} // namespace

std::string TDMLAIH14::sqlDetalheEmLote(Detalhe d, bool historico, const std::string& selecaoAih, bool aihsLideram) {
    // The history procedure lines are also matched by the AIH number, as each AIH's own statement does.
    const std::string extra =
        d == Detalhe::Procedimentos && historico ? " and D_.PA_NUM_AIH = A_.AH_NUM_AIH" : std::string();
    return emLote(lote(d), extra, historico, selecaoAih, aihsLideram);
}

std::string TDMLAIH14::sqlSomasEmLote(bool historico, const std::string& selecaoAih, bool aihsLideram) {
    static const Lote somas{
        "pa_grupo, pa_subgrupo, pa_fo, pa_ind_tipo_valor, pa_ind_rateio, pa_ind_prestador, sum(pa_valor) as SOMA",
        "TB_PA", "PA_OE_GESTOR = A_.AH_OE_GESTOR AND PA_SEQ_PRINC = A_.AH_SEQ AND PA_CMPT = A_.AH_CMPT", "",
        "PA_SEQ_PRINC is not null", "pa_grupo, pa_subgrupo, pa_fo, pa_ind_tipo_valor, pa_ind_rateio, pa_ind_prestador", "PA_GRUPO, PA_SUBGRUPO, PA_FO"};
    return emLote(somas, "", historico, selecaoAih, aihsLideram);
}

std::string TDMLAIH14::sqlOpm(Tabelas t) {
    const char* cond = " where opm_oe_gestor = :pa_oe_gestor and opm_seq_princ = :pa_seq_princ and opm_indx = "
                       ":pa_indx and opm_cmpt = :pa_cmpt";
    return paraTabelas(std::string("select * from tb_opm") + cond + " union select * from tb_hopm" + cond,
                       {"tb_opm"}, t);
}

} // namespace zav::reports::laih14
