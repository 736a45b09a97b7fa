/*
 * Drives the report filter window's lists: competência, UF, manager, municipality, hospital and,
 * in the AIH mirror window, AIH. Each is loaded from its table, and most get a leading "all" row.
 * A change of current row cascades: ufChanged() and gestorChanged() refilter the municipalities,
 * munChanged() refilters the hospitals, and haChanged() refilters the AIHs. Each of them also sets
 * which of the three level radios are enabled and checked when totals() holds. PreparaFiltro()
 * must run before the user actions (moveTo(), escolhe(), typeAhead(), setRelCMPT(), setNivel());
 * selection() reads the result back, and foldForSearch() with TypeAheadSearch gives accent- and
 * case-free prefix search.
 */
#include "reports/framework/filter_model.hpp"

#include "db/session.hpp"
#include "reports/framework/report_run.hpp"
#include "util/utf8.hpp"

namespace zav::reports {

namespace {

// Caption of the "all" rows inserted at the top of the lists.
const char* const kTodos = "* (todos)";

// Characters `from` (1-based) to `from + count - 1` of a text, clamped.
std::string chars(const std::string& s, std::size_t from, std::size_t count) {
    // chars("E35", 2, 2) gives "35"; a start past the end gives empty text, and substr clamps an
    // overlong count.
    if (from < 1 || from > s.size()) return {};
    return s.substr(from - 1, count);
}

// Decodes one character; a malformed or cut sequence gives its first byte as it is.
char32_t nextUtf8(std::string_view s, std::size_t& i) {
    const auto b = static_cast<unsigned char>(s[i]);
    // The lead byte gives the number of continuation bytes; the continuation bytes themselves are
    // not checked.
    const std::size_t extra = b >= 0xF0 ? 3 : b >= 0xE0 ? 2 : b >= 0xC0 ? 1 : 0;
    if (extra == 0 || i + extra >= s.size()) {
        ++i;
        return b;
    }
    // The mask keeps 5, 4 or 3 payload bits. For "é" (C3 A9): c = 0xC3 & 0x1F = 3, then (3 << 6) |
    // 0x29 = 0xE9.
    char32_t c = b & (0x3F >> extra);
    for (std::size_t k = 1; k <= extra; ++k)
        c = (c << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
    i += extra + 1;
    return c;
}

bool isLatin1Letter(char32_t c) {
    // The Latin-1 letters 0xC0 to 0xFF, leaving out × (0xD7) and ÷ (0xF7).
    return c >= 0xC0 && c <= 0xFF && c != 0xD7 && c != 0xF7;
}

bool isLetter(char32_t c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || isLatin1Letter(c);
}

char32_t upper(char32_t c) {
    if (c >= 'a' && c <= 'z') return c - 'a' + 'A';
    // Latin-1 lower-case letters move down by 0x20, e.g. é 0xE9 becomes É 0xC9; ÷ is left as it
    // is.
    if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return c - 0x20;
    return c;
}

// Latin-1 letters without their accents, upper case.
char32_t fold(char32_t c) {
    c = upper(c);
    if (c < 0xC0 || c > 0xDF) return c;
    // Indexed by c - 0xC0: Ç 0xC7 is index 7 and gives 'C'. ×, Þ and ß map to themselves.
    static constexpr char32_t base[32] = {'A', 'A',  'A', 'A', 'A', 'A', 'A', 'C', 'E',  'E', 'E',
                                          'E', 'I',  'I', 'I', 'I', 'D', 'N', 'O', 'O',  'O', 'O',
                                          'O', 0xD7, 'O', 'U', 'U', 'U', 'U', 'Y', 0xDE, 0xDF};
    return base[c - 0xC0];
}

bool startsWithFolded(const std::string& field, const std::string& foldedPrefix) {
    // The field is folded again on every call, so a search over a list folds each row it looks at.
    return foldForSearch(field).starts_with(foldedPrefix);
}

} // namespace

// A state manager ('E' first) matches by characters 2 and 3 against the UF, and any other manager
// by characters 2 to 7 against the municipality code, so "E35" matches every municipality whose
// MUN_UF is "35". An empty code or "0" matches none.
bool municipioDoGestor(std::string_view gestor, std::string_view munCod, std::string_view munUf) {
    if (gestor.empty() || gestor == "0") return false;
    if (gestor[0] == 'E') return munUf == gestor.substr(1, 2);
    return munCod == gestor.substr(1, 6);
}

// Both the UTF-8 "é" and a lone Latin-1 byte 0xE9 fold to "E", because a malformed byte is taken
// as its Latin-1 character.
std::string foldForSearch(std::string_view utf8) {
    std::string out;
    out.reserve(utf8.size());
    for (std::size_t i = 0; i < utf8.size();)
        util::appendUtf8(out, fold(nextUtf8(utf8, i)));
    return out;
}

// ---------------------------------------------------------------------------------------------
// Loading

TDMFiltroRelatorio::TDMFiltroRelatorio(db::Session& session) : session_(session) {}

// Only competências with PR_SITUACAO '1' are offered, newest first, so first() after loading picks
// the latest.
void TDMFiltroRelatorio::loadCmpt() {
    std::vector<CmptRow> rows;
    auto rs =
        session_.query("select PR_CMPT, PR_NUM, PR_VINC_PG_PF, PR_VINC_PG_CNPJ, PR_VINC_PG_CNES from TB_PR "
                       "WHERE PR_SITUACAO = '1' order by PR_CMPT desc");
    while (rs.next())
        rows.push_back(
            {rtrim(rs.text(0)), rtrim(rs.text(1)), rtrim(rs.text(2)), rtrim(rs.text(3)), rtrim(rs.text(4))});
    rs.close();
    cmpt_.open(std::move(rows));
}

void TDMFiltroRelatorio::loadUf() {
    std::vector<UfRow> rows;
    auto rs = session_.query("select UF_COD, UF_NOME from TB_UF order by UF_NOME");
    while (rs.next())
        rows.push_back({static_cast<int>(rs.integer(0)), rtrim(rs.text(1))});
    rs.close();
    uf_.open(std::move(rows));
    ufChanged();
}

void TDMFiltroRelatorio::loadGestor() {
    std::vector<GestorRow> rows;
    auto rs = session_.query("select ge_cod_oe, ge_nome from tb_gestor");
    while (rs.next())
        rows.push_back({rtrim(rs.text(0)), rtrim(rs.text(1))});
    rs.close();
    gestor_.open(std::move(rows));
    gestorChanged();
}

void TDMFiltroRelatorio::loadMun() {
    std::vector<MunRow> rows;
    auto rs = session_.query("select MUN_COD, MUN_UF, MUN_NOME from TB_MUN order by MUN_NOME");
    while (rs.next())
        rows.push_back({rtrim(rs.text(0)), rtrim(rs.text(1)), rtrim(rs.text(2))});
    rs.close();
    mun_.open(std::move(rows));
    munChanged();
}

void TDMFiltroRelatorio::loadHa() {
    std::vector<HaRow> rows;
    auto rs =
        session_.query("select HA_CNES, HA_CMPT_INI, HA_CMPT_FIM, HA_RAZAO, HA_MN_COD, HA_UF_COD, HA_OE_GESTOR "
                       "from TB_HA order by HA_RAZAO, HA_CNES");
    while (rs.next())
        rows.push_back({rtrim(rs.text(0)), rtrim(rs.text(1)), rtrim(rs.text(2)), rtrim(rs.text(3)),
                        rtrim(rs.text(4)), rtrim(rs.text(5)), rtrim(rs.text(6))});
    rs.close();
    ha_.open(std::move(rows));
    haChanged();
}

// The AIHs of one month, from the table that holds it (as a report run of that month reads
// them), with their "all" row first.
void TDMFiltroRelatorio::loadAih(const std::string& cmpt) {
    std::vector<AihRow> rows;
    if (!cmpt.empty()) {
        // usaHistorico decides, from the month and the open competência, whether trocaTabelas
        // rewrites the query's tb_aih so that the month is read where a report run of it would
        // read it.
        const bool historico = usaHistorico(session_.transaction(), cmpt, defaults_.cmptAberta);
        auto rs = session_.query(trocaTabelas("select AH_CNES, AH_CMPT, AH_NUM_AIH, AH_OE_GESTOR from TB_AIH "
                                              "where AH_CMPT = :pcmpt order by AH_NUM_AIH, AH_SEQ",
                                              {"tb_aih"}, historico),
                                 {{"pcmpt", cmpt}});
        while (rs.next())
            rows.push_back({rtrim(rs.text(0)), rtrim(rs.text(1)), rtrim(rs.text(2)), rtrim(rs.text(3))});
        rs.close();
    }
    // The previous month's rows are replaced; with an empty cmpt the list keeps only the "all"
    // row.
    aih_.close();
    aih_.open(std::move(rows));
    // Every field of the "all" row is "0", and applyAihFilter always lets it through by
    // AH_NUM_AIH.
    aih_.insertFirst({"0", "0", "0", "0"});
    // Remembered so that setRelCMPT() reloads only when the month really changes.
    aihCmpt_ = cmpt;
}

void TDMFiltroRelatorio::loadCodeLists() {
    // The code lists are loaded once per object, not on each PreparaFiltro().
    if (codeListsLoaded_) return;
    ListasCodigos l = carregaListasCodigos(session_);
    nacionalidade_ = std::move(l.nacionalidade);
    complexidade_ = std::move(l.complexidade);
    financiamento_ = std::move(l.financiamento);
    faec_ = std::move(l.faec);
    codeListsLoaded_ = true;
}


// ---------------------------------------------------------------------------------------------
// Preparation

void TDMFiltroRelatorio::PreparaFiltro(FilterWindow window, const FilterDefaults& defaults) {
    window_ = window;
    defaults_ = defaults;
    defaults_.codMun = rtrim(defaults_.codMun);
    defaults_.codGestor = rtrim(defaults_.codGestor);
    relCMPT_.clear(); // the pending choice of the previous showing is dropped
    radios_ = NivelRadios{};

    // Every list is emptied first, so each showing starts from fresh rows.
    cmpt_.close();
    uf_.close();
    gestor_.close();
    mun_.close();
    ha_.close();
    aih_.close();
    aihCmpt_.clear();

    loadCmpt();
    cmpt_.first();
    // The latest competência, because loadCmpt() orders them newest first.
    const std::string latest = cmpt_.current() ? cmpt_.current()->PR_CMPT : std::string();
    // Only the AIH mirror window has an AIH list.
    if (window_ == FilterWindow::AihMirror) loadAih(latest);

    loadUf();
    uf_.insertFirst({0, kTodos});
    // The cascade runs again now that the list has its "all" row.
    ufChanged();

    loadGestor();
    // The reduced window has no "all" manager row.
    if (window_ != FilterWindow::Reduzida) {
        gestor_.insertFirst({"0", kTodos});
        gestorChanged();
    }

    loadMun();
    mun_.insertFirst({"0", "0", kTodos});
    munChanged();
    loadHa();
    // The "all" hospital has municipality "0" and validity "0" to "9", so it passes every
    // competência test as text: "202401" lies between "0" and "9".
    ha_.insertFirst({"0", "0", "9", kTodos, "0", "0", ""});
    haChanged();

    loadCodeLists();

    // Set only after the lists are loaded, so the default choices below filter hospitals by the
    // latest competência.
    relCMPT_ = latest;

    // The defaults are placed in order UF, municipality, manager, and each one found runs its own
    // cascade.
    if (window_ != FilterWindow::Reduzida) {
        if (uf_.locate([&](const UfRow& r) { return r.UF_COD == defaults_.codUF; })) ufChanged();
        if (mun_.locate([&](const MunRow& r) { return r.MUN_COD == defaults_.codMun; })) munChanged();
        if (gestor_.locate([&](const GestorRow& r) { return r.GE_COD_OE == defaults_.codGestor; }))
            gestorChanged();
    }
    // The error totals window starts at the manager list's first row whatever the defaults were.
    if (window_ == FilterWindow::ErrorTotals) {
        gestor_.first();
        gestorChanged();
    }
    changed();
}

// ---------------------------------------------------------------------------------------------
// Cascade

void TDMFiltroRelatorio::check(RadioState NivelRadios::*button) {
    // The three level radios behave as one group: checking one clears the other two.
    radios_.gestor.checked = false;
    radios_.municipio.checked = false;
    radios_.estabelecimento.checked = false;
    (radios_.*button).checked = true;
}

void TDMFiltroRelatorio::gestorChanged() {
    const std::string code = gestor_.current() ? gestor_.current()->GE_COD_OE : std::string();
    const bool estadual = !code.empty() && code[0] == 'E';
    bool moved = false;
    // The text filter states the same test as the lambda below. With manager "E35" it keeps MUN_UF
    // '35' and the "all" municipality.
    const std::string text = estadual ? "(MUN_UF = '0') or (MUN_UF = '" + chars(code, 2, 2) + "')"
                                      : "(MUN_COD = '0') or (MUN_COD = '" + chars(code, 2, 6) + "')";
    moved = mun_.setFilter(text, [code](const MunRow& r) {
        return r.MUN_COD == "0" || municipioDoGestor(code, r.MUN_COD, r.MUN_UF);
    });
    if (moved) munChanged();
    if (mun_.isOpen()) {
        // A state manager starts at the list's first municipality; any other goes to the default
        // municipality when it passes the filter.
        if (estadual) {
            mun_.first();
            munChanged();
        } else if (mun_.locate([&](const MunRow& r) { return r.MUN_COD == defaults_.codMun; })) {
            munChanged();
        }
    }
    if (totals()) {
        check(&NivelRadios::gestor);
        radios_.municipio.enabled = true;
        radios_.estabelecimento.enabled = true;
    }
}

void TDMFiltroRelatorio::ufChanged() {
    // The UF number becomes text to compare with MUN_UF. The "all" UF gives "0", which leaves only
    // the "all" municipality.
    const std::string uf = uf_.current() ? std::to_string(uf_.current()->UF_COD) : std::string();
    const bool moved = mun_.setFilter("(MUN_UF = '0') or (MUN_UF = '" + uf + "')",
                                      [uf](const MunRow& r) { return r.MUN_UF == "0" || r.MUN_UF == uf; });
    if (moved) munChanged();
    if (mun_.isOpen()) {
        mun_.first();
        munChanged();
    }
    if (totals()) {
        check(&NivelRadios::gestor);
        radios_.municipio.enabled = true;
        radios_.estabelecimento.enabled = true;
    }
}

// The hospitals of the chosen manager in a municipality, valid in the chosen competência. A
// hospital is its manager and CNES: where two managers register the same CNES in one
// municipality, each manager is offered its own registration only.
void TDMFiltroRelatorio::applyHospitalFilter(const std::string& munCod) {
    const std::string cmpt = relCMPT_;
    const std::string gestor = gestor_.current() ? gestor_.current()->GE_COD_OE : std::string();
    // Competências are compared as text against each hospital's validity range.
    const bool moved = ha_.setFilter("((HA_MN_COD = '0') or  ((HA_MN_COD = '" + munCod + "') and (HA_OE_GESTOR = '" +
                                         gestor + "'))) and ('" + cmpt + "' >= HA_CMPT_INI) and ('" + cmpt +
                                         "' <= HA_CMPT_FIM)",
                                     [munCod, cmpt, gestor](const HaRow& r) {
                                         return (r.HA_MN_COD == "0" ||
                                                 (r.HA_MN_COD == munCod && r.HA_OE_GESTOR == gestor)) &&
                                                cmpt >= r.HA_CMPT_INI && cmpt <= r.HA_CMPT_FIM;
                                     });
    if (moved) haChanged();
}

void TDMFiltroRelatorio::munChanged() {
    // Row 1 is the "all" municipality (rowNumber() <= 1 also covers no row), so only the "all"
    // hospital stays and the manager level is checked.
    if (mun_.rowNumber() <= 1) {
        if (ha_.setFilter("(HA_MN_COD = '0')", [](const HaRow& r) { return r.HA_MN_COD == "0"; }))
            haChanged();
        if (totals()) {
            radios_.gestor.enabled = true;
            check(&NivelRadios::gestor);
            radios_.municipio.enabled = true;
            radios_.estabelecimento.enabled = true;
        }
        return;
    }
    applyHospitalFilter(mun_.current()->MUN_COD);
    if (ha_.isOpen()) {
        ha_.first();
        haChanged();
    }
    // A chosen municipality checks the municipality level and disables the manager level.
    if (totals()) {
        radios_.municipio.enabled = true;
        check(&NivelRadios::municipio);
        radios_.gestor.enabled = false;
        radios_.estabelecimento.enabled = true;
    }
}

// The AIHs of the chosen hospital (manager + CNES) in a month.
void TDMFiltroRelatorio::applyAihFilter(const std::string& cmpt) {
    // A hospital is its CNES together with its manager, so both must match an AIH.
    const std::string cnes = ha_.current() ? ha_.current()->HA_CNES : std::string();
    const std::string gestor = ha_.current() ? ha_.current()->HA_OE_GESTOR : std::string();
    aih_.setFilter("(AH_NUM_AIH  = '0') or (('" + cmpt + "' = AH_CMPT) and ('" + cnes + "' = AH_CNES) and ('" +
                       gestor + "' = AH_OE_GESTOR))",
                   [cmpt, cnes, gestor](const AihRow& r) {
                       return r.AH_NUM_AIH == "0" ||
                              (cmpt == r.AH_CMPT && cnes == r.AH_CNES && gestor == r.AH_OE_GESTOR);
                   });
}

void TDMFiltroRelatorio::haChanged() {
    if (totals()) {
        // Radio states: all hospitals and all municipalities give the manager level; all hospitals
        // in one municipality give the municipality level with the manager disabled; one hospital
        // gives the establishment level only.
        if (ha_.rowNumber() <= 1) {
            if (mun_.rowNumber() <= 1) {
                radios_.gestor.enabled = true;
                check(&NivelRadios::gestor);
                radios_.municipio.enabled = true;
            } else {
                radios_.gestor.enabled = false;
                check(&NivelRadios::municipio);
                radios_.municipio.enabled = true;
            }
        } else {
            radios_.gestor.enabled = false;
            radios_.municipio.enabled = false;
            check(&NivelRadios::estabelecimento);
        }
    }
    if (window_ == FilterWindow::AihMirror && aih_.isOpen()) {
        // The AIH filter uses the competência list's current row, then goes back to the first AIH.
        applyAihFilter(cmpt_.current() ? cmpt_.current()->PR_CMPT : std::string());
        aih_.first();
    }
}

// ---------------------------------------------------------------------------------------------
// User actions

void TDMFiltroRelatorio::moveTo(FilterList list, int rowNumber) {
    switch (list) {
    case FilterList::Cmpt:
        // Competência and AIH moves have no cascade; the other lists refilter those below them.
        cmpt_.moveTo(rowNumber);
        break;
    case FilterList::Uf:
        uf_.moveTo(rowNumber);
        ufChanged();
        break;
    case FilterList::Gestor:
        gestor_.moveTo(rowNumber);
        gestorChanged();
        break;
    case FilterList::Municipio:
        mun_.moveTo(rowNumber);
        munChanged();
        break;
    case FilterList::Hospital:
        ha_.moveTo(rowNumber);
        haChanged();
        break;
    case FilterList::Aih:
        aih_.moveTo(rowNumber);
        break;
    }
    changed();
}

bool TDMFiltroRelatorio::setRelCMPT(std::string_view value) {
    const std::string cmpt = rtrim(std::string(value));
    // An unknown competência returns false and changes nothing.
    if (!cmpt_.locate([&](const CmptRow& r) { return r.PR_CMPT == cmpt; })) return false;
    relCMPT_ = cmpt;
    if (window_ != FilterWindow::Reduzida && mun_.rowNumber() > 1) {
        // Hospitals valid in the new competência; the chosen one stays chosen when still valid.
        const std::string razao = ha_.current() ? ha_.current()->HA_RAZAO : std::string();
        applyHospitalFilter(mun_.current()->MUN_COD);
        if (ha_.locate([&](const HaRow& r) { return r.HA_RAZAO == razao; })) haChanged();
    }
    if (window_ == FilterWindow::AihMirror) {
        // Another month: its AIHs, from the table that holds it.
        const std::string numero = aih_.current() ? aih_.current()->AH_NUM_AIH : std::string();
        if (cmpt != aihCmpt_) loadAih(cmpt);
        applyAihFilter(cmpt);
        // The chosen AIH number stays chosen when the new month has it; otherwise the list goes
        // back to its first row.
        if (!aih_.locate([&](const AihRow& r) { return r.AH_NUM_AIH == numero; })) aih_.first();
    }
    changed();
    return true;
}

bool TDMFiltroRelatorio::escolhe(FilterList list, std::string_view value) {
    const std::string code = rtrim(std::string(value));
    // A linear search over rows 1 to rowCount(); the first match wins and 0 means none.
    auto find = [&](const auto& l, auto field) {
        for (int r = 1; r <= l.rowCount(); ++r)
            if (field(l.row(r)) == code) return r;
        return 0;
    };
    int row = 0;
    switch (list) {
    case FilterList::Cmpt:
        // A competência goes through setRelCMPT(), so the hospital and AIH lists follow it.
        return setRelCMPT(code);
    case FilterList::Uf:
        row = find(uf_, [](const UfRow& r) { return std::to_string(r.UF_COD); });
        break;
    case FilterList::Gestor:
        row = find(gestor_, [](const GestorRow& r) { return r.GE_COD_OE; });
        break;
    case FilterList::Municipio:
        row = find(mun_, [](const MunRow& r) { return r.MUN_COD; });
        break;
    case FilterList::Hospital:
        // Hospitals are found by CNES alone, so where two managers share a CNES the first row
        // listed is taken.
        row = find(ha_, [](const HaRow& r) { return r.HA_CNES; });
        break;
    case FilterList::Aih:
        row = find(aih_, [](const AihRow& r) { return r.AH_NUM_AIH; });
        break;
    }
    if (row == 0) return false;
    moveTo(list, row);
    return true;
}

bool TDMFiltroRelatorio::typeAhead(FilterList list, std::string_view prefix) {
    // The prefix is folded once; each row's field is folded as it is compared, so typing "sao"
    // finds "São Paulo".
    const std::string p = foldForSearch(prefix);
    bool found = false;
    switch (list) {
    case FilterList::Cmpt:
        // Competências and AIHs are matched on their codes, not on names.
        found = cmpt_.locate([&](const CmptRow& r) { return startsWithFolded(r.PR_CMPT, p); });
        break;
    case FilterList::Uf:
        found = uf_.locate([&](const UfRow& r) { return startsWithFolded(r.UF_NOME, p); });
        if (found) ufChanged();
        break;
    case FilterList::Gestor:
        found = gestor_.locate([&](const GestorRow& r) { return startsWithFolded(r.GE_NOME, p); });
        if (found) gestorChanged();
        break;
    case FilterList::Municipio:
        found = mun_.locate([&](const MunRow& r) { return startsWithFolded(r.MUN_NOME, p); });
        if (found) munChanged();
        break;
    case FilterList::Hospital:
        found = ha_.locate([&](const HaRow& r) { return startsWithFolded(r.HA_RAZAO, p); });
        if (found) haChanged();
        break;
    case FilterList::Aih:
        found = aih_.locate([&](const AihRow& r) { return startsWithFolded(r.AH_NUM_AIH, p); });
        break;
    }
    if (found) changed();
    return found;
}

void TDMFiltroRelatorio::setNivel(Nivel nivel) {
    RadioState NivelRadios::*button = nivel == Nivel::Gestor      ? &NivelRadios::gestor
                                      : nivel == Nivel::Municipio ? &NivelRadios::municipio
                                                                  : &NivelRadios::estabelecimento;
    // A disabled radio cannot be chosen; nothing changes and changed() is not signalled.
    if (!(radios_.*button).enabled) return;
    check(button);
    changed();
}

// ---------------------------------------------------------------------------------------------
// Readers

int TDMFiltroRelatorio::rowNumber(FilterList list) const {
    switch (list) {
    case FilterList::Cmpt:
        return cmpt_.rowNumber();
    case FilterList::Uf:
        return uf_.rowNumber();
    case FilterList::Gestor:
        return gestor_.rowNumber();
    case FilterList::Municipio:
        return mun_.rowNumber();
    case FilterList::Hospital:
        return ha_.rowNumber();
    case FilterList::Aih:
        return aih_.rowNumber();
    }
    // Reached only for a value outside the enum.
    return 0;
}

Selection TDMFiltroRelatorio::selection() const {
    Selection s;
    if (cmpt_.current()) s.cmpt = cmpt_.current()->PR_CMPT;
    // The flag is true only when a row past the "all" row is chosen.
    if (gestor_.current()) s.gestor = {gestor_.current()->GE_COD_OE, gestor_.rowNumber() > 1};
    if (mun_.current()) s.municipio = {mun_.current()->MUN_COD, mun_.rowNumber() > 1};
    if (ha_.current()) s.hospital = {ha_.current()->HA_CNES, ha_.rowNumber() > 1};
    // The AIH is part of the selection only in the AIH mirror window.
    if (window_ == FilterWindow::AihMirror && aih_.current())
        s.aih = {aih_.current()->AH_NUM_AIH, aih_.rowNumber() > 1};
    // The manager level is the answer when neither of the other radios is checked.
    s.nivel = radios_.estabelecimento.checked ? Nivel::Estabelecimento
              : radios_.municipio.checked     ? Nivel::Municipio
                                              : Nivel::Gestor;
    return s;
}

// ---------------------------------------------------------------------------------------------
// Type-ahead

TypeAheadSearch::TypeAheadSearch(Clock now) : now_(std::move(now)) {}

std::optional<std::string> TypeAheadSearch::key(char32_t key, bool listGridFocused) {
    const bool space = key == U' ';
    // Any other key, or a key pressed while the list grid lacks focus, ends the search.
    if (!listGridFocused || !(space || isLetter(key))) {
        buffer_.clear();
        return std::nullopt;
    }
    const auto t = now_();
    // A gap of more than 3 seconds between keys starts a new search.
    if (!last_ || t - *last_ > std::chrono::seconds(3)) buffer_.clear();
    last_ = t;
    if (space) {
        // Repeated spaces collapse into one. Typing S, A, O, space, P within the gap gives "SAO
        // P".
        buffer_ = rtrim(buffer_);
        buffer_ += ' ';
    } else {
        // Letters are only upper-cased here; typeAhead() removes the accents later.
        util::appendUtf8(buffer_, upper(key));
    }
    const auto start = buffer_.find_first_not_of(' ');
    // Leading spaces are dropped, so a space typed first gives no search.
    buffer_.erase(0, start == std::string::npos ? buffer_.size() : start);
    if (buffer_.empty()) return std::nullopt;
    return buffer_;
}

} // namespace zav::reports
