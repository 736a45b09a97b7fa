#pragma once
// A hospital is a manager's CNES: two managers may hold the same CNES number for different
// establishments, so every cache, map or group of hospitals is keyed by both.
#include <string>
#include <string_view>

namespace zav::schema {

// The key of the manager's hospital: both codes without their trailing blanks, joined by a
// separator no code holds ("E355030000|2000001").
std::string chaveHospital(std::string_view gestor, std::string_view cnes);

} // namespace zav::schema
