/*
 * Reads the rows of a report's statement by column name, holds the front end's option values, and
 * keeps running totals. RowColumns is shared by every Row of a statement and finds names in any
 * case through a hash and upper-case copies; Row turns its db::Value cells into text, integers or
 * reals on demand. OptionValues stores every option as a string, lists joined by commas. Totals
 * are declared from the TotalDefs, then fed row by row, either directly or with amounts() worked
 * out once and added to several Totals, money kept in whole cents.
 */
#include "reports/framework/report_definition.hpp"

#include "error.hpp"
#include "reports/framework/name_cache.hpp"
#include "reports/framework/report_run.hpp"
#include "shell/format.hpp"

#include <cctype>
#include <cmath>

namespace zav::reports {

namespace {
std::string upper(std::string_view s) {
    std::string u(s);
    // Casting to unsigned char keeps bytes above 127 valid input for toupper.
    for (auto& c : u) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return u;
}

// Row::value returns this by reference for a row without columns, so it lives as long as the
// program.
const db::Value kNull = db::Null{};
} // namespace

namespace {
// A column name's hash, the same for any case of its letters.
std::uint32_t hashDoNome(std::string_view name) {
    std::uint32_t h = 2166136261u;
    for (char c : name) {
        // Only ASCII letters are folded, the same way find() folds the asked name, so "Valor" and
        // "VALOR" hash alike.
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        h = (h ^ static_cast<unsigned char>(c)) * 16777619u;
    }
    return h;
}
} // namespace

RowColumns::RowColumns(std::vector<std::string> names) : names_(std::move(names)) {
    for (const auto& n : names_) {
        upper_.push_back(upper(n));
        hashes_.push_back(hashDoNome(n));
    }
}

int RowColumns::index(std::string_view name) const {
    const int i = find(name);
    if (i < 0) throw zav::Error("Coluna desconhecida no relatório: " + std::string(name));
    return i;
}

int RowColumns::find(std::string_view name) const {
    // Bands ask for columns by name on every row: the name is hashed once and compared only
    // with the column of the same hash.
    const std::uint32_t h = hashDoNome(name);
    // Columns are tried in order, so of two names equal in any case the first wins.
    for (std::size_t i = 0; i < hashes_.size(); ++i) {
        if (hashes_[i] != h) continue;
        const std::string& u = upper_[i];
        // Names of different lengths cannot match, so the byte loop is skipped.
        if (u.size() != name.size()) continue;
        bool same = true;
        for (std::size_t k = 0; k < u.size() && same; ++k) {
            const char c = name[k];
            same = u[k] == (c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c);
        }
        if (same) return static_cast<int>(i);
    }
    return -1;
}

const db::Value& Row::value(std::string_view column) const {
    // A default-built row answers null for every column instead of raising.
    if (!columns_) return kNull;
    return values_[static_cast<std::size_t>(columns_->index(column))];
}

bool Row::isNull(std::string_view column) const { return std::holds_alternative<db::Null>(value(column)); }

std::string Row::text(std::string_view column) const {
    if (!columns_) return {};
    return text(static_cast<std::size_t>(columns_->index(column)));
}

std::string Row::text(std::size_t index) const {
    const db::Value& v = values_.at(index);
    // Strings are right-trimmed for padded CHAR columns; doubles show two decimals as
    // shell::fmt::number writes them.
    if (const auto* s = std::get_if<std::string>(&v)) return rtrim(*s);
    if (const auto* i = std::get_if<std::int64_t>(&v)) return std::to_string(*i);
    if (const auto* d = std::get_if<double>(&v)) return shell::fmt::number(*d, 2);
    if (const auto* t = std::get_if<db::Timestamp>(&v)) return shell::fmt::date(*t);
    // Null and any other kind of value give an empty text.
    return {};
}

std::string Row::trimmed(std::string_view column) const {
    if (!columns_) return {};
    // A string cell is trimmed from the cell itself rather than from text()'s right-trimmed copy.
    if (const auto* s = std::get_if<std::string>(&values_[static_cast<std::size_t>(columns_->index(column))]))
        return trim(*s);  // one copy of the text, trimmed at both ends
    return trim(text(column));
}

std::int64_t Row::integer(std::string_view column) const {
    const db::Value& v = value(column);
    if (const auto* i = std::get_if<std::int64_t>(&v)) return *i;
    // Doubles are rounded to the nearest integer, halves away from zero: 2.5 gives 3.
    if (const auto* d = std::get_if<double>(&v)) return static_cast<std::int64_t>(std::llround(*d));
    if (const auto* s = std::get_if<std::string>(&v)) {
        const std::string t = trim(*s);
        // Blank or all-space text counts as 0, like null; other text that stoll rejects raises
        // naming the column.
        if (t.empty()) return 0;
        try {
            return std::stoll(t);
        } catch (const std::exception&) {
            throw zav::Error("Coluna " + std::string(column) + " não é um número: " + t);
        }
    }
    // Nulls and timestamps give 0.
    return 0;
}

double Row::real(std::string_view column) const {
    const db::Value& v = value(column);
    if (const auto* d = std::get_if<double>(&v)) return *d;
    if (const auto* i = std::get_if<std::int64_t>(&v)) return static_cast<double>(*i);
    if (const auto* s = std::get_if<std::string>(&v)) {
        const std::string t = trim(*s);
        if (t.empty()) return 0;
        try {
            return std::stod(t);
        } catch (const std::exception&) {
            throw zav::Error("Coluna " + std::string(column) + " não é um número: " + t);
        }
    }
    return 0;
}

void OptionValues::setList(const std::string& key, const std::vector<std::string>& values) {
    // An empty list removes the key, so has() and flag() then answer false.
    if (values.empty()) {
        values_.erase(key);
        return;
    }
    std::string joined;
    for (const auto& v : values) joined += (joined.empty() ? "" : ",") + v;
    values_[key] = joined;
}

std::string OptionValues::text(const std::string& key) const {
    const auto it = values_.find(key);
    return it == values_.end() ? std::string() : it->second;
}

std::vector<std::string> OptionValues::list(const std::string& key) const {
    std::vector<std::string> out;
    const std::string all = text(key);
    std::size_t from = 0;
    // Empty pieces are dropped: "a,,b," yields a and b; an absent key gives an empty list.
    while (from <= all.size() && !all.empty()) {
        const auto comma = all.find(',', from);
        const std::string v = all.substr(from, comma == std::string::npos ? std::string::npos : comma - from);
        if (!v.empty()) out.push_back(v);
        if (comma == std::string::npos) break;
        from = comma + 1;
    }
    return out;
}

const Totals::Acc& Totals::acc(const std::string& name) const {
    const auto it = byName_.find(name);
    // An unknown name raises on first use, so a band's typo shows at once.
    if (it == byName_.end()) throw zav::Error("Total desconhecido no relatório: " + name);
    return accs_[it->second];
}

double Totals::sum(const std::string& name) const {
    const Acc& a = acc(name);
    // Money is kept in cents: 123456 gives 1234.56.
    return a.format == ValueFormat::Money ? static_cast<double>(a.value) / 100.0 : static_cast<double>(a.value);
}

std::int64_t Totals::count(const std::string& name) const {
    const Acc& a = acc(name);
    // Money totals are cut to whole reais by integer division: 12399 cents gives 123.
    return a.format == ValueFormat::Money ? a.value / 100 : a.value;
}

std::string Totals::text(const std::string& name) const {
    const Acc& a = acc(name);
    // Integers print without decimals; money, and any format other than Integer, print with two
    // decimals from sum().
    return a.format == ValueFormat::Integer ? shell::fmt::integer(a.value) : shell::fmt::number(sum(name), 2);
}

void Totals::declare(const std::vector<TotalDef>& defs) {
    accs_.clear();
    byName_.clear();
    for (const auto& d : defs) {
        // A duplicated name points at its last definition; the earlier accumulator stays but
        // cannot be asked for by name.
        byName_[d.name] = accs_.size();
        // Count totals are always Integer, whatever format their definition states.
        accs_.push_back(Acc{0, d.aggregate == Aggregate::Count ? ValueFormat::Integer : d.format});
    }
    rows_ = 0;
}

void Totals::reset() {
    for (auto& a : accs_) a.value = 0;
    rows_ = 0;
}

void Totals::amounts(const std::vector<TotalDef>& defs, const Row& row, std::vector<std::int64_t>& out) {
    out.clear();
    for (const auto& d : defs) {
        const bool money = d.aggregate == Aggregate::Sum && d.format == ValueFormat::Money;
        // A row the total does not take adds 0 but keeps its place, so amounts stay aligned with
        // the definitions by index.
        if (d.when && !d.when(row)) out.push_back(0);
        else if (d.aggregate == Aggregate::Count) out.push_back(d.column.empty() || !row.isNull(d.column) ? 1 : 0);
        else if (d.value) out.push_back(std::llround(d.value(row) * (money ? 100.0 : 1.0)));
        else if (money) out.push_back(std::llround(row.real(d.column) * 100.0));
        else out.push_back(row.integer(d.column));
    }
}

void Totals::add(const std::vector<TotalDef>& defs, const Row& row) {
    // A Totals used before declare(), or with another list of definitions, is declared again,
    // which zeroes everything it held.
    if (accs_.size() != defs.size()) declare(defs);
    std::vector<std::int64_t> a;
    amounts(defs, row, a);
    add(a);
}

void Totals::add(const std::vector<std::int64_t>& amounts) {
    // Rows are counted even when every amount is 0.
    ++rows_;
    // Amounts pair with accumulators by position; any beyond the shorter list are ignored.
    for (std::size_t i = 0; i < amounts.size() && i < accs_.size(); ++i) accs_[i].value += amounts[i];
}

std::string tituloGestor(const std::string& code, NameCache& names) {
    return "Gestor : " + trim(code) + " - " + names.gestor(code);
}

std::string tituloMunicipio(const std::string& code, NameCache& names) {
    // The heading shows only the municipality's name from the cache, looked up by the trimmed
    // code.
    return "Município : " + names.municipio(trim(code));
}

} // namespace zav::reports
