#include "reports/laih13/apresentado_programado.hpp"

#include "db/session.hpp"
#include "db/statement.hpp"
#include "reports/framework/name_cache.hpp"
#include "reports/framework/report_run.hpp"
#include "shell/format.hpp"
#include "shell/text_functions.hpp"

#include <array>
#include <cmath>
#include <limits>
#include <memory>

namespace zav::reports::laih13 {

namespace {

// A specialty code as a number; 0 when it is not one.
#define ZAV_NUMERO(col) "(case when trim(" col ") similar to '[0-9]+' then cast(trim(" col ") as integer) else 0 end)"

// One row per specialty line: the approved values of the month's approved AIHs of a manager's
// hospital and specialty, medium (any complexity but "03") and high. The hospital, its
// municipality and its name are the manager's (another manager may hold the same CNES) as
// registered in the month; a hospital not registered in the month still prints, under
// municipality "000000". Names come for the order only.
const char* const kAprovados =
    "select b.*, coalesce((select m.mun_nome from tb_mun m where m.mun_cod = b.HA_MN_COD), '') MUN_NOME from ("
    "select a.GESTOR, a.PA_CNES, a.ESPECIALIDADE, a.APROV_MEDIA, a.APROV_ALTA, "
    "coalesce((select first 1 h.ha_mn_cod from tb_ha h where h.ha_oe_gestor = a.GESTOR and h.ha_cnes = a.PA_CNES "
    "and h.ha_cmpt_ini <= :pCMPT and h.ha_cmpt_fim >= :pCMPT order by h.ha_cmpt_ini desc), '000000') HA_MN_COD, "
    "coalesce((select first 1 h.ha_razao from tb_ha h where h.ha_oe_gestor = a.GESTOR and h.ha_cnes = a.PA_CNES "
    "and h.ha_cmpt_ini <= :pCMPT and h.ha_cmpt_fim >= :pCMPT order by h.ha_cmpt_ini desc), '') HA_RAZAO, "
    "coalesce((select g.ge_nome from tb_gestor g where g.ge_cod_oe = a.GESTOR), '') GE_NOME, "
    "coalesce((select first 1 c.c_d_descricao from tb_c_d c where c.c_d_cod_tab = '0007' "
    "and c.c_d_cmpt_ini <= :pCMPT and c.c_d_cmpt_fim >= :pCMPT and " ZAV_NUMERO("c.c_d_cod_item")
    " = a.ESPECIALIDADE), '') DS_ESPECIALIDADE "
    "from (select PA_OE_GESTOR GESTOR, PA_CNES, " ZAV_NUMERO("AH_ESPECIALIDADE") " ESPECIALIDADE, "
    "sum(case when AH_COMPLEXIDADE = '03' then 0 else PA_VALOR end) APROV_MEDIA, "
    "sum(case when AH_COMPLEXIDADE = '03' then PA_VALOR else 0 end) APROV_ALTA "
    "from TB_PA join TB_AIH on (AH_OE_GESTOR = PA_OE_GESTOR and AH_CMPT = PA_CMPT and AH_SEQ = PA_SEQ_PRINC) "
    "where PA_CMPT = :pCMPT and AH_SITUACAO = '0' and PA_OE_GESTOR like :pGECOD and PA_CNES like :pCNES "
    "group by 1, 2, 3) a) b "
    "where b.HA_MN_COD like :pMUNCOD "
    "order by b.GE_NOME, b.GESTOR, 10, b.HA_MN_COD, b.HA_RAZAO, b.PA_CNES, b.DS_ESPECIALIDADE, b.ESPECIALIDADE";

// A manager's ceilings valid in the month (read manager by manager, through the table's key).
const char* const kTetos =
    "select TE_OE_GESTOR, TE_CNES, TE_EL_COD, TE_COMPLEXIDADE, TE_VALOR from TB_TETO "
    "where TE_OE_GESTOR = :pOEGESTOR and TE_CMPT_INI <= :pCMPT and TE_CMPT_FIM >= :pCMPT "
    "order by TE_CMPT_INI";

// The prévia values of all the month's AIHs (whatever their situation) per manager, hospital,
// specialty and complexity; the hospital selected by its manager's registration in the month.
const char* const kApresentados =
    "select AH_OE_GESTOR, AH_CNES, " ZAV_NUMERO("AH_ESPECIALIDADE") " ESPECIALIDADE, AH_COMPLEXIDADE, "
    "sum(VPRV_VALOR) VALOR "
    "from TB_AIH join TB_VPRV on (VPRV_OE_GESTOR = AH_OE_GESTOR and VPRV_CMPT = AH_CMPT and VPRV_SEQ_PRINC = AH_SEQ "
    "and VPRV_NUM_AIH = AH_NUM_AIH and VPRV_CNES = AH_CNES) "
    "where AH_CMPT = :pCMPT and AH_OE_GESTOR like :pGECOD and AH_CNES like :pCNES "
    "and coalesce((select first 1 h.ha_mn_cod from tb_ha h where h.ha_oe_gestor = AH_OE_GESTOR and h.ha_cnes = AH_CNES "
    "and h.ha_cmpt_ini <= :pCMPT and h.ha_cmpt_fim >= :pCMPT order by h.ha_cmpt_ini desc), '000000') like :pMUNCOD "
    "group by 1, 2, 3, 4";

#undef ZAV_NUMERO

std::int64_t cents(double v) { return std::llround(v * 100); }

// A specialty line's label: its description, or its code ("ESPECIALIDADE 05") when the month's
// code table has none.
std::string rotuloEspecialidade(const Row& r) {
    const std::string desc = r.trimmed("DS_ESPECIALIDADE");
    if (!desc.empty()) return desc;
    return "ESPECIALIDADE " + shell::lpad(std::to_string(r.integer("ESPECIALIDADE")), 2, '0');
}

// The six measures of a line: presented, programmed and approved, medium then high.
enum Medida { ApresMedia, ProgMedia, AprovMedia, ApresAlta, ProgAlta, AprovAlta };
const std::array<const char*, 6> kMedidas = {"apresMedia", "progMedia", "aprovMedia",
                                             "apresAlta",  "progAlta",  "aprovAlta"};

// What a run keeps: the ceilings with the presented amounts, and the hospitals whose whole
// ceiling has been counted (per measure) when their manager does not program by specialty.
struct Estado {
    Tetos tetos;
    std::array<std::set<std::string>, 6> contados;
};

// A line's programmed or presented amount, in reais. By specialty: the line's own ceiling.
// Otherwise the hospital's whole ceiling, counted on the hospital's first line only.
double medida(Estado& e, const Row& r, Medida m) {
    const std::string g = r.text("GESTOR"), c = r.trimmed("PA_CNES");
    const int classe = m < ApresAlta ? 2 : 3;
    Tetos::Chave k{g, c, 0, classe};
    if (e.tetos.porEspecialidade(g)) {
        k.especialidade = r.integer("ESPECIALIDADE");
    } else if (!e.contados[m].insert(g + "|" + c).second) {
        return 0;
    }
    const auto* v = e.tetos.find(k);
    if (!v) return 0;
    return static_cast<double>(m == ProgMedia || m == ProgAlta ? v->programado : v->apresentado) / 100;
}

const Font kGrupo{"Arial", 9, true}, kTitulo{"Arial", 7, true}, kNormal{"Arial", 8};
constexpr double kLinha = 13;
constexpr double kValor = 78, kPerc = 50;
constexpr double kBloco = 3 * kValor + kPerc;

// Where the columns stand: the two blocks at the right of the page.
struct Colunas {
    double width;
    double bloco(int b) const { return width - 2 * kBloco + b * kBloco; }
    double x(int b, int i) const { return bloco(b) + i * kValor; }  // i = 0..3 (3: Perc)
    double w(int i) const { return i == 3 ? kPerc : kValor; }
};

// The percentage: approved over programmed; blank when nothing is programmed.
std::string percentual(double aprovado, double programado) {
    return programado > 0 ? shell::fmt::number(aprovado / programado * 100, 2) : std::string();
}

// A line's eight figures from totals.
void figuras(Band& b, double y, const Totals& t, const Colunas& c, const Font& f) {
    for (int bl = 0; bl < 2; ++bl) {
        const int base = bl * 3;
        for (int i = 0; i < 3; ++i)
            b.text(c.x(bl, i), y, kValor, kLinha, t.text(kMedidas[static_cast<std::size_t>(base + i)]), f, Align::Right);
        const std::string perc = percentual(t.sum(kMedidas[static_cast<std::size_t>(base + 2)]),
                                            t.sum(kMedidas[static_cast<std::size_t>(base + 1)]));
        if (!perc.empty()) b.text(c.x(bl, 3), y, kPerc, kLinha, perc, f, Align::Right);
    }
}

BandFill rodape(std::string titulo, bool regua) {
    return [titulo, regua](Band& b, const Row&, Print& pr) {
        const Colunas c{pr.width};
        if (regua) b.line(0, 1, pr.width, 1, 0.5);
        b.text(0, 3, c.bloco(0) - 4, kLinha, titulo, kTitulo);
        figuras(b, 3, *pr.totals, c, kTitulo);
    };
}

} // namespace

// ---------------------------------------------------------------------------------------------

void Tetos::clear() {
    rows_.clear();
    apresentados_.clear();
}

void Tetos::teto(const Chave& k, std::int64_t c) { rows_[k] = Valores{c, 0}; }

void Tetos::apresentado(const Chave& k, std::int64_t c) { apresentados_[k] += c; }

void Tetos::merge() {
    std::set<std::string> comTeto;
    for (const auto& [k, v] : rows_) comTeto.insert(k.gestor);
    for (const auto& [k, soma] : apresentados_) {
        if (auto it = rows_.find(k); it != rows_.end()) {
            it->second.apresentado += soma;
        } else if (auto h = rows_.find(Chave{k.gestor, k.cnes, 0, k.classe}); h != rows_.end()) {
            h->second.apresentado += soma;
        } else if (!comTeto.count(k.gestor)) {
            rows_[k] = Valores{0, soma};
        }
    }
    apresentados_.clear();
}

const Tetos::Valores* Tetos::find(const Chave& k) const {
    const auto it = rows_.find(k);
    return it == rows_.end() ? nullptr : &it->second;
}

bool Tetos::porEspecialidade(const std::string& gestor) const {
    const auto it = rows_.lower_bound(Chave{gestor, "", std::numeric_limits<std::int64_t>::min(), 0});
    return it != rows_.end() && it->first.gestor == gestor && it->first.especialidade > 0;
}

int Tetos::classe(const std::string& complexidade) {
    const std::string t = trim(complexidade);
    int n = 0;
    if (!t.empty() && t.find_first_not_of("0123456789") == std::string::npos && t.size() < 9) n = std::stoi(t);
    return std::max(n, 2);
}

ReportDefinition definicao() {
    ReportDefinition d;
    d.code = "LAIH13";
    d.query.sql = kAprovados;
    d.query.gestorParam = "pGECOD";
    d.query.munParam = "pMUNCOD";
    d.query.cnesParam = "pCNES";
    d.query.independentSelection = true;

    auto estado = std::make_shared<Estado>();
    // Before the lines: the month's ceilings, then the presented amounts merged into them.
    d.beforeRun = [estado](RunContext& ctx) {
        estado->tetos.clear();
        for (auto& c : estado->contados) c.clear();
        db::Transaction& tr = ctx.session.transaction();
        const Selection& s = ctx.selection;
        auto escolha = [](const Choice& c) { return c.chosen ? c.code : std::string("%"); };
        // The managers whose ceilings count: the chosen one, or every registered manager and any
        // other with presented amounts.
        std::set<std::string> gestores;
        if (s.gestor.chosen) {
            gestores.insert(rtrim(s.gestor.code));
        } else {
            auto rs = ctx.session.query("select GE_COD_OE from TB_GESTOR");
            while (rs.next()) gestores.insert(rtrim(rs.text(0)));
        }
        {
            const bool historico = usaHistorico(tr, s.cmpt, ctx.cmptAberta);
            db::Statement st(tr, trocaTabelas(kApresentados, {"TB_AIH", "TB_VPRV"}, historico));
            st.set("pCMPT", s.cmpt)
                .set("pGECOD", escolha(s.gestor))
                .set("pMUNCOD", escolha(s.municipio))
                .set("pCNES", escolha(s.hospital));
            auto rs = st.open();
            while (rs.next()) {
                const std::string g = rtrim(rs.text(0));
                gestores.insert(g);
                estado->tetos.apresentado({g, rtrim(rs.text(1)), rs.integer(2), Tetos::classe(rs.text(3))},
                                          cents(rs.real(4)));
            }
        }
        db::Statement st(tr, kTetos);
        for (const std::string& g : gestores) {
            st.set("pOEGESTOR", g).set("pCMPT", s.cmpt);
            auto rs = st.open();
            while (rs.next())
                estado->tetos.teto({g, rtrim(rs.text(1)), rs.integer(2), Tetos::classe(rs.text(3))}, cents(rs.real(4)));
        }
        estado->tetos.merge();
    };

    for (int m = 0; m < 6; ++m) {
        const auto medidaDe = static_cast<Medida>(m);
        if (medidaDe == AprovMedia || medidaDe == AprovAlta)
            d.totals.push_back({kMedidas[static_cast<std::size_t>(m)], medidaDe == AprovMedia ? "APROV_MEDIA" : "APROV_ALTA"});
        else
            d.totals.push_back({kMedidas[static_cast<std::size_t>(m)], "", Aggregate::Sum, ValueFormat::Money, {},
                                [estado, medidaDe](const Row& r) { return medida(*estado, r, medidaDe); }});
    }

    GroupDef gestor{"gestor", {"GESTOR"}};
    gestor.headerHeight = 20;
    gestor.keepWithNext = 18 + 48 + kLinha;
    gestor.header = [](Band& b, const Row& r, Print& pr) {
        b.text(0, 2, pr.width, 16, tituloGestor(r.text("GESTOR"), pr.names), kGrupo);
    };
    gestor.footerHeight = kLinha + 6;
    gestor.footer = rodape("Total", false);

    GroupDef municipio{"municipio", {"HA_MN_COD"}};
    municipio.headerHeight = 18;
    municipio.keepWithNext = 48 + kLinha;
    municipio.header = [](Band& b, const Row& r, Print& pr) {
        b.text(0, 1, pr.width, 16, "Municipio: " + pr.names.municipio(r.text("HA_MN_COD")), kGrupo);
    };
    municipio.footerHeight = kLinha + 6;
    municipio.footer = rodape("Total do Município", false);

    GroupDef cnes{"cnes", {"PA_CNES"}};
    cnes.headerHeight = 48;
    cnes.keepWithNext = kLinha;
    cnes.header = [estado](Band& b, const Row& r, Print& pr) {
        const Colunas c{pr.width};
        const std::string g = r.text("GESTOR"), h = r.trimmed("PA_CNES");
        b.text(0, 2, 38, 14, "CNES:", kGrupo);
        b.text(40, 2, 60, 14, h, kGrupo);
        b.text(104, 2, c.bloco(0) - 108, 14, cortaTexto(pr.names.hospital(g, h), c.bloco(0) - 108, kGrupo), kGrupo);
        b.text(c.bloco(0), 20, kBloco, 12, "Média Complexidade", kTitulo, Align::Center);
        b.text(c.bloco(1), 20, kBloco, 12, "Alta Complexidade", kTitulo, Align::Center);
        b.line(c.bloco(0) + 4, 32, c.bloco(0) + kBloco - 4, 32, 0.5);
        b.line(c.bloco(1) + 4, 32, c.bloco(1) + kBloco - 4, 32, 0.5);
        if (estado->tetos.porEspecialidade(g)) b.text(0, 34, c.bloco(0) - 4, 12, "Especialidades", kTitulo);
        static const std::array<const char*, 4> heads = {"Apresentado", "Programado", "Aprovado", "Perc"};
        for (int bl = 0; bl < 2; ++bl)
            for (int i = 0; i < 4; ++i)
                b.text(c.x(bl, i), 34, c.w(i), 12, heads[static_cast<std::size_t>(i)], kTitulo, Align::Right);
        b.line(0, 47, pr.width, 47, 0.5);
    };
    cnes.footerHeight = kLinha + 6;
    cnes.footer = rodape("Total do CNES", true);

    // The specialty line prints when the manager programs by specialty; its figures always add
    // up to the hospital's.
    GroupDef especialidade{"especialidade", {"ESPECIALIDADE"}};
    especialidade.footerHeight = kLinha;
    especialidade.footer = [estado](Band& b, const Row& r, Print& pr) {
        if (!estado->tetos.porEspecialidade(r.text("GESTOR"))) {
            b.setVisible(false);
            return;
        }
        const Colunas c{pr.width};
        b.text(8, 0, c.bloco(0) - 12, kLinha, cortaTexto(rotuloEspecialidade(r), c.bloco(0) - 12, kNormal), kNormal);
        figuras(b, 0, *pr.totals, c, kNormal);
    };
    d.groups = {gestor, municipio, cnes, especialidade};

    d.data = {
        {"Gestor", ColumnType::Text, "GESTOR"},
        {"Município", ColumnType::Text, "HA_MN_COD"},
        {"CNES", ColumnType::Text, "PA_CNES"},
        {"Especialidade", ColumnType::Text, {}, [](const Row& r, Print&) { return db::Value(rotuloEspecialidade(r)); }},
        {"Aprovado Média", ColumnType::Money, "APROV_MEDIA"},
        {"Aprovado Alta", ColumnType::Money, "APROV_ALTA"},
    };
    return d;
}

} // namespace zav::reports::laih13
