#include "reports/laih25/dados_aih.hpp"

#include "error.hpp"
#include "reports/definicoes/opcao_definicao.hpp"
#include "reports/framework/name_cache.hpp"
#include "reports/framework/report_run.hpp"
#include "shell/lookups.hpp"

#include <algorithm>
#include <memory>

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

// The value of a field as it prints after its caption; `coluna` the position of its column in
// the row.
std::string valorDoCampo(const Campo& c, const Row& r, std::size_t coluna, Print& pr) {
    if (c.conversao == Conversao::Valor) return valorImpresso(r.real(kColunaValor));
    // The column's text as the engine gave it, read in place when it is text (every conversion
    // trims it again).
    std::string apoio;
    const auto* texto = std::get_if<std::string>(&r.values()[coluna]);
    const std::string_view bruto = texto ? std::string_view(*texto) : std::string_view(apoio = r.text(coluna));
    switch (c.conversao) {
    case Conversao::Procedimento: return pr.names.procedimento(util::trim(bruto));
    case Conversao::Descricao: {
        const std::string& d = pr.names.codigo(std::string(c.tabela), std::string(c.prefixo) + util::trim(bruto));
        return d.empty() ? std::string(shell::kNaoEncontrado) : d;
    }
    default: return converteFixo(c.conversao, bruto);
    }
}

// What the bands of one run share: the columns of the fields found once in the statement's
// columns, and the values of the row just printed, which its spreadsheet row takes again (the
// engine fills a row's spreadsheet values right after its detail band).
struct Linha {
    const RowColumns* colunas = nullptr;
    std::vector<std::size_t> posicoes;
    std::vector<std::size_t> letras;  // characters of each field's caption
    std::vector<std::string> valores;
};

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
            linha->letras.clear();
            for (const Campo* c : campos) {
                linha->posicoes.push_back(static_cast<std::size_t>(r.columns().index(c->coluna)));
                linha->letras.push_back(util::characters(c->legenda));
            }
        }
        linha->valores.resize(campos.size());
        b.text(0, 0, kXTexto - 4, kLinhaTexto, r.text("AH_NUM_AIH"), kAih);
        double y = 0;
        auto poe = [&](std::string&& t) {
            b.text(kXTexto, y, pr.width - kXTexto, kLinhaTexto, std::move(t), kTexto);
            y += kLinhaTexto;
        };
        Fluxo fluxo([&](std::string&& l) {
            if (l.size() <= kLargura || util::characters(l) <= kLargura) return poe(std::move(l));
            for (auto& parte : quebraLinha(std::move(l))) poe(std::move(parte));
        });
        for (std::size_t i = 0; i < campos.size(); ++i) {
            linha->valores[i] = valorDoCampo(*campos[i], r, linha->posicoes[i], pr);
            fluxo.peca(campos[i]->legenda, linha->valores[i], linha->letras[i]);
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
        d.data.push_back({std::string(c->legenda), ColumnType::Text, {},
                          [linha, i](const Row&, Print&) {
                              // The value printed last, trimmed where it lies and moved out: the
                              // next admission writes it anew.
                              std::string& v = linha->valores.at(i);
                              while (!v.empty() && util::isBlank(v.back())) v.pop_back();
                              std::size_t inicio = 0;
                              while (inicio < v.size() && util::isBlank(v[inicio])) ++inicio;
                              v.erase(0, inicio);
                              return db::Value(std::move(v));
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
