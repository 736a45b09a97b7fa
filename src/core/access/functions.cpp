/*
 * Turns raw component texts into function texts, cutting at a zero byte, "|" or character 160 and
 * then at 127 UTF-8 characters, and converts them to and from the stored form, where trailing
 * blanks become character 160. It also maps a right, or the locked state, to what a window does
 * with each kind of component. The window layer fills FunctionRegistry with (function text,
 * component) pairs, and the lookups read those pairs back by function or owner.
 */
#include "access/functions.hpp"

#include <algorithm>
#include <set>

namespace zav::access {

namespace {

// Bytes of the first n characters of a UTF-8 text.
std::size_t prefixBytes(std::string_view s, std::size_t n) {
    // Counts only lead bytes, skipping 10xxxxxx continuation bytes, and returns the offset of
    // character n. For example, "ção" with n = 2 gives 3: 'c' is one byte, 'ç' is two, and 'ã'
    // starts at byte 3.
    std::size_t chars = 0;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if ((static_cast<unsigned char>(s[i]) & 0xC0) != 0x80) {
            if (chars == n) return i;
            ++chars;
        }
    }
    return s.size();
}

} // namespace

std::string functionText(std::string_view raw) {
    std::size_t cut = raw.size();
    for (std::size_t i = 0; i < raw.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(raw[i]);
        // Character 160 is matched only as the pair C2 A0, so other characters whose first byte is
        // 0xC2 do not cut the text. The cut comes before the 127-character limit, so that limit
        // counts only what precedes the marker.
        if (c == 0 || c == '|' || (c == 0xC2 && i + 1 < raw.size() && static_cast<unsigned char>(raw[i + 1]) == 0xA0)) {
            cut = i;
            break;
        }
    }
    raw = raw.substr(0, cut);
    return std::string(raw.substr(0, prefixBytes(raw, kMaxFunctionText)));
}

std::string renamedFunctionText(std::string_view raw) {
    std::string t;
    for (std::size_t i = 0; i < raw.size(); ++i) {
        // Unlike functionText, markers are dropped and the text goes on: "Abrir|x" gives "Abrirx"
        // here, where functionText gives "Abrir".
        if (raw[i] == '|') continue;
        if (static_cast<unsigned char>(raw[i]) == 0xC2 && i + 1 < raw.size() &&
            static_cast<unsigned char>(raw[i + 1]) == 0xA0) {
            ++i;
            continue;
        }
        t += raw[i];
    }
    return t.substr(0, prefixBytes(t, kMaxFunctionText));
}

std::string dataFieldFunctionText(std::string_view table, std::string_view field) {
    // Going through functionText applies the 127-character limit, and a "|" in the table or field
    // name cuts the text there.
    return functionText("• " + std::string(table) + "." + std::string(field));
}

std::string navigatorButtonFunctionText(int index, std::string_view hint, bool removeDefault) {
    if (index < 0 || index > 9) return {};
    const std::string_view def = kNavigatorDefaults[index];
    if (hint.empty()) hint = def;
    // The default has already replaced an empty hint, so with removeDefault an empty hint also
    // yields no function.
    if (removeDefault && hint == def) return {};
    return functionText(hint);
}

std::string functionTextToStored(std::string_view text) {
    std::size_t end = text.size();
    while (end > 0 && text[end - 1] == ' ') --end;
    std::string out(text.substr(0, end));
    // Each trailing blank becomes two bytes, so "Sair  " gives "Sair" followed by two
    // character-160 pairs; blanks inside the text stay.
    for (std::size_t i = end; i < text.size(); ++i) out += kNbsp;
    return out;
}

std::string storedToFunctionText(std::string_view stored) {
    std::string s(stored);
    std::size_t blanks = 0;
    // Only pairs at the very end turn back into blanks; a character 160 in the middle is kept.
    while (s.size() >= 2 && s.compare(s.size() - 2, 2, kNbsp) == 0) {
        s.resize(s.size() - 2);
        ++blanks;
    }
    return s + std::string(blanks, ' ');
}

std::string functionKey(std::string_view text) {
    std::string k(text);
    // Only ASCII letters are upper-cased, so "ção" and "ÇÃO" give different keys.
    for (char& c : k)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return k;
}

std::string ComponentRef::description() const { return owner + " - " + name + ": " + className; }

ComponentDecision decisionForRight(ComponentKind kind, Right r) {
    switch (kind) {
    case ComponentKind::Control:
    case ComponentKind::MenuItem: return {r.visible, r.enabled};
    case ComponentKind::DataField: return {r.visible, std::nullopt};
    case ComponentKind::NavigatorButton: return {r.visible && r.enabled, std::nullopt};
    }
    // Reached only for a value outside the enumerators, and it leaves the component alone.
    return {};
}

ComponentDecision lockedDecision(ComponentKind kind) {
    switch (kind) {
    case ComponentKind::Control:
    case ComponentKind::MenuItem: return {std::nullopt, false};
    case ComponentKind::DataField:
    case ComponentKind::NavigatorButton: return {false, std::nullopt};
    }
    return {};
}

void FunctionRegistry::clearOwner(const std::string& owner) {
    std::erase_if(entries_, [&](const auto& e) { return e.second.owner == owner; });
}

std::string FunctionRegistry::add(std::string_view rawText, ComponentRef component) {
    // With removeDataFields set, which is the default, data fields are rejected before their text
    // is even computed.
    if (component.kind == ComponentKind::DataField && removeDataFields) return {};
    std::string text = functionText(rawText);
    if (text.empty()) return {};
    // Equal texts from different components are stored as separate entries; functions() merges
    // them.
    entries_.emplace_back(text, std::move(component));
    return text;
}

std::vector<std::string> FunctionRegistry::functions() const {
    // The set both removes duplicates and sorts the texts byte by byte.
    std::set<std::string> s;
    for (const auto& e : entries_) s.insert(e.first);
    return {s.begin(), s.end()};
}

std::vector<ComponentRef> FunctionRegistry::components(std::string_view function) const {
    std::vector<ComponentRef> out;
    for (const auto& e : entries_)
        if (e.first == function) out.push_back(e.second);
    return out;
}

std::vector<std::pair<std::string, ComponentRef>> FunctionRegistry::entries(const std::string& owner) const {
    // An empty owner returns every entry, so components registered with an empty owner cannot be
    // selected on their own.
    if (owner.empty()) return entries_;
    std::vector<std::pair<std::string, ComponentRef>> out;
    for (const auto& e : entries_)
        if (e.second.owner == owner) out.push_back(e);
    return out;
}

} // namespace zav::access
