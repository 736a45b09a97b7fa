#pragma once
// Test support: runs a program with arguments (no shell), collecting its exit code, standard
// output and standard error (also with standard error on a terminal).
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

// The same with a standard input that stays open and silent until the program ends, as a
// terminal's does: a program that waits for an answer there never gets one. After `limit`
// seconds it is ended (SIGKILL) and the answer has exitCode -2.
RunResult runProgramWithOpenInput(const std::string& program, const std::vector<std::string>& args,
                                  const std::map<std::string, std::string>& extraEnv, int limit);

// The same with standard error on a pseudo-terminal `columns` wide, as when a person runs the
// program in a terminal; `err` holds the bytes exactly as written (no line-ending translation).
RunResult runOnTerminal(const std::string& program, const std::vector<std::string>& args,
                        const std::map<std::string, std::string>& extraEnv = {}, unsigned short columns = 200);

} // namespace zav::test
