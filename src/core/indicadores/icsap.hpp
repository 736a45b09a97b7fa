#pragma once
// The national list of admissions for conditions sensitive to primary care (ICSAP): 19 groups of
// ICD-10 codes of the principal diagnosis. The list is the data file data/icsap.tsv compiled into
// the program (its header names the ordinance it comes from).
#include <string>
#include <string_view>
#include <vector>

namespace zav::indicadores {

struct FaixaCid {
    std::string de, ate;  // first and last code, without the dot: 3 characters (whole categories) or 4
    std::string condicao;
};

struct GrupoIcsap {
    int numero = 0;  // 1 to 19
    std::string nome;
    std::vector<FaixaCid> faixas;
};

class ListaIcsap {
public:
    // Reads the list from the text of the data file; zav::Error naming the line for a line it
    // cannot read (an unknown kind, a range of a group not declared, mixed code lengths).
    explicit ListaIcsap(std::string_view texto);
    // The list the program ships with.
    static const ListaIcsap& nacional();

    const std::vector<GrupoIcsap>& grupos() const { return grupos_; }
    // The group of a principal diagnosis (as AH_DIAG_PRI holds it: "J189", "J18", with or without
    // a dot, blanks around it ignored, any case); 0 when it is in none.
    int grupo(std::string_view cid) const;

private:
    std::vector<GrupoIcsap> grupos_;
};

} // namespace zav::indicadores
