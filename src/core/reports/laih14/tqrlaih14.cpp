/*
 * Prints the AIH mirror, one AIH per page. For each AIH's gathered data, imprime first works out
 * its situation with situacaoDa, then places bands in a fixed order: identification,
 * sterilisation, birth, procedure lines, preview values, rejection reasons, approved values, OPM,
 * civil registry, messages and warnings. writer_ paginates these bands under the standard header
 * and puts the advanced-filter footer on every page. Registro holds one row's columns as text and
 * as typed values, and the rows of one result set share a single upper-cased name list. Code
 * descriptions and names go through lembrado, which caches each answer for the report's lifetime.
 * Construct the object, call imprime once per AIH in print order, then call termina once.
 */
#include "reports/laih14/tqrlaih14.hpp"

#include "db/statement.hpp"
#include "reports/laih14/tdmlaih14.hpp"
#include "shell/format.hpp"
#include "shell/money.hpp"
#include "shell/text_functions.hpp"

#include <algorithm>
#include <cctype>

namespace zav::reports::laih14 {

namespace {

// Fill colour of the alternate shaded rows in the procedure, rejection and OPM tables.
constexpr std::uint32_t kCinza = 0xD1D0D2; // 13750482
constexpr double kLinha = 12;              // height of one printed line
const Font kRotulo{"Arial", 7, true};
const Font kValor{"Arial", 7};
const Font kSecao{"Arial", 8, true};
// Printed in place of every patient-identifying value when Opcoes::semIdentificar is set.
const std::string kAsteriscos(96, '*');

// Upper-cases byte by byte. The cast to unsigned char keeps toupper defined for bytes above 127,
// and those bytes come back unchanged. Used so stored column names can be matched ignoring case.
std::string upper(std::string_view s) {
    std::string r(s);
    for (auto& c : r) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return r;
}


// Room a text takes, generously: boxes never cut what they hold.
double larguraDe(const std::string& s, const Font& f) { return larguraTexto(s, f) + 4; }

// 1-based, inclusive substring: parte("202403", 5, 6) gives "03". A string shorter than de1 gives
// an empty result, and one shorter than ate1 is cut at its end by substr. de1 must be at least 1.
std::string parte(const std::string& s, std::size_t de1, std::size_t ate1) {
    if (s.size() < de1) return {};
    return s.substr(de1 - 1, ate1 - de1 + 1);
}

// Captions and values placed left to right, a new row when the next one does not fit.
class Fluxo {
  public:
    // x0 is the left margin every new row returns to, y0 the top of the first row, and largura the
    // right edge used for wrapping.
    Fluxo(Band& b, double largura, double y0 = 0, double x0 = 0) : b_(b), largura_(largura), x0_(x0), x_(x0), y_(y0) {}

    // The label takes its measured width (0 when empty) and the value at least minValor. cabe may
    // wrap first, and the value is then clipped to what is left of the line. Example: largura 500,
    // x at 0, label 60 and value 600 give a value box of 440. A label that already passes the edge
    // leaves a box of width 0.
    void campo(const std::string& rotulo, const std::string& valor, double minValor = 24) {
        const double lr = rotulo.empty() ? 0 : larguraDe(rotulo, kRotulo);
        double lv = std::max(minValor, larguraDe(valor, kValor));
        cabe(lr + lv);
        // A value longer than the line ends at its end (cut there with the marker).
        lv = std::max(0.0, std::min(lv, largura_ - x_ - lr));
        if (!rotulo.empty()) b_.text(x_, y_, lr, kLinha, rotulo, kRotulo);
        b_.text(x_ + lr, y_, lv, kLinha, valor, kValor);
        // An 8-point gap separates consecutive fields.
        x_ += lr + lv + 8;
        usado_ = true;
    }
    // A caption with no value. It wraps like a field, and a 4-point gap follows it.
    void rotulo(const std::string& texto, const Font& f = kRotulo) {
        const double l = larguraDe(texto, f);
        cabe(l);
        b_.text(x_, y_, l, kLinha, texto, f);
        x_ += l + 4;
        usado_ = true;
    }
    // y advances only when the row holds something, so consecutive breaks never leave blank rows.
    void quebra() {
        if (usado_) y_ += kLinha;
        x_ = x0_;
        usado_ = false;
    }
    // Bottom of the laid-out content. Callers size their band from it.
    double fim() const { return usado_ ? y_ + kLinha : y_; }

  private:
    // Never wraps an empty row, so an item wider than the whole line still goes on its own row.
    void cabe(double w) {
        if (usado_ && x_ + w > largura_) quebra();
    }
    Band& b_;
    double largura_, x0_, x_, y_;
    bool usado_ = false;
};

// Codes outside the table are printed as given. Callers pass them right-trimmed.
std::string tipoDocumento(const std::string& codigo) {
    static const std::map<std::string, std::string> nomes = {{"1", "PIS/PASEP"}, {"2", "RG"},
                                                             {"3", "DNV"},       {"4", "CPF"},
                                                             {"5", "IGNORADO"},  {"6", "MAT.CERT.NASC"}};
    const auto it = nomes.find(trim(codigo));
    return it == nomes.end() ? codigo : it->second;
}

// "AAAAMM" becomes "MM/AAAA", so "202403" prints "03/2024". A trimmed text shorter than 6
// characters is returned as is.
std::string mesAno(const std::string& aaaamm) {
    const std::string s = trim(aaaamm);
    if (s.size() < 6) return s;
    return parte(s, 5, 6) + "/" + parte(s, 1, 4);
}

// Thirteen zeros mean no linked AIH and print as empty.
std::string numeroAnteriorPosterior(const std::string& numero) {
    const std::string s = rtrim(numero);
    return s == "0000000000000" ? std::string() : numeroFormatado(s);
}

std::string valor(double v) { return shell::fmt::number(v, 2); }

// The description a detail row read from the code table, or, when the code has none valid in
// the month, the code with the not-found text: the row still prints.
std::string descricaoOuCodigo(const Registro& r, const char* colunaCodigo) {
    // valor gives null for an absent column, so a missing column and a SQL null from the
    // description lookup both fall back to the code.
    const db::Value* d = r.valor("C_D_DESCRICAO");
    if (d && !std::holds_alternative<db::Null>(*d)) return trim(r("C_D_DESCRICAO"));
    return trim(r(colunaCodigo)) + " - " + shell::kNaoEncontrado;
}

} // namespace

// ---------------------------------------------------------------------------------------

Registro Registro::de(const db::ResultSet& rs, Nomes& nomes) {
    const int n = rs.columnCount();
    // The name list is rebuilt only when absent or when the column count differs. Otherwise the
    // caller's shared list is reused as is, so one Nomes must serve result sets of a single column
    // layout.
    if (!nomes || static_cast<int>(nomes->size()) != n) {
        auto v = std::make_shared<std::vector<std::string>>();
        for (int i = 0; i < n; ++i) v->push_back(upper(rs.column(i).name));
        nomes = std::move(v);
    }
    Registro r;
    r.nomes = nomes;
    r.textos.reserve(static_cast<std::size_t>(n));
    r.valores.reserve(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
        // textos keeps the engine's text for every column, nulls included. valores keeps Null, the
        // same text for text columns, or the engine's typed value.
        r.textos.push_back(rs.text(i));
        // A text column's value is its text: read from the engine once.
        if (rs.isNull(i)) r.valores.emplace_back(db::Null{});
        else if (rs.column(i).type == db::ColumnType::Text) r.valores.emplace_back(r.textos.back());
        else r.valores.push_back(rs.value(i));
    }
    return r;
}

namespace {
// Position of a column by name, ignoring case; -1 when absent.
int posicao(const std::vector<std::string>* nomes, std::string_view nome) {
    // A default-built Registro has no names, so every column reads as absent.
    if (!nomes) return -1;
    // Most names are asked as they are stored, in upper case.
    for (std::size_t i = 0; i < nomes->size(); ++i)
        if ((*nomes)[i] == nome) return static_cast<int>(i);
    // Second pass: compares the stored upper-case name with the query upper-cased character by
    // character, so "ah_seq" finds "AH_SEQ".
    for (std::size_t i = 0; i < nomes->size(); ++i) {
        const std::string& u = (*nomes)[i];
        if (u.size() != nome.size()) continue;
        std::size_t k = 0;
        while (k < u.size() && u[k] == static_cast<char>(std::toupper(static_cast<unsigned char>(nome[k])))) ++k;
        if (k == u.size()) return static_cast<int>(i);
    }
    return -1;
}
} // namespace

// An absent column reads as an empty string, not as an error, so a misspelt name prints blank.
std::string Registro::operator()(std::string_view nome) const {
    const int i = posicao(nomes.get(), nome);
    return i < 0 ? std::string() : textos[static_cast<std::size_t>(i)];
}

// Returns nullptr for an absent column. The pointer points into this Registro's valores and lives
// only as long as the Registro does.
const db::Value* Registro::valor(std::string_view nome) const {
    const int i = posicao(nomes.get(), nome);
    return i < 0 ? nullptr : &valores[static_cast<std::size_t>(i)];
}

// AH_SITUACAO "0" means OK and anything else REJEITADA. An AIH outside the open competência, or
// any AIH once processing is concluded, keeps that text and Situacao's defaults. Within the open,
// unconcluded competência, values count as uncalculated unless valoracaoTabelas is set. Without
// criticaTabelas the text becomes "SEM CRITICA" and criticaFeita becomes false: an OK AIH then
// shows no rejection reasons.
Situacao situacaoDa(const Registro& aih, const EstadoProcessamento& e) {
    Situacao s;
    const std::string porSituacao = rtrim(aih("AH_SITUACAO")) == "0" ? "OK" : "REJEITADA";
    if (rtrim(aih("AH_CMPT")) != e.cmptAberta || e.concluido) {
        s.texto = porSituacao;
        return s;
    }
    if (!e.valoracaoTabelas) s.valoresCalculados = false;
    if (e.criticaTabelas) {
        s.texto = porSituacao;
    } else {
        s.texto = "SEM CRITICA";
        s.criticaFeita = false;
    }
    return s;
}

// ---------------------------------------------------------------------------------------

TQRLAIH14::TQRLAIH14(const RunContext& cabecalho, db::Transaction& tr, Opcoes opcoes, EstadoProcessamento estado)
    : cabecalho_(cabecalho), cmptEscolhida_(cabecalho.selection.cmpt), lookups_(tr), opcoes_(std::move(opcoes)), estado_(std::move(estado)),
      writer_(report_) {
    // The header and footer lambdas capture this, so the object must stay where it was built while
    // the writer can still call them.
    report_.title = tituloImpresso(cabecalho_.caption);
    report_.setup.orientation = Orientation::Portrait;
    largura_ = report_.setup.width();
    writer_.pageHeader = [this](Band& b, int page) { cabecalhoPadrao(b, page, cabecalho_, largura_); };
    // The advanced filter in force, at the foot of every page.
    writer_.footerHeight = 18;
    writer_.pageFooter = [this](Band& b, int) {
        b.setHeight(18);
        rodapeFiltro(b, cabecalho_.filtro, largura_);
    };
}

// On a miss, busca is called once and its right-trimmed answer is stored under the key, not-found
// texts included. Each lookup kind prefixes its key ("c_d|", "cid|", "mun|", "ha|", "proc|"), so
// equal codes of different tables never collide. The returned reference points into cache_.
template <class Busca>
const std::string& TQRLAIH14::lembrado(const std::string& chave, Busca&& busca) {
    const auto it = cache_.find(chave);
    if (it != cache_.end()) return it->second;
    return cache_.emplace(chave, rtrim(busca())).first->second;
}

std::string TQRLAIH14::desc(const std::string& tab, const std::string& item, const std::string& cmpt) {
    return lembrado("c_d|" + tab + "|" + item + "|" + cmpt, [&] { return lookups_.Pega_c_d_descricao(tab, item, cmpt); });
}

std::string TQRLAIH14::cid(const std::string& codigo, const std::string& cmpt) {
    return lembrado("cid|" + codigo + "|" + cmpt, [&] { return lookups_.pega_cid_descricao(codigo, cmpt); });
}

std::string TQRLAIH14::municipio(const std::string& codigo) {
    return lembrado("mun|" + codigo, [&] { return lookups_.Pega_nome_mun(codigo); });
}

// A hospital is a manager's CNES, registered for the AIH's month: one probe of TB_HA's key per
// hospital printed, instead of a copy of every hospital of every month.
std::string TQRLAIH14::hospital(const std::string& gestor, const std::string& cnes, const std::string& cmpt) {
    // The manager is right-trimmed for both the key and the lookup. The not-found text stays in
    // the cache and is turned into "** NÃO CADASTRADO" on each call.
    const std::string& nome = lembrado("ha|" + rtrim(gestor) + "|" + cnes + "|" + cmpt,
                                       [&] { return lookups_.Pega_razao_ha(rtrim(gestor), cnes, cmpt); });
    return nome == shell::kNaoEncontrado ? std::string("** NÃO CADASTRADO") : nome;
}

// Keyed by the procedure line's own competência, so lines of different months each get their own
// name.
std::string TQRLAIH14::procedimentoNaLinha(const std::string& codigo, const std::string& cmpt) {
    return lembrado("proc|" + codigo + "|" + cmpt, [&] { return lookups_.pega_nome_proced(codigo, cmpt); });
}

// Looked up by code (the table's key) rather than copied whole for the month: the procedure
// table keeps the rows of every competência loaded, and a copy of the month's names would read
// all of them on every run.
std::string TQRLAIH14::nomeProcedimento(const std::string& codigo) {
    // Uses the selection's competência, not the AIH's, for the requested and main procedures.
    return rtrim(procedimentoNaLinha(rtrim(codigo), cabecalho_.selection.cmpt));
}

// newPageBefore starts every AIH on a fresh page. Fields flow two points below the top, and each
// quebra ends one group of related fields. anon swaps the value for asterisks when semIdentificar
// is set. The local cid skips the lookup for a blank code and otherwise passes the code untrimmed.
void TQRLAIH14::identificacao(const DadosAih& d, const Situacao& s) {
    const Registro& a = d.aih;
    const std::string cmpt = rtrim(a("AH_CMPT"));
    auto anon = [&](const std::string& v) { return opcoes_.semIdentificar ? kAsteriscos : v; };
    auto cid = [&](const std::string& codigo) {
        return trim(codigo).empty() ? std::string() : this->cid(codigo, cmpt);
    };

    Band b;
    b.newPageBefore = true;
    Fluxo f(b, largura_, 2);
    const std::string versao = rtrim(a("AH_VERSAO_MERAXI01"));
    f.campo("Num AIH: ", numeroFormatado(rtrim(a("AH_NUM_AIH"))));
    f.campo("Situação : ", s.texto);
    f.campo("Tipo : ", rtrim(a("AH_IDENT")));
    f.campo("Apresentação:", mesAno(a("AH_LOTE_APRES")));
    f.campo("Data autorização:", dataDMA(a("AH_DT_EMISSAO")));
    // A version "1203" prints "12.03". A short version still prints the dot with whatever parte
    // returns.
    f.campo("Ver. MERAXI01:", parte(versao, 1, 2) + "." + parte(versao, 3, 4));
    f.quebra();

    const std::string esp = rtrim(a("AH_ESPECIALIDADE"));
    f.campo("Especialidade : ", esp + " - " + desc("0007", esp, cmpt));
    f.campo("O.Emissor :", rtrim(a("AH_OE_AIH")));
    f.campo("Enfermaria  : ", rtrim(a("AH_ENFERMARIA")));
    f.campo("Leito : ", rtrim(a("AH_LEITO")));
    f.campo("Lote : ", rtrim(a("AH_LOTE")));
    f.campo("CRC : ", rtrim(a("AH_CRC")));
    f.quebra();

    f.campo("Doc autorizador : ", rtrim(a("AH_AUTORIZADOR_DOC")));
    f.campo("Doc med resp:  ", rtrim(a("AH_MED_RESP_DOC")));
    f.campo("Doc diretor clínico : ", rtrim(a("AH_DIR_CLINICO_DOC")));
    f.campo("Doc médico solic :  ", rtrim(a("AH_MED_SOL_DOC")));
    f.quebra();

    const std::string cnes = rtrim(a("AH_CNES"));
    f.campo("CNES : ", cnes);
    // An empty caption puts the hospital's name right after the CNES value.
    f.campo("", hospital(a("AH_OE_GESTOR"), cnes, cmpt));
    f.campo("Gestor : ", rtrim(a("AH_OE_GESTOR")));
    f.quebra();

    f.campo("Paciente : ", anon(rtrim(a("AH_PACIENTE_NOME"))));
    f.campo("Doc : ", anon(rtrim(a("AH_PACIENTE_NUMERO_DOC"))));
    // The document type is printed even when the patient is not identified. Only the number is
    // masked.
    f.campo("Tipo doc. :  ", tipoDocumento(rtrim(a("AH_PACIENTE_IDENT_DOC"))));
    f.quebra();

    const std::string nac = rtrim(a("AH_PACIENTE_NACIONALIDADE"));
    f.campo("Data Nasc. : ", dataDMA(a("AH_PACIENTE_DT_NASCIMENTO")));
    f.campo("Sexo: ", rtrim(a("AH_PACIENTE_SEXO")));
    f.campo("Nacionalidade: ", desc("0029", nac, cmpt));
    f.campo("Prontuário: ", anon(rtrim(a("AH_PRONTUARIO"))));
    f.quebra();

    const std::string etnia = rtrim(a("AH_PACIENTE_ETNIA"));
    f.campo("Raça/Cor:", trim(desc("0026", rtrim(a("AH_PACIENTE_RACA_COR")), cmpt)));
    f.campo("Etnia : ", etnia + " - " + desc("0034", etnia, cmpt));
    f.quebra();

    f.campo("Responsável pac. :  ", anon(rtrim(a("AH_PACIENTE_NOME_RESP"))));
    f.campo("Nome da Mãe : ", anon(rtrim(a("AH_PACIENTE_NOME_MAE"))));
    f.quebra();

    const std::string endereco = trim(desc("0021", rtrim(a("AH_PACIENTE_TIPO_LOGR")), cmpt)) + " " +
                                 trim(a("AH_PACIENTE_LOGR")) + " " + trim(a("AH_PACIENTE_LOGR_NUMERO")) + " " +
                                 trim(a("AH_PACIENTE_LOGR_COMPL"));
    f.campo("Endereço :  ", anon(endereco));
    f.quebra();

    const std::string cep = rtrim(a("AH_PACIENTE_LOGR_CEP"));
    f.campo("Bairro:", anon(rtrim(a("AH_PACIENTE_LOGR_BAIRRO"))));
    f.campo("Município : ", municipio(rtrim(a("AH_PACIENTE_LOGR_MUNICIPIO"))));
    f.campo("UF : ", rtrim(a("AH_PACIENTE_LOGR_UF")));
    // A CEP "12345678" prints "12.345-678", or asterisks when not identifying.
    f.campo("CEP : ", anon(parte(cep, 1, 2) + "." + parte(cep, 3, 5) + "-" + parte(cep, 6, 8)));
    f.quebra();

    const std::string sol = rtrim(a("AH_PROC_SOLICITADO")), rea = rtrim(a("AH_PROC_REALIZADO"));
    f.campo("Procedimento solicitado : ", sol);
    f.campo("", nomeProcedimento(sol));
    f.campo("Muda Proc.?", rtrim(a("AH_ST_MUDA_PROC")) == "1" ? "Sim" : "Não");
    f.quebra();
    f.campo("Procedimento principal : ", rea);
    f.campo("", nomeProcedimento(rea));
    f.quebra();

    const struct {
        const char* rotulo;
        const char* coluna;
    } diagnosticos[] = {{"Diag. principal: ", "AH_DIAG_PRI"},
                        {"Diag. secundário: ", "AH_DIAG_SEC"},
                        {"Causas Complement :", "AH_DIAG_COMP"},
                        {"Causa Óbito: ", "AH_DIAG_OBITO"}};
    // Each diagnosis prints its code and description. The comparison by address breaks the row
    // after the second and the fourth, giving two diagnoses per row.
    for (const auto& dg : diagnosticos) {
        const std::string codigo = a(dg.coluna);
        f.campo(dg.rotulo, rtrim(codigo));
        f.campo("", cid(codigo));
        if (&dg == &diagnosticos[1] || &dg == &diagnosticos[3]) f.quebra();
    }

    const std::string car = rtrim(a("AH_CAR_INTERNACAO")), mod = rtrim(a("AH_MODALIDADE_INTERNACAO"));
    f.campo("Carater atendimento :", car + " - " + desc("0028", car, cmpt));
    f.campo("Modalidade : ", mod + " - " + desc("0008", mod, cmpt));
    f.quebra();

    const std::string mot = rtrim(a("AH_MOT_SAIDA"));
    f.campo("Data internação : ", dataDMA(a("AH_DT_INTERNACAO")));
    f.campo("Data saída : ", dataDMA(a("AH_DT_SAIDA")));
    // The exit reason is prefixed with six zeros before the description lookup, so "12" is looked
    // up as "00000012".
    f.campo("Mot saída :", mot + " - " + desc("0023", "000000" + mot, cmpt));
    f.quebra();

    const std::string lib = rtrim(a("AH_COD_SOL_LIB"));
    f.rotulo("Gerenciado por: " + rtrim(a("AH_GESTOR_DOC")));
    // Release code "000" means no release request and prints empty.
    f.campo("Solicitação de Liberação: ", lib == "000" ? std::string() : lib + " - " + desc("0030", lib, cmpt));
    f.quebra();

    f.campo("AIH anterior : ", numeroAnteriorPosterior(a("AH_NUM_AIH_ANT")));
    f.campo("AIH posterior : ", numeroAnteriorPosterior(a("AH_NUM_AIH_PROX")));
    f.quebra();

    // Four points below the last row, with a separating line two points above the band's bottom.
    b.setHeight(f.fim() + 4);
    b.line(0, b.height() - 2, largura_, b.height() - 2, 0.5);
    writer_.place(b);
}

void TQRLAIH14::laqueadura(const Registro& a) {
    // The whole section is skipped when the first contraceptive method is "00".
    if (rtrim(a("AH_LAQVAS_MET_CONTRACEP1")) == "00") return;
    Band b;
    Fluxo f(b, largura_, 2);
    f.rotulo("Laqueadura / Vasectomia:", kSecao);
    f.campo("Qtd. filhos : ", rtrim(a("AH_LAQVAS_QTD_FILHOS")));
    f.campo("Grau instrução : ", rtrim(a("AH_LAQVAS_GRAU_INSTRUC")));
    f.campo("CID indicação : ", rtrim(a("AH_LAQVAS_CID_INDICACAO")));
    f.campo("Met. contracep1 : ", rtrim(a("AH_LAQVAS_MET_CONTRACEP1")));
    f.campo("Met. contracep2 : ", rtrim(a("AH_LAQVAS_MET_CONTRACEP2")));
    f.campo("Gest. risco: ", rtrim(a("AH_LAQVAS_GESTACAO_RISCO")));
    b.setHeight(f.fim() + 2);
    writer_.place(b);
}

void TQRLAIH14::parto(const Registro& a) {
    // The birth section prints unless every count is "0" and the prenatal number is eleven zeros.
    const bool vazio = rtrim(a("AH_PARTO_QTD_NASC_VIVOS")) == "0" && rtrim(a("AH_PARTO_QTD_NASC_MORTOS")) == "0" &&
                       rtrim(a("AH_PARTO_QTD_ALTA")) == "0" && rtrim(a("AH_PARTO_QTD_TRAN")) == "0" &&
                       rtrim(a("AH_PARTO_QTD_OBITO")) == "0" && rtrim(a("AH_PARTO_NUM_PRENATAL")) == "00000000000";
    if (vazio) return;
    Band b;
    Fluxo f(b, largura_, 2);
    f.rotulo("Parto: ", kSecao);
    f.rotulo("Número de Nascidos ");
    f.campo("Vivos: ", rtrim(a("AH_PARTO_QTD_NASC_VIVOS")), 10);
    f.campo("Mortos: ", rtrim(a("AH_PARTO_QTD_NASC_MORTOS")), 10);
    f.rotulo("Número de Saídas ");
    f.campo("Altas: ", rtrim(a("AH_PARTO_QTD_ALTA")), 10);
    f.campo("Transf.:", rtrim(a("AH_PARTO_QTD_TRAN")), 10);
    f.campo("Óbitos: ", rtrim(a("AH_PARTO_QTD_OBITO")), 10);
    f.campo("Nº Pré-Natal: ", rtrim(a("AH_PARTO_NUM_PRENATAL")));
    b.setHeight(f.fim() + 2);
    writer_.place(b);
}

void TQRLAIH14::procedimentos(const DadosAih& d) {
    // Columns: Linha, Proced., CPF / CNS, CBO, CNES / CNPJ, Credor, Qtde, Cmpt, Descrição.
    // Wide enough for 15-digit documents (CNS, CNPJ) at the value font.
    const double x[] = {0, 26, 86, 170, 224, 306, 388, 418, 460};
    const double w[] = {25, 58, 82, 52, 80, 80, 28, 40, largura_ - 460};
    const char* titulos[] = {"Linha", "Proced.", "CPF / CNS", "CBO", "CNES / CNPJ", "Credor", "Qtde", "  Cmpt ", "Descrição"};
    int contador = 0;
    for (const auto& lp : d.procedimentos) {
        const Registro& p = lp.linha;
        // The heading is drawn with the line whose PA_INDX is "1", so it rides in the same band as
        // that line and cannot be separated from it by a page break.
        const bool primeira = rtrim(p("PA_INDX")) == "1";
        Band b;
        double y = 0;
        if (primeira) {
            b.text(0, 4, largura_, 14, "PROCEDIMENTOS REALIZADOS : ", kSecao);
            for (int i = 0; i < 9; ++i) b.text(x[i], 20, w[i], kLinha, titulos[i], kRotulo);
            y = 34;
        }
        b.setHeight(y + kLinha);
        // contador runs over all lines of the AIH, so the first, third and later odd-numbered
        // lines are shaded.
        if (contador++ % 2 == 0) b.rect(0, y, largura_, kLinha, kCinza);
        std::string cbo = rtrim(p("PA_PF_CBO"));
        const std::string equipe = rtrim(p("PA_PF_EQUIPE"));
        // The team after the occupation, when the line has one.
        if (!equipe.empty() && equipe != "0") cbo += "(" + equipe + ")";
        const std::string uti = rtrim(p("PA_CMPT_UTI"));
        const std::string valores[] = {rtrim(p("PA_INDX")),
                                       rtrim(p("PA_PROCEDIMENTO")),
                                       rtrim(p("PA_PF_DOC")),
                                       cbo,
                                       rtrim(p("PA_PJ_DOC")),
                                       rtrim(p("PA_EXEC_DOC")),
                                       rtrim(p("PA_PROCEDIMENTO_QTD")),
                                       uti == "000000" ? std::string() : mesAno(uti),
                                       procedimentoNaLinha(p("PA_PROCEDIMENTO"), rtrim(p("PA_CMPT")))};
        for (int i = 0; i < 9; ++i) b.text(x[i], y, w[i], kLinha, valores[i], kValor);
        writer_.place(b);
    }
}

namespace {
// Six value columns at the right edge of the page.
double colunaValor(double largura, int i) { return largura - 6 * 62 + i * 62; }
} // namespace

// Three heading rows. "Serviço Hospitalar" spans columns 0–1, and "Serviço Profissional" spans
// 2–5, split into Direto 2–3 and Rateado 4–5. Even columns are Próprio and odd ones Terceiro. The
// column of a value comes from colunaDoTipo.
void TQRLAIH14::cabecalhoValores(Band& b, double y) {
    const double x0 = colunaValor(largura_, 0);
    b.text(x0, y, 124, kLinha, "Serviço Hospitalar", kRotulo, Align::Center);
    b.text(x0 + 124, y, 248, kLinha, "Serviço Profissional", kRotulo, Align::Center);
    b.text(x0, y + kLinha, 124, kLinha, "Direto", kRotulo, Align::Center);
    b.text(x0 + 124, y + kLinha, 124, kLinha, "Direto", kRotulo, Align::Center);
    b.text(x0 + 248, y + kLinha, 124, kLinha, "Rateado", kRotulo, Align::Center);
    for (int i = 0; i < 6; ++i)
        b.text(colunaValor(largura_, i), y + 2 * kLinha, 60, kLinha, i % 2 == 0 ? "Próprio" : "Terceiro", kRotulo,
               Align::Right);
}

void TQRLAIH14::previa(const DadosAih& d, const Situacao& s) {
    const bool aprovada = rtrim(d.aih("AH_SITUACAO")) == "0";
    // The preview shows only when the AIH is not both approved and valued, and only if it has
    // preview rows.
    if ((aprovada && s.valoresCalculados) || d.previa.empty()) return;
    const std::string cmpt = cmptEscolhida_;
    bool titulo = false;
    for (const auto& r : d.previa) {
        Band b;
        double y = 0;
        if (!titulo) {
            b.text(0, 4, largura_, 14, "VALORES DA PRÉVIA : ", kSecao);
            cabecalhoValores(b, 4);
            // The first row sits below the section title and the three heading rows: 4 + 3×12 + 2
            // = 42.
            y = 4 + 3 * kLinha + 2;
            titulo = true;
        }
        b.setHeight(y + kLinha);
        const std::string g = rtrim(r("VPRV_GRUPO")), sg = rtrim(r("VPRV_SUBGRUPO")), fo = rtrim(r("VPRV_FO"));
        b.text(0, y, colunaValor(largura_, 0) - 4, kLinha, g + "." + sg + "." + fo + "-" + desc("0003", g + sg + fo, cmpt),
               kValor);
        // An indicator triple outside the six kinds gives -1, and the row then prints its group
        // description with no value.
        const int col = colunaDoTipo(rtrim(r("VPRV_IND_TIPO_VALOR")) + rtrim(r("VPRV_IND_RATEIO")) +
                                     rtrim(r("VPRV_IND_PRESTADOR")));
        if (col >= 0) {
            const db::Value* v = r.valor("SOMA");
            // SOMA may come back as a floating or an integer value, and anything else, null
            // included, prints as 0.
            const double soma = v && std::holds_alternative<double>(*v) ? std::get<double>(*v)
                                : v && std::holds_alternative<std::int64_t>(*v) ? static_cast<double>(std::get<std::int64_t>(*v))
                                                                                : 0.0;
            b.text(colunaValor(largura_, col), y, 60, kLinha, valor(soma), kValor, Align::Right);
        }
        writer_.place(b);
    }
}

void TQRLAIH14::motivos(const DadosAih& d, const Situacao& s) {
    // Rejection reasons print only when critique has run for this AIH and reasons exist.
    if (!s.criticaFeita || d.motivos.empty()) return;
    int contador = 0;
    bool titulo = false;
    for (const auto& r : d.motivos) {
        Band b;
        double y = 0;
        if (!titulo) {
            b.text(0, 4, 300, 14, "MOTIVOS DE REJEIÇÃO : ", kSecao);
            b.text(420, 4, 160, 14, "Conteúdo do campo", kRotulo);
            b.text(600, 4, 60, 14, "Linha :", kRotulo);
            y = 20;
            titulo = true;
        }
        b.setHeight(y + kLinha);
        if (contador++ % 2 == 0) b.rect(0, y, largura_, kLinha, kCinza);
        const std::string descricao = descricaoOuCodigo(r, "ER_COD");
        // Description and field content are cut to their boxes so they do not spill into the next
        // column.
        b.text(0, y, 416, kLinha, cortaTexto(descricao, 416, kValor), kValor);
        b.text(420, y, 176, kLinha, cortaTexto(rtrim(r("ER_COMPL")), 176, kValor), kValor);
        b.text(600, y, 60, kLinha, rtrim(r("ER_PA_INDX")), kValor);
        writer_.place(b);
    }
}

void TQRLAIH14::aprovados(const DadosAih& d, const Situacao& s) {
    // Approved values print only for an approved AIH whose values are calculated. With no value
    // groups, a single notice prints instead.
    if (!s.valoresCalculados || rtrim(d.aih("AH_SITUACAO")) != "0") return;
    if (d.grupos.empty()) {
        Band b(20);
        b.text(0, 4, largura_, 14, "ESTA AIH NÃO GERA VALORES APROVADOS", kSecao);
        writer_.place(b);
        return;
    }
    const std::string cmpt = cmptEscolhida_;
    shell::Money total;
    bool titulo = false;
    for (const auto& g : d.grupos) {
        Band b;
        double y = 0;
        if (!titulo) {
            b.text(0, 4, largura_, 14, "VALORES APROVADOS : ", kSecao);
            cabecalhoValores(b, 4);
            y = 4 + 3 * kLinha + 2;
            titulo = true;
        }
        b.setHeight(y + kLinha);
        const std::string gr = rtrim(g.grupo("PA_GRUPO")), sg = rtrim(g.grupo("PA_SUBGRUPO")),
                          fo = rtrim(g.grupo("PA_FO"));
        b.text(0, y, colunaValor(largura_, 0) - 4, kLinha,
               gr + "." + sg + "." + fo + "-" + desc("0003", gr + sg + fo, cmpt), kValor);
        for (int i = 0; i < 6; ++i) {
            // A kind with no sum for this group leaves its column blank and adds nothing to the
            // total.
            if (!g.somas[i]) continue;
            total += *g.somas[i];
            b.text(colunaValor(largura_, i), y, 60, kLinha, valor(*g.somas[i]), kValor, Align::Right);
        }
        writer_.place(b);
    }
    // The total line prints only when the sum across all groups and kinds is positive.
    if (total > shell::Money{}) {
        Band b(16);
        b.text(largura_ - 300, 2, 300, kLinha, "VALOR TOTAL : " + shell::fmt::amount(total), kRotulo, Align::Right);
        writer_.place(b);
    }
}

void TQRLAIH14::opm(const DadosAih& d) {
    // OPM prints only when "Emite dados de OPM" is ticked. The records come from each procedure
    // line in line order.
    if (!opcoes_.dadosOpm) return;
    const double x[] = {0, 40, 150, 240, 340, 440, 560};
    const double w[] = {36, 106, 86, 96, 96, 116, largura_ - 560};
    const char* titulos[] = {"Linha", "Nota Fiscal", "CNPJ Fornecedor", "Lote", "Serie", "Reg. ANVISA", "CNPJ Fabricante"};
    int contador = 0;
    bool titulo = false;
    for (const auto& lp : d.procedimentos) {
        for (std::size_t k = 0; k < lp.opm.size(); ++k) {
            const Registro& o = lp.opm[k];
            Band b;
            double y = 0;
            // The heading goes with the first OPM record, whichever line holds it.
            if (!titulo) {
                titulo = true;
                b.text(0, 4, largura_, 14, "DADOS DE OPM : ", kSecao);
                for (int i = 0; i < 7; ++i) b.text(x[i], 20, w[i], kLinha, titulos[i], kRotulo);
                y = 34;
            }
            b.setHeight(y + kLinha);
            if (contador++ % 2 == 0) b.rect(0, y, largura_, kLinha, kCinza);
            // Leading zeros are stripped from every column but the supplier's CNPJ, which prints
            // trimmed only.
            auto sz = [&](const char* c) { return shell::TiraZerosEsquerda(trim(o(c))); };
            const std::string valores[] = {sz("OPM_LINHA"), sz("OPM_NOTA_FISCAL"), trim(o("OPM_CNPJ_FORN")),
                                           sz("OPM_LOTE"),  sz("OPM_SERIE"),       sz("OPM_ANVISA_REGISTRO"),
                                           sz("OPM_CNPJ_FABR")};
            for (int i = 0; i < 7; ++i) b.text(x[i], y, w[i], kLinha, valores[i], kValor);
            writer_.place(b);
        }
    }
}

void TQRLAIH14::registroCivil(const DadosAih& d) {
    // Civil registry prints only when its tick box is set.
    if (!opcoes_.registroCivil) return;
    for (const auto& r : d.registroCivil) {
        auto sz = [&](const char* c) { return shell::TiraZerosEsquerda(trim(r(c))); };
        // The heading and the registry line number appear only with entry 1 of a line. Later
        // entries show just their own number.
        const bool primeiro = trim(r("RC_INDX")) == "1";
        Band b;
        double y = 0;
        if (primeiro) {
            b.text(0, 4, largura_, 14, "DADOS DE REGISTRO CIVIL : ", kSecao);
            b.text(0, 20, 30, kLinha, "Linha", kRotulo);
            b.text(34, 20, 30, kLinha, "Num.", kRotulo);
            y = 34;
        }
        if (primeiro) b.text(0, y, 30, kLinha, sz("RC_LINHA"), kValor);
        b.text(34, y, 30, kLinha, sz("RC_INDX"), kValor);
        // The fields flow from x 70 on the entry's row and may wrap below it. The band's height
        // follows the last row used.
        Fluxo f(b, largura_, y, 70);
        f.campo("Nome:", rtrim(r("RC_NOME")));
        f.campo("Cartório:", sz("RC_RAZSOC_CART"));
        f.campo("Livro:", sz("RC_LIVRO"));
        f.campo("Folha:", sz("RC_FOLHA"));
        f.campo("Termo:", sz("RC_TERMO"));
        f.campo("N. DN:", sz("RC_NUM_DEC_NASC"));
        f.campo("Data Emissão:", dataDMA(sz("RC_DT_EMISSAO_RN")));
        f.campo("Matricula:", sz("RC_MATRICULA"));
        b.setHeight(f.fim() + 2);
        writer_.place(b);
    }
}

void TQRLAIH14::mensagens(const DadosAih& d, const Situacao& s) {
    const bool aprovada = rtrim(d.aih("AH_SITUACAO")) == "0";
    // Messages print only for an approved, valued AIH that has value groups, that is, after the
    // approved-values table.
    if (!aprovada || !s.valoresCalculados || d.grupos.empty() || d.mensagens.empty()) return;
    bool primeira = true;
    for (const auto& m : d.mensagens) {
        Band b(kLinha + 4);
        if (primeira) {
            b.line(0, 1, largura_, 1, 0.5);
            // The caption is singular for one message and plural otherwise, drawn under a rule on
            // the first message only.
            b.text(0, 3, 70, kLinha, d.mensagens.size() == 1 ? "Observação : " : "Observações: ", kRotulo);
        }
        const std::string descricao = descricaoOuCodigo(m, "AMS_COD");
        b.text(72, 3, largura_ - 72, kLinha, cortaTexto(descricao + "  " + rtrim(m("AMS_COMPL")), largura_ - 72, kValor),
               kValor);
        writer_.place(b);
        primeira = false;
    }
}

void TQRLAIH14::advertencias(const DadosAih& d) {
    // Warnings print whatever the AIH's situation or options.
    for (const auto& a : d.advertencias) {
        Band b(kLinha + 2);
        const std::string descricao = descricaoOuCodigo(a, "AD_COD");
        b.text(0, 1, largura_, kLinha, cortaTexto("Advertência : " + descricao, largura_, kValor), kValor);
        writer_.place(b);
    }
}

void TQRLAIH14::imprime(const DadosAih& d) {
    // Settled anew for every AIH: the two states, the total and the section headings.
    const Situacao s = situacaoDa(d.aih, estado_);
    // The sections print in this order. Each decides for itself whether it appears and places its
    // own bands.
    identificacao(d, s);
    laqueadura(d.aih);
    parto(d.aih);
    procedimentos(d);
    previa(d, s);
    motivos(d, s);
    aprovados(d, s);
    opm(d);
    registroCivil(d);
    mensagens(d, s);
    advertencias(d);
}

// Call once, after the last imprime. The report is moved out, so the object holds no report
// afterwards.
PreparedReport TQRLAIH14::termina() {
    writer_.finish();
    return std::move(report_);
}

} // namespace zav::reports::laih14
