#pragma once
// Test support: runs a program with arguments (no shell), collecting its exit code, standard
// output and standard error.
#include <map>
#include <string>
#include <vector>

namespace zav::test {

struct RunResult {
    int exitCode = -1;
    std::string out;
    std::string err;
};

RunResult runProgram(const std::string& program, const std::vector<std::string>& args,
                     const std::map<std::string, std::string>& extraEnv = {}, const std::string& input = {});

} // namespace zav::test
