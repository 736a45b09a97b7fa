#pragma once
// Layout of the database inside a DTS archive, as the producing program of a given version
// writes it for a given month: the current admission tables, the reference tables and the
// control row, without the remessa columns (the importing side adds those).
#include <string>
#include <vector>

namespace zav::dtsgen {

struct DtsColumn {
    std::string name;
    std::string type;
    bool notNull = false;
};

struct DtsTable {
    std::string name;
    std::vector<DtsColumn> columns;
    bool has(const std::string& column) const;
};

// Tables and columns of a DTS database of producer version `version` and month `month`
// (AAAAMM). Older versions and months lack what the incoming upgrade adds: TC_TIPO before
// version 1.70, the provider table before 201105, ward counts up to 200904, messages before
// 200910, the value-line classification up to 201005, ethnicity before 201010, hospital
// captation before 201011, and the unified procedure tables up to 200902.
std::vector<DtsTable> dtsLayout(int version, const std::string& month);

} // namespace zav::dtsgen
