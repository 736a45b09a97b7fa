#pragma once
// The report filter model: the lists every report window chooses from (competência, manager,
// municipality, hospital, AIH), held in memory, narrowed one by another in a fixed cascade,
// and read into a Selection when a report runs. One instance lives for the whole program and
// is prepared again each time a report window is shown.
#include "reports/framework/advanced_filter.hpp"
#include "reports/framework/selection.hpp"

#include <chrono>
#include <cstddef>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zav::db {
class Session;
}

namespace zav::reports {

// Rows of the lists; text fields without trailing blanks.
struct CmptRow {
    std::string PR_CMPT, PR_NUM, PR_VINC_PG_PF, PR_VINC_PG_CNPJ, PR_VINC_PG_CNES;
};
struct UfRow {
    int UF_COD = 0;
    std::string UF_NOME;
};
struct GestorRow {
    std::string GE_COD_OE, GE_NOME;
};
struct MunRow {
    std::string MUN_COD, MUN_UF, MUN_NOME;
};
struct HaRow {
    std::string HA_CNES, HA_CMPT_INI, HA_CMPT_FIM, HA_RAZAO, HA_MN_COD, HA_UF_COD;
    std::string HA_OE_GESTOR; // the manager the hospital is registered under
};
struct AihRow {
    std::string AH_CNES, AH_CMPT, AH_NUM_AIH;
    std::string AH_OE_GESTOR;
};

// Whether a municipality belongs to a manager: a state manager ("E" + the two-digit UF code)
// has every municipality of its state, any other manager the municipality whose six-digit code
// follows its first character. The "all" manager ("0") has none.
bool municipioDoGestor(std::string_view gestor, std::string_view munCod, std::string_view munUf);

// An in-memory list with a client-side filter and a current row. Row numbers count the rows
// the filter lets through, from 1; row 1 is the list's "all" row once it has one.
template <class Row> class ClientList {
  public:
    using Predicate = std::function<bool(const Row&)>;

    bool isOpen() const { return open_; }
    // Rows the filter lets through.
    int rowCount() const { return static_cast<int>(visible_.size()); }
    const Row& row(int rowNumber) const {
        return rows_.at(visible_.at(static_cast<std::size_t>(rowNumber - 1)));
    }
    // Current row number, 0 when no row is visible.
    int rowNumber() const {
        for (std::size_t k = 0; k < visible_.size(); ++k)
            if (current_ && visible_[k] == *current_) return static_cast<int>(k) + 1;
        return 0;
    }
    const Row* current() const { return current_ ? &rows_[*current_] : nullptr; }
    // The filter in force, written as an expression over the list's fields.
    const std::string& filterText() const { return filterText_; }

    // Changes below return true when the current row is another one afterwards.
    void open(std::vector<Row> rows) {
        rows_ = std::move(rows);
        open_ = true;
        refilter();
        current_ = visible_.empty() ? std::nullopt : std::optional<std::size_t>(visible_.front());
    }
    void close() {
        rows_.clear();
        visible_.clear();
        current_.reset();
        open_ = false;
    }
    // Adds a row ahead of all others and makes it current.
    void insertFirst(Row row) {
        rows_.insert(rows_.begin(), std::move(row));
        if (current_) ++*current_;
        refilter();
        current_ = passes(0)
                       ? std::optional<std::size_t>(0)
                       : (visible_.empty() ? std::nullopt : std::optional<std::size_t>(visible_.front()));
    }
    // Replaces the filter; the list then stands on its first visible row.
    bool setFilter(std::string text, Predicate predicate) {
        filterText_ = std::move(text);
        predicate_ = std::move(predicate);
        if (!open_) return false;
        const auto before = current_;
        refilter();
        current_ = visible_.empty() ? std::nullopt : std::optional<std::size_t>(visible_.front());
        return current_ != before;
    }
    bool first() {
        const auto before = current_;
        current_ = visible_.empty() ? std::nullopt : std::optional<std::size_t>(visible_.front());
        return current_ != before;
    }
    bool moveTo(int rowNumber) {
        if (rowNumber < 1 || rowNumber > rowCount()) throw std::out_of_range("row number");
        const auto before = current_;
        current_ = visible_[static_cast<std::size_t>(rowNumber - 1)];
        return current_ != before;
    }
    // Moves to the first visible row that matches; false (and no move) when none does.
    bool locate(const Predicate& match) {
        for (auto k : visible_)
            if (match(rows_[k])) {
                current_ = k;
                return true;
            }
        return false;
    }

  private:
    bool passes(std::size_t k) const { return !predicate_ || predicate_(rows_[k]); }
    void refilter() {
        visible_.clear();
        for (std::size_t k = 0; k < rows_.size(); ++k)
            if (passes(k)) visible_.push_back(k);
    }

    bool open_ = false;
    std::vector<Row> rows_;
    std::vector<std::size_t> visible_;
    std::optional<std::size_t> current_;
    std::string filterText_;
    Predicate predicate_;
};

// The windows the model is prepared for.
enum class FilterWindow {
    Report,      // an ordinary report window
    AihMirror,   // also offers one AIH
    Reduzida,    // REDUZIDA generation: the manager list has no "all" row
    ErrorTotals, // totals windows: grouping radio buttons; error totals start on the first manager
    WarningTotals,
};

enum class FilterList { Cmpt, Uf, Gestor, Municipio, Hospital, Aih };

// The main window's defaults the preparation positions the lists on.
struct FilterDefaults {
    int codUF = 0;
    std::string codMun = "000000";
    std::string codGestor{};
    // The competência the current tables hold: the AIH list of that month, while it is not
    // concluded, comes from the current AIH table, of every other month from the history.
    std::string cmptAberta{};
};

struct RadioState {
    bool checked = false;
    bool enabled = true;
    bool operator==(const RadioState&) const = default;
};

// The totals windows' grouping buttons "Gestor", "Municipio", "Estabelecimento".
struct NivelRadios {
    RadioState gestor{true, true};
    RadioState municipio;
    RadioState estabelecimento;
};

// The filter model shared by all report windows. Handlers run synchronously inside each
// call, so a window needs no disabling while they run: it refreshes its views once the call
// returns (onChanged).
class TDMFiltroRelatorio {
  public:
    explicit TDMFiltroRelatorio(db::Session& session);

    // Called when a report window (or the REDUZIDA window) is shown.
    void PreparaFiltro(FilterWindow window, const FilterDefaults& defaults);

    // The user moves a grid to a row (row numbers of the visible rows, from 1).
    void moveTo(FilterList list, int rowNumber);
    // The competência lookup box: false when the value is not in the competência list.
    bool setRelCMPT(std::string_view cmpt);
    // Chooses the visible row with that code (GE_COD_OE, MUN_COD, HA_CNES or AH_NUM_AIH), as a
    // click on it would; false and no move when the list does not offer it.
    bool escolhe(FilterList list, std::string_view code);
    // Type-ahead: positions the list on the first visible row whose sort field begins with
    // `prefix` (case and accents aside); false and no move when none does.
    bool typeAhead(FilterList list, std::string_view prefix);
    // A grouping button clicked by the user; ignored when the button is disabled.
    void setNivel(Nivel nivel);

    Selection selection() const;

    FilterWindow window() const { return window_; }
    const std::string& RelCMPT() const { return relCMPT_; }
    int rowNumber(FilterList list) const;
    const NivelRadios& radios() const { return radios_; }

    const ClientList<CmptRow>& clntCMPT() const { return cmpt_; }
    const ClientList<UfRow>& clntUF() const { return uf_; }
    const ClientList<GestorRow>& clntGestor() const { return gestor_; }
    const ClientList<MunRow>& clntMN() const { return mun_; }
    const ClientList<HaRow>& clntHA() const { return ha_; }
    const ClientList<AihRow>& clntAIH() const { return aih_; }

    // The advanced filter's code lists, loaded once and kept.
    const std::vector<CodeItem>& clntNacionalidade() const { return nacionalidade_; }
    const std::vector<CodeItem>& clntComplexidade() const { return complexidade_; }
    const std::vector<CodeItem>& clntFinanciamento() const { return financiamento_; }
    const std::vector<CodeItem>& clntFAEC() const { return faec_; }

    // Called once at the end of every public call that changed the model.
    std::function<void()> onChanged;

  private:
    bool totals() const {
        return window_ == FilterWindow::ErrorTotals || window_ == FilterWindow::WarningTotals;
    }
    void check(RadioState NivelRadios::*button);

    void gestorChanged();
    void ufChanged();
    void munChanged();
    void haChanged();
    void applyHospitalFilter(const std::string& munCod);
    void applyAihFilter(const std::string& cmpt);

    void loadCmpt();
    void loadUf();
    void loadGestor();
    void loadMun();
    void loadHa();
    void loadAih(const std::string& cmpt);
    void loadCodeLists();
    void changed() const {
        if (onChanged) onChanged();
    }

    db::Session& session_;
    FilterWindow window_ = FilterWindow::Report;
    FilterDefaults defaults_;
    std::string relCMPT_;
    NivelRadios radios_;

    ClientList<CmptRow> cmpt_;
    ClientList<UfRow> uf_;
    ClientList<GestorRow> gestor_;
    ClientList<MunRow> mun_;
    ClientList<HaRow> ha_;
    ClientList<AihRow> aih_;

    bool codeListsLoaded_ = false;
    std::string aihCmpt_; // the month the AIH list was read for
    std::vector<CodeItem> nacionalidade_, complexidade_, financiamento_, faec_;
};

// The type-ahead buffer of the grids: letters (upper-cased) and spaces typed within 3 seconds
// of one another build the text to search for.
class TypeAheadSearch {
  public:
    using Clock = std::function<std::chrono::steady_clock::time_point()>;
    explicit TypeAheadSearch(Clock now = [] { return std::chrono::steady_clock::now(); });

    // A key pressed: returns the text to search for when the key is a letter or a space and a
    // list grid has the focus; otherwise the buffer is emptied and nothing is returned.
    std::optional<std::string> key(char32_t key, bool listGridFocused);
    const std::string& buffer() const { return buffer_; }

  private:
    Clock now_;
    std::string buffer_;
    std::optional<std::chrono::steady_clock::time_point> last_;
};

// Upper case without accents (Latin letters), the form type-ahead compares names in.
std::string foldForSearch(std::string_view utf8);

} // namespace zav::reports
