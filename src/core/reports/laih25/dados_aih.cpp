#include "reports/laih25/dados_aih.hpp"

#include "error.hpp"
#include "reports/definicoes/opcao_definicao.hpp"
#include "reports/framework/name_cache.hpp"
#include "reports/framework/report_run.hpp"
#include "shell/lookups.hpp"
#include "util/text.hpp"

#include <algorithm>
#include <functional>
#include <memory>
#include <string_view>
#include <unordered_map>

namespace zav::reports::laih25 {

namespace {

const Font kGrupo{"Arial", 9, true}, kTitulo{"Arial", 8, true}, kAih{"Arial", 8};
// The flowed text is fixed pitch so that its 132 columns line up from one admission to the next.
const Font kTexto{"Courier New", 8};
constexpr double kLinhaTexto = 11;  // a line of the flowed text
constexpr double kXTexto = 104;     // the flowed text starts right of the AIH number

// Keys the report groups and orders by, read whatever fields are chosen.
const char* const kChaves[] = {"AH_OE_GESTOR", "AH_MUN_HOSP", "AH_CNES", "AH_NUM_AIH", "AH_CMPT"};

bool temValor(const std::vector<const Campo*>& campos) {
    return std::any_of(campos.begin(), campos.end(), [](const Campo* c) { return c->conversao == Conversao::Valor; });
}

// Hashing by view, so that a code read in place finds its text without a string made for it.
struct HashTexto {
    using is_transparent = void;
    std::size_t operator()(std::string_view t) const noexcept { return std::hash<std::string_view>{}(t); }
};

// A field's value in a row: as it prints after its caption (six blanks follow it) and as the
// spreadsheet takes it (trimmed; the fixed lists pad theirs), with its printed characters. The
// views lie in the row's own values, in the field's converted text or in a code's kept text:
// they hold until the next row, after the row's spreadsheet cells are taken.
struct Valor {
    std::string_view impresso, planilha;
    std::size_t letras = 0;
    void de(std::string_view v) {
        impresso = v;
        planilha = util::trimView(v);
        letras = util::characters(v);
    }
};
constexpr std::size_t kBrancos = 6;

// The text of a code kept for the run, and its value (views into the text).
struct TextoDeCodigo {
    std::string texto;
    Valor valor;
};

// The texts of a coded field's codes met so far. Most coded fields have a handful of codes,
// compared in a short list; a field with many (procedures) goes on in a hash table. A text
// kept never moves for the run (the list's room is reserved, the table's entries are nodes).
class Codigos {
public:
    Codigos() { poucos_.reserve(kPoucos); }
    const Valor* busca(std::string_view codigo) const {
        if (!muitos_.empty()) {
            const auto it = muitos_.find(codigo);
            if (it != muitos_.end()) return &it->second.valor;
        }
        for (const auto& [c, t] : poucos_)
            if (c == codigo) return &t.valor;
        return nullptr;
    }
    const Valor& guarda(std::string_view codigo, std::string texto) {
        TextoDeCodigo& t = poucos_.size() < kPoucos
                               ? poucos_.emplace_back(std::string(codigo), TextoDeCodigo{std::move(texto), {}}).second
                               : muitos_.emplace(std::string(codigo), TextoDeCodigo{std::move(texto), {}}).first->second;
        t.valor.de(t.texto);  // once the text is where it stays
        return t.valor;
    }

private:
    static constexpr std::size_t kPoucos = 12;
    std::vector<std::pair<std::string, TextoDeCodigo>> poucos_;
    std::unordered_map<std::string, TextoDeCodigo, HashTexto, std::equal_to<>> muitos_;
};

// What the bands of one run share: the columns of the fields found once in the statement's
// columns, each field's "caption : "; the values of the row just printed, which its spreadsheet
// row takes again (the engine fills a row's spreadsheet values right after its detail band);
// and, for each coded field (a lookup or a fixed list), the text of every code met so far.
struct Linha {
    const RowColumns* colunas = nullptr;
    std::vector<std::size_t> posicoes;
    std::vector<std::string> legendas;     // "caption : "
    std::vector<std::size_t> letras;       // its characters
    std::vector<Valor> atuais;             // each field's value in this row
    std::vector<std::string> convertidos;  // each field's own converted text in this row
    std::vector<Codigos> codigos;
};

bool codificado(Conversao c) { return c != Conversao::Texto && c != Conversao::Data && c != Conversao::Valor; }

// The text of a coded field's code (trimmed): a name looked up or a fixed list's text.
std::string textoDoCodigo(const Campo& c, std::string_view codigo, Print& pr) {
    switch (c.conversao) {
    case Conversao::Procedimento: return pr.names.procedimento(std::string(codigo));
    case Conversao::Descricao: {
        const std::string& d = pr.names.codigo(std::string(c.tabela), std::string(c.prefixo) + std::string(codigo));
        return d.empty() ? std::string(shell::kNaoEncontrado) : d;
    }
    default: return converteFixo(c.conversao, codigo);
    }
}

// Sets linha.atuais[i], field i's value in the row.
void escreveValor(Linha& linha, std::size_t i, const Campo& c, const Row& r, Print& pr) {
    Valor& valor = linha.atuais[i];
    std::string& proprio = linha.convertidos[i];
    if (c.conversao == Conversao::Valor) {
        proprio = valorImpresso(r.real(kColunaValor));
        return valor.de(proprio);
    }
    // The column's text as the engine gave it, read in place when it is text.
    std::string apoio;
    const auto* texto = std::get_if<std::string>(&r.values()[linha.posicoes[i]]);
    const std::string_view bruto =
        util::trimView(texto ? std::string_view(*texto) : std::string_view(apoio = r.text(linha.posicoes[i])));
    if (codificado(c.conversao)) {
        auto& vistos = linha.codigos[i];
        const Valor* v = vistos.busca(bruto);
        valor = v ? *v : vistos.guarda(bruto, textoDoCodigo(c, bruto, pr));
        return;
    }
    if (c.conversao == Conversao::Texto) {
        if (texto) return valor.de(bruto);  // in the row itself
        proprio.assign(bruto);
        return valor.de(proprio);
    }
    converteFixo(proprio, c.conversao, bruto);
    valor.de(proprio);
}

// A total footer: its caption and the value total of the admissions under it.
BandFill rodape(const char* titulo) {
    return [titulo](Band& b, const Row&, Print& pr) {
        const double x = kXTexto;
        b.line(x, 0, x + 260, 0, 0.5);
        b.text(x, 2, 150, 12, titulo, kTitulo);
        b.text(x + 150, 2, 110, 12, valorImpresso(pr.totals->sum("valor")), kTexto, Align::Right);
    };
}

} // namespace

std::vector<const Campo*> camposDe(const std::vector<std::string>& legendas) {
    std::vector<const Campo*> out;
    for (const auto& l : legendas) {
        const Campo* c = campoPorLegenda(l);
        if (!c) throw zav::Error("definição inválida: \"" + l + "\" não é um campo do relatório");
        out.push_back(c);
    }
    return out;
}

std::string consulta(const std::vector<const Campo*>& campos, const AdvancedFilter& filtro) {
    std::vector<std::string> colunas(std::begin(kChaves), std::end(kChaves));
    for (const Campo* c : campos) {
        if (c->conversao == Conversao::Valor) continue;
        const std::string col(c->coluna);
        if (std::find(colunas.begin(), colunas.end(), col) == colunas.end()) colunas.push_back(col);
    }
    std::string sql = "select ";
    for (std::size_t i = 0; i < colunas.size(); ++i) sql += (i ? ", " : "") + colunas[i];
    // An admission is its manager, competência and sequence: its value is the sum of the lines
    // of that key (zero without any line).
    if (temValor(campos))
        sql += ", coalesce((select sum(pa_valor) from tb_pa where pa_oe_gestor = tb_aih.ah_oe_gestor and "
               "pa_seq_princ = tb_aih.ah_seq and pa_cmpt = tb_aih.ah_cmpt), 0) as " +
               std::string(kColunaValor);
    sql += " from tb_aih where AH_CMPT = :pCMPT and ";
    // A filter on the procedure lines asks whether the admission has such a line, so that an
    // admission prints once however many of its lines match.
    if (filtro.ativo)
        sql += filtro.usaPA ? " exists (select 1 from tb_pa where " + filtro.sql + " 1 = 1) and " : filtro.sql;
    sql += " AH_OE_GESTOR like :pGestor and AH_MUN_HOSP like :pMun and AH_CNES like :pCnes "
           "order by AH_OE_GESTOR, AH_MUN_HOSP, AH_CNES, AH_NUM_AIH";
    return sql;
}

void monta(ReportDefinition& d, const std::vector<const Campo*>& campos, const AdvancedFilter& filtro) {
    d.query.sql = consulta(campos, filtro);
    d.query.gestorParam = "pGestor";
    d.query.munParam = "pMun";
    d.query.cnesParam = "pCnes";

    GroupDef gestor{"gestor", {"AH_OE_GESTOR"}};
    gestor.newPage = true;
    gestor.headerHeight = 20;
    gestor.keepWithNext = 36 + kLinhaTexto;
    gestor.header = [](Band& b, const Row& r, Print& pr) {
        b.text(0, 3, pr.width, 14, cortaTexto(tituloGestor(r.text("AH_OE_GESTOR"), pr.names), pr.width, kGrupo), kGrupo);
    };
    GroupDef municipio{"municipio", {"AH_MUN_HOSP"}};
    municipio.headerHeight = 18;
    municipio.keepWithNext = 18 + kLinhaTexto;
    municipio.header = [](Band& b, const Row& r, Print& pr) {
        b.text(0, 2, pr.width, 14, cortaTexto(tituloMunicipio(r.text("AH_MUN_HOSP"), pr.names), pr.width, kGrupo),
               kGrupo);
    };
    GroupDef cnes{"cnes", {"AH_CNES"}};
    cnes.headerHeight = 18;
    cnes.keepWithNext = kLinhaTexto;
    cnes.header = [](Band& b, const Row& r, Print& pr) {
        const std::string h = r.text("AH_CNES");
        b.text(0, 2, pr.width, 14,
               cortaTexto("CNES: " + h + " - " + pr.names.hospital(r.text("AH_OE_GESTOR"), h), pr.width, kTitulo),
               kTitulo);
    };
    // The totals print only for a definition that prints the value.
    if (temValor(campos)) {
        d.totals = {{"valor", kColunaValor, Aggregate::Sum, ValueFormat::Money, {}}};
        cnes.footerHeight = 16;
        cnes.footer = rodape("Total CNES");
        municipio.footerHeight = 16;
        municipio.footer = rodape("Total Municipio ");
        gestor.footerHeight = 16;
        gestor.footer = rodape("Total Gestor");
    }
    d.groups = {gestor, municipio, cnes};

    d.detailHeight = kLinhaTexto;
    auto linha = std::make_shared<Linha>();
    d.detail = [campos, linha](Band& b, const Row& r, Print& pr) {
        if (linha->colunas != &r.columns()) {
            linha->colunas = &r.columns();
            linha->posicoes.clear();
            linha->legendas.clear();
            linha->letras.clear();
            for (const Campo* c : campos) {
                linha->posicoes.push_back(static_cast<std::size_t>(r.columns().index(c->coluna)));
                linha->legendas.push_back(std::string(c->legenda) + " : ");
                linha->letras.push_back(util::characters(linha->legendas.back()));
            }
            linha->atuais.resize(campos.size());
            linha->convertidos.resize(campos.size());
            linha->codigos.resize(campos.size());
        }
        b.text(0, 0, kXTexto - 4, kLinhaTexto, r.text("AH_NUM_AIH"), kAih);
        double y = 0;
        auto poe = [&](std::string&& t) {
            b.text(kXTexto, y, pr.width - kXTexto, kLinhaTexto, std::move(t), kTexto);
            y += kLinhaTexto;
        };
        Fluxo fluxo(
            [&](std::string&& l, std::size_t letras) {
                if (letras <= kLargura) return poe(std::move(l));
                for (auto& parte : quebraLinha(std::move(l))) poe(std::move(parte));
            },
            [&b] { return b.spareText(); });
        for (std::size_t i = 0; i < campos.size(); ++i) {
            escreveValor(*linha, i, *campos[i], r, pr);
            const Valor& v = linha->atuais[i];
            fluxo.junta(linha->legendas[i], linha->letras[i], v.impresso, v.letras, kBrancos);
        }
        fluxo.fim();
        b.setHeight(std::max(y, kLinhaTexto) + 3);
    };

    d.data = {{"Gestor", ColumnType::Text, "AH_OE_GESTOR"},
              {"Município", ColumnType::Text, "AH_MUN_HOSP"},
              {"CNES", ColumnType::Text, "AH_CNES"},
              {"AIH", ColumnType::Text, "AH_NUM_AIH"}};
    for (std::size_t i = 0; i < campos.size(); ++i) {
        const Campo* c = campos[i];
        if (c->conversao == Conversao::Valor) {
            d.data.push_back({std::string(c->legenda), ColumnType::Money, kColunaValor});
            continue;
        }
        d.data.push_back({std::string(c->legenda), ColumnType::Text, {}, {},
                          [linha, i](const Row&, Print&) {
                              // The value printed last, trimmed (the fixed lists pad theirs).
                              return linha->atuais[i].planilha;
                          }});
    }
}

ReportDefinition definicao() {
    ReportDefinition d;
    d.code = kCodigo;
    d.filterFooter = true;
    d.filterOrigin = "laih25";
    d.options = {definicoes::opcaoDefinicao()};
    d.byRun = [](ReportDefinition& def, RunContext& ctx) {
        std::vector<const Campo*> escolhidos;
        if (const auto itens = definicoes::itensDaExecucao(definicoes::Familia::Laih25, ctx)) {
            escolhidos = camposDe(*itens);
        } else {
            for (const auto& c : campos()) escolhidos.push_back(&c);
        }
        monta(def, escolhidos, ctx.filtro);
    };
    return d;
}

} // namespace zav::reports::laih25
