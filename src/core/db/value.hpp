#pragma once
#include <cstdint>
#include <string>
#include <variant>

namespace zav::db {

struct Timestamp {
    int year = 0, month = 0, day = 0;
    int hour = 0, minute = 0, second = 0, fraction = 0;  // fraction in 1/10000 s
    bool operator==(const Timestamp&) const = default;
};

struct Null {
    bool operator==(const Null&) const = default;
};

// A parameter value. Text is UTF-8; it is sent as VARCHAR of its own length.
using Value = std::variant<Null, std::string, std::int64_t, double, Timestamp>;

} // namespace zav::db
