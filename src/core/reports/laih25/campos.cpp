/*
 * Holds the fixed catalogue of the 81 printable AIH fields, each with its position, caption,
 * column, conversion and, for coded descriptions, its code table and lookup prefix. It also
 * provides lookups by caption and the code-to-text conversions that need no database. The file's
 * helpers lay a field's pieces into lines of 132 characters. fluiPecas drives a Fluxo that
 * collects each finished line, quebraLinha wraps a line that is still too long, and peca and
 * valorImpresso build the texts the lines are made of.
 */
#include "reports/laih25/campos.hpp"

#include "shell/format.hpp"
#include "util/text.hpp"

namespace zav::reports::laih25 {

namespace {

using C = Conversao;

// Position equals index + 1. Positions 23 to 28 read the same columns as 6, 7, 10, 12, 13 and 14
// with the plain Texto conversion, so they print the raw codes that those fields describe.
constexpr std::array<Campo, kCampos> kCatalogo = {{
    {1, "SITUACAO", "AH_SITUACAO", C::Situacao},
    {2, "TIPO AIH", "AH_IDENT"},
    {3, "NOME PACIENTE", "AH_PACIENTE_NOME"},
    {4, "DATA NASCIMENTO", "AH_PACIENTE_DT_NASCIMENTO", C::Data},
    {5, "SEXO", "AH_PACIENTE_SEXO"},
    {6, "PROCEDIMENTO PRINCIPAL", "AH_PROC_REALIZADO", C::Procedimento},
    {7, "PROCEDIMENTO SOLICITADO", "AH_PROC_SOLICITADO", C::Procedimento},
    {8, "DATA INTERNACAO", "AH_DT_INTERNACAO", C::Data},
    {9, "DATA SAIDA", "AH_DT_SAIDA", C::Data},
    {10, "ESPECIALIDADE", "AH_ESPECIALIDADE", C::Descricao, "0007"},
    {11, "DIAG PRINCIPAL", "AH_DIAG_PRI"},
    {12, "CARATER ATENDIMENTO", "AH_CAR_INTERNACAO", C::Descricao, "0028"},
    {13, "MOTIVO SAIDA", "AH_MOT_SAIDA", C::Descricao, "0023", "000000"},
    {14, "NACIONALIDADE", "AH_PACIENTE_NACIONALIDADE", C::Descricao, "0029"},
    {15, "PRONTUARIO", "AH_PRONTUARIO"},
    {16, "DATA EMISSAO", "AH_DT_EMISSAO", C::Data},
    {17, "MED AUTORIZADOR", "AH_AUTORIZADOR_DOC"},
    {18, "MED RESPONSAVEL", "AH_MED_RESP_DOC"},
    {19, "MED SOLICITANTE", "AH_MED_SOL_DOC"},
    {20, "DIRETOR CLINICO", "AH_DIR_CLINICO_DOC"},
    {21, "NUM PRENATAL", "AH_PARTO_NUM_PRENATAL"},
    {22, "VALOR AIH", "VALOR", C::Valor},
    {23, "PROCEDIMENTO PRINCIPAL(COD)", "AH_PROC_REALIZADO"},
    {24, "PROCEDIMENTO SOLICITADO(COD)", "AH_PROC_SOLICITADO"},
    {25, "ESPECIALIDADE(COD)", "AH_ESPECIALIDADE"},
    {26, "CARATER ATENDIMENTO(COD)", "AH_CAR_INTERNACAO"},
    {27, "MOTIVO SAIDA(COD)", "AH_MOT_SAIDA"},
    {28, "NACIONALIDADE(COD)", "AH_PACIENTE_NACIONALIDADE"},
    {29, "LOTE", "AH_LOTE"},
    {30, "NUMERO PROXIMA AIH", "AH_NUM_AIH_PROX"},
    {31, "NUEMRO AIH ANTERIOR", "AH_NUM_AIH_ANT"},
    {32, "OE AIH", "AH_OE_AIH"},
    {33, "MUNICIPIO HOSPITAL", "AH_MUN_HOSP"},
    {34, "MUDANÇA DE PROCEDIMENTO", "AH_ST_MUDA_PROC", C::SimNao12},
    {35, "MODALIDADE", "AH_MODALIDADE_INTERNACAO", C::Descricao, "0008"},
    {36, "DIAG SECUNDARIO", "AH_DIAG_SEC"},
    {37, "DIAG COMPLEMENTAR", "AH_DIAG_COMP"},
    {38, "DIAG OBITO", "AH_DIAG_OBITO"},
    {39, "RACA/COR", "AH_PACIENTE_RACA_COR", C::Descricao, "0026"},
    {40, "RESPONSAVEL", "AH_PACIENTE_NOME_RESP"},
    {41, "NOME DA MAE", "AH_PACIENTE_NOME_MAE"},
    {42, "TIPO DOCUMENTO", "AH_PACIENTE_IDENT_DOC", C::TipoDocumento},
    {43, "DOCUMENTO", "AH_PACIENTE_NUMERO_DOC"},
    {44, "CNS PACIENTE", "AH_PACIENTE_NUMERO_CNS"},
    {45, "LOGRADOURO TIPO", "AH_PACIENTE_TIPO_LOGR", C::Descricao, "0021"},
    {46, "LOGRADOURO", "AH_PACIENTE_LOGR"},
    {47, "LOGRADOURO NUMERO", "AH_PACIENTE_LOGR_NUMERO"},
    {48, "LOGRADOURO COMPLEMENTO", "AH_PACIENTE_LOGR_COMPL"},
    {49, "LOGRADOURO BAIRRO", "AH_PACIENTE_LOGR_BAIRRO"},
    {50, "LOGRADOURO MUNICIPIO", "AH_PACIENTE_LOGR_MUNICIPIO"},
    {51, "LOGRADOURO UF", "AH_PACIENTE_LOGR_UF"},
    {52, "LOGRADOURO CEP", "AH_PACIENTE_LOGR_CEP"},
    {53, "IDADE", "AH_PACIENTE_IDADE"},
    {54, "ENFERMARIA", "AH_ENFERMARIA"},
    {55, "LEITO", "AH_LEITO"},
    {56, "UTINEO MOT SAIDA", "AH_UTINEO_MOT_SAIDA"},
    {57, "UTINEO PESO", "AH_UTINEO_PESO"},
    {58, "UTINEO MESES GESTACAO", "AH_UTINEO_MESES_GESTACAO"},
    {59, "ACD TRAB CNPJ EMP", "AH_ACDTRAB_CNPJ_EMP"},
    {60, "ACD TRAB CBOR", "AH_ACDTRAB_CBOR"},
    {61, "ACD TRAB CNAER", "AH_ACDTRAB_CNAER"},
    {62, "ACD TRAB VINC PREV", "AH_ACDTRAB_VINC_PREV", C::Vinculo},
    {63, "PARTO QTD NASC VIVOS", "AH_PARTO_QTD_NASC_VIVOS"},
    {64, "PARTO QTD NASC MORTOS", "AH_PARTO_QTD_NASC_MORTOS"},
    {65, "PARTO QTD ALTA", "AH_PARTO_QTD_ALTA"},
    {66, "PARTO QTD TRAN", "AH_PARTO_QTD_TRAN"},
    {67, "PARTO QTD OBITO", "AH_PARTO_QTD_OBITO"},
    {68, "LAQ/VAS QTD FILHOS", "AH_LAQVAS_QTD_FILHOS"},
    {69, "LAQ/VAS GRAU INSTRUC", "AH_LAQVAS_GRAU_INSTRUC", C::Instrucao},
    {70, "LAQ/VAS CID INDICACAO", "AH_LAQVAS_CID_INDICACAO"},
    {71, "LAQ/VAS MET CONTRACEP1", "AH_LAQVAS_MET_CONTRACEP1"},
    {72, "LAQ/VAS MET CONTRACEP2", "AH_LAQVAS_MET_CONTRACEP2"},
    {73, "LAQ/VAS GESTACAO RISCO", "AH_LAQVAS_GESTACAO_RISCO", C::SimNao01},
    {74, "VERSAO MERAXI01", "AH_VERSAO_MERAXI01"},
    {75, "AUDITOR NO ZAVD", "AH_GESTOR_DOC"},
    {76, "DIARIAS", "AH_DIARIAS"},
    {77, "DIARIAS UTI", "AH_DIARIAS_UTI"},
    {78, "DIARIAS UI", "AH_DIARIAS_UI"},
    {79, "COMPLEXIDADE", "AH_COMPLEXIDADE", C::Descricao, "0025"},
    {80, "FINANCIAMENTO", "AH_FINANCIAMENTO", C::Descricao, "0004"},
    {81, "TIPO FAEC", "AH_TIPO_FAEC"},
}};

// The text of a code in a fixed list ("1" is the first), or the code itself, into `out`.
void daLista(std::string& out, std::string_view codigo, std::initializer_list<const char*> textos, int primeiro = 1) {
    // Only a single digit is looked up. For example, SimNao12 maps "2" to i = 2 - 1 = 1, giving
    // "NAO", while "0" gives i = -1 and stays "0". A code such as "12" is copied unchanged.
    if (codigo.size() == 1 && codigo[0] >= '0' && codigo[0] <= '9') {
        const int i = codigo[0] - '0' - primeiro;
        if (i >= 0 && i < static_cast<int>(textos.size())) {
            out.assign(*(textos.begin() + i));
            return;
        }
    }
    out.assign(codigo);
}

} // namespace

const std::array<Campo, kCampos>& campos() { return kCatalogo; }

const Campo* campoPorLegenda(std::string_view legenda) {
    // A linear scan with exact comparison that returns the first match.
    for (const auto& c : kCatalogo)
        if (c.legenda == legenda) return &c;
    return nullptr;
}

bool campoDoCatalogo(std::string_view legenda) { return campoPorLegenda(legenda) != nullptr; }

void converteFixo(std::string& out, Conversao c, std::string_view valor) {
    // Every case works on the trimmed value, so blanks around a code never stop a match.
    const std::string_view v = util::trimView(valor);
    switch (c) {
    // Both texts are 9 characters wide, so the field keeps one width.
    case C::Situacao: out.assign(v == "0" ? "OK       " : v == "1" ? "REJEITADA" : v); return;
    case C::Data:
        // Characters 6 to 7 become the day, 4 to 5 the month and 0 to 3 the year. A value that is
        // not 8 characters long falls through and stays as it is.
        if (v.size() != 8) break;
        out.assign(v.substr(6, 2)).append(1, '/').append(v.substr(4, 2)).append(1, '/').append(v.substr(0, 4));
        return;
    case C::SimNao12: return daLista(out, v, {"SIM", "NAO"}, 1);
    case C::SimNao01: return daLista(out, v, {"SIM", "NAO"}, 0);
    // Each list's texts are padded to one width so the field's column stays aligned.
    case C::TipoDocumento: return daLista(out, v, {"PIS/PASEP ", "RG        ", "REG. NASC.", "CPF       ", "IGNORADO  "});
    case C::Vinculo:
        return daLista(out, v, {"AUTONOMO    ", "DESEMPREGADO", "APOSENTADO  ", "NAO SEGURADO", "EMPREGADO   ",
                                "EMPREGADOR  "});
    case C::Instrucao: return daLista(out, v, {"ANALFABETO   ", "PRIMEIRO GRAU", "SEGUNDO GRAU ", "TERCEIRO GRAU"});
    // Texto, Procedimento, Descricao and Valor all keep the trimmed text here; lookups are done
    // elsewhere.
    default: break;
    }
    out.assign(v);
}

std::string converteFixo(Conversao c, std::string_view valor) {
    std::string out;
    converteFixo(out, c, valor);
    return out;
}

std::vector<std::string> fluiPecas(const std::vector<std::string>& pecas) {
    std::vector<std::string> linhas;
    // The line's character count passed by Fluxo is not needed here.
    Fluxo fluxo([&linhas](std::string&& l, std::size_t) { linhas.push_back(std::move(l)); });
    for (const auto& p : pecas) fluxo.texto(p);
    // Without this call, the last, incomplete line would be lost.
    fluxo.fim();
    return linhas;
}

std::vector<std::string> quebraLinha(std::string linha) {
    std::vector<std::string> out;
    // Bytes bound the characters: a line of at most 132 bytes is never cut.
    if (linha.size() <= kLargura || util::characters(linha) <= kLargura) {
        out.push_back(std::move(linha));
        return out;
    }
    std::string_view resto = linha;
    // The loop cuts whole characters, 132 at a time, and advances by the bytes of each cut. For
    // example, a line of 300 characters gives 132, 132 and 36.
    while (util::characters(resto) > kLargura) {
        out.push_back(util::firstCharacters(resto, kLargura));
        resto.remove_prefix(out.back().size());
    }
    out.emplace_back(resto);
    return out;
}

std::string peca(std::string_view legenda, std::string_view valor) {
    std::string p;
    // 9 = the 3 characters of " : " plus the 6 trailing blanks.
    p.reserve(legenda.size() + valor.size() + 9);
    p.append(legenda).append(" : ").append(valor).append(6, ' ');
    return p;
}

std::string valorImpresso(double valor) {
    // The formatted number is ASCII without blanks: its bytes are its characters.
    std::string n = shell::fmt::number(valor, 2);
    // The number is padded on the left to 14: an 8-character result gets 6 blanks, and one of 14
    // or more characters is left as it is.
    if (n.size() < 14) n.insert(0, 14 - n.size(), ' ');
    return n;
}

} // namespace zav::reports::laih25
