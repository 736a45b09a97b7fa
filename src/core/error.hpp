#pragma once
#include <stdexcept>
#include <string>

namespace zav {

// Base of every failure the core reports. The text is meant for the user as it is.
class Error : public std::runtime_error {
public:
    explicit Error(const std::string& message) : std::runtime_error(message) {}
};

} // namespace zav
