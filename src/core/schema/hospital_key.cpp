#include "schema/hospital_key.hpp"

#include "util/text.hpp"

namespace zav::schema {

std::string chaveHospital(std::string_view gestor, std::string_view cnes) {
    // Trailing blanks are dropped so padded and unpadded codes give the same key.
    return util::rtrim(gestor) + '|' + util::rtrim(cnes);
}

} // namespace zav::schema
