#include "reports/framework/text_width.hpp"

#include "util/text.hpp"

#include <cstdint>

namespace zav::reports {

namespace {

// Advance widths of the sans-serif face the pages are printed in (the metrics of Arial, which the
// PDF and the printer get from a metric-compatible font), in units of 1/2048 em: the printable
// ASCII characters (U+0020..U+007E), then U+00A0..U+00FF; then a few punctuation marks. Italic
// shapes take the widths of the upright ones.
constexpr double kEm = 2048;
constexpr std::uint16_t kRegular[] = {
    569, 569, 727, 1139, 1139, 1821, 1366, 391, 682, 682, 797, 1196, 569, 682, 569, 569,
    1139, 1139, 1139, 1139, 1139, 1139, 1139, 1139, 1139, 1139, 569, 569, 1196, 1196, 1196, 1139,
    2079, 1366, 1366, 1479, 1479, 1366, 1251, 1593, 1479, 569, 1024, 1366, 1139, 1706, 1479, 1593,
    1366, 1593, 1479, 1366, 1251, 1479, 1366, 1933, 1366, 1366, 1251, 569, 569, 569, 961, 1139,
    682, 1139, 1139, 1024, 1139, 1139, 569, 1139, 1139, 455, 455, 1024, 455, 1706, 1139, 1139,
    1139, 1139, 682, 1024, 569, 1139, 1024, 1479, 1024, 1024, 1024, 684, 532, 684, 1196, 569,
    682, 1139, 1139, 1139, 1139, 532, 1139, 682, 1509, 758, 1139, 1196, 682, 1509, 1131, 819,
    1124, 682, 682, 682, 1180, 1100, 682, 682, 682, 748, 1139, 1708, 1708, 1708, 1251, 1366,
    1366, 1366, 1366, 1366, 1366, 2048, 1479, 1366, 1366, 1366, 1366, 569, 569, 569, 569, 1479,
    1479, 1593, 1593, 1593, 1593, 1593, 1196, 1593, 1479, 1479, 1479, 1479, 1366, 1366, 1251, 1139,
    1139, 1139, 1139, 1139, 1139, 1821, 1024, 1139, 1139, 1139, 1139, 569, 569, 569, 569, 1139,
    1139, 1139, 1139, 1139, 1139, 1139, 1124, 1251, 1139, 1139, 1139, 1139, 1024, 1139, 1024,
};
constexpr std::uint16_t kNegrito[] = {
    569, 682, 971, 1139, 1139, 1821, 1479, 487, 682, 682, 797, 1196, 569, 682, 569, 569,
    1139, 1139, 1139, 1139, 1139, 1139, 1139, 1139, 1139, 1139, 682, 682, 1196, 1196, 1196, 1251,
    1997, 1479, 1479, 1479, 1479, 1366, 1251, 1593, 1479, 569, 1139, 1479, 1251, 1706, 1479, 1593,
    1366, 1593, 1479, 1366, 1251, 1479, 1366, 1933, 1366, 1366, 1251, 682, 569, 682, 1196, 1139,
    682, 1139, 1251, 1139, 1251, 1139, 682, 1251, 1251, 569, 569, 1139, 569, 1821, 1251, 1251,
    1251, 1251, 797, 1139, 682, 1251, 1139, 1593, 1139, 1139, 1024, 797, 573, 797, 1196, 569,
    682, 1139, 1139, 1139, 1139, 573, 1139, 682, 1509, 758, 1139, 1196, 682, 1509, 1131, 819,
    1124, 682, 682, 682, 1180, 1139, 682, 682, 682, 748, 1139, 1708, 1708, 1708, 1251, 1479,
    1479, 1479, 1479, 1479, 1479, 2048, 1479, 1366, 1366, 1366, 1366, 569, 569, 569, 569, 1479,
    1479, 1593, 1593, 1593, 1593, 1593, 1196, 1593, 1479, 1479, 1479, 1479, 1366, 1366, 1251, 1139,
    1139, 1139, 1139, 1139, 1139, 1821, 1139, 1139, 1139, 1139, 1139, 569, 569, 569, 569, 1251,
    1251, 1251, 1251, 1251, 1251, 1251, 1124, 1251, 1251, 1251, 1251, 1251, 1139, 1251, 1139,
};
struct Outro {
    char32_t c;
    std::uint16_t regular, negrito;
};
constexpr Outro kOutros[] = {
    {U'\x2026', 2048, 2048},
    {U'\x2013', 1139, 1139},
    {U'\x2014', 2048, 2048},
    {U'\x201C', 682, 1024},
    {U'\x201D', 682, 1024},
    {U'\x2018', 455, 569},
    {U'\x2019', 455, 569},
    {U'\x2022', 717, 717},
    {U'\x20AC', 1139, 1139},
};
// A character outside the tables counts as the widest one, so that a text measured here never
// prints wider than measured.
constexpr std::uint16_t kMaisLargo = 2079;
// The fixed-pitch face ("Courier New"): every character 1229/2048 em.
constexpr std::uint16_t kFixo = 1229;

// The widths of one font, found once per text: the family is a name compared as text.
struct Medida {
    const std::uint16_t* tabela;
    bool fixo, negrito;
};

Medida medidaDe(const Font& f) {
    return {f.bold ? kNegrito : kRegular, f.family == "Courier New" || f.family == "Courier", f.bold};
}

std::uint16_t avanco(char32_t c, const Medida& m) {
    if (m.fixo) return kFixo;
    if (c >= 0x20 && c <= 0x7E) return m.tabela[c - 0x20];
    if (c >= 0xA0 && c <= 0xFF) return m.tabela[c - 0xA0 + 95];
    for (const Outro& o : kOutros)
        if (o.c == c) return m.negrito ? o.negrito : o.regular;
    return kMaisLargo;
}

// Layout units per 1/2048 em of the font.
double escala(const Font& f) { return f.pointSize * 96.0 / 72.0 / kEm; }

// The character of UTF-8 text at `i`, moving `i` past it; a byte that does not start a
// well-formed character stands for itself.
char32_t proximo(std::string_view s, std::size_t& i) {
    const auto b = static_cast<unsigned char>(s[i++]);
    int extra = b >= 0xF0 ? 3 : b >= 0xE0 ? 2 : b >= 0xC0 ? 1 : 0;
    char32_t c = extra == 3 ? b & 0x07u : extra == 2 ? b & 0x0Fu : extra == 1 ? b & 0x1Fu : b;
    for (; extra > 0 && i < s.size() && (static_cast<unsigned char>(s[i]) & 0xC0) == 0x80; --extra)
        c = (c << 6) | (static_cast<unsigned char>(s[i++]) & 0x3Fu);
    return c;
}

} // namespace

double larguraImpressa(std::string_view text, const Font& font) {
    const Medida m = medidaDe(font);
    std::uint32_t soma = 0;
    for (std::size_t i = 0; i < text.size();) {
        const auto b = static_cast<unsigned char>(text[i]);
        if (b >= 0x20 && b <= 0x7E && !m.fixo) {  // most texts are plain ASCII
            soma += m.tabela[b - 0x20];
            ++i;
        } else {
            soma += avanco(proximo(text, i), m);
        }
    }
    return soma * escala(font);
}

bool cabe(std::string_view text, double width, const Font& font) {
    // Every character takes at most kMaisLargo and at least one byte: a short text is known to
    // fit without being read.
    if (static_cast<double>(text.size()) * kMaisLargo * escala(font) <= width) return true;
    return larguraImpressa(text, font) <= width + kFolgaLargura;
}

std::string cortaComMarca(std::string_view text, double width, const Font& font) {
    if (cabe(text, width, font)) return std::string(text);
    const double livre = width + kFolgaLargura - larguraImpressa(kMarcaDeCorte, font);
    const double e = escala(font);
    const Medida m = medidaDe(font);
    double usado = 0;
    std::size_t fim = 0;  // bytes of the characters that fit with the marker after them
    for (std::size_t i = 0; i < text.size();) {
        const double w = avanco(proximo(text, i), m) * e;
        if (usado + w > livre) break;
        usado += w;
        fim = i;
    }
    std::string out(text.substr(0, fim));
    while (!out.empty() && out.back() == ' ') out.pop_back();
    out.append(kMarcaDeCorte);
    return out;
}

std::string primeirosComMarca(std::string_view text, std::size_t n) {
    std::string out = util::rtrim(std::string(text));
    if (util::characters(out) <= n) return out;
    out = util::rtrim(util::firstCharacters(out, n));
    out.append(kMarcaDeCorte);
    return out;
}

} // namespace zav::reports
