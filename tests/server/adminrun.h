#pragma once

#include "tests/server/serverprocess.h"

#include <array>
#include <cstdio>
#include <string>
#include <sys/wait.h>
#include <vector>

// What `zubra-server admin ...` of the real binary printed and its exit status.
struct AdminOutput {
    int status = -1;
    std::string out; // standard output and standard error together
};

// Runs the real binary's admin command with these words (each quoted for the shell).
inline AdminOutput RunServerAdmin(const std::vector<std::string>& words) {
    std::string command = "'" + ServerProcess::Binary() + "' admin";
    for (const std::string& w : words) {
        std::string quoted;
        for (char c : w) {
            quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
        }
        command += " '" + quoted + "'";
    }
    command += " 2>&1";
    AdminOutput result;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr) {
        return result;
    }
    std::array<char, 4096> buffer{};
    while (std::size_t n = std::fread(buffer.data(), 1, buffer.size(), pipe)) {
        result.out.append(buffer.data(), n);
    }
    int status = ::pclose(pipe);
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}
