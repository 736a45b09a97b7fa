#include "shell/text_functions.hpp"

#include "error.hpp"
#include "schema/month_tables.hpp"
#include "util/text.hpp"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace zav::shell {

namespace {

// Characters of a UTF-8 text (continuation bytes are not counted).
int characters(std::string_view s) {
    int n = 0;
    for (unsigned char c : s)
        if ((c & 0xC0) != 0x80) ++n;
    return n;
}

} // namespace

std::string lpad(std::string_view text, int length, char fill) {
    std::string t = util::trim(text);
    const int n = characters(t);
    if (n < length) t.insert(0, static_cast<std::size_t>(length - n), fill);
    return t;
}

std::string rpad(std::string_view text, int length, char fill) {
    std::string t = util::trim(text);
    const int n = characters(t);
    if (n < length) t.append(static_cast<std::size_t>(length - n), fill);
    return t;
}

std::string TiraZerosEsquerda(std::string_view text) {
    const auto p = text.find_first_not_of('0');
    return p == std::string_view::npos ? std::string() : std::string(text.substr(p));
}

double roundto2(double value) {
    if (!std::isfinite(value)) throw Error("Valor numérico inválido.");
    // The hundredfold as the general conversion writes it (15 significant digits), then the
    // fraction is cut. The whole part stays a double, so no integer range limits the value.
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.15g", value * 100.0);
    const double hundredfold = std::strtod(buf, nullptr);
    return std::trunc(hundredfold) / 100.0;
}

std::string hist(std::string_view sql, bool current) {
    return current ? std::string(sql) : schema::trocaTabelas(sql, {"tb_aih"}, true);
}

} // namespace zav::shell
