#pragma once

// HAProxy on loopback in front of zubra-server instances, for the tests that run several
// instances over one PostgreSQL database.

#include <string>
#include <sys/types.h>
#include <vector>

// A free TCP port on the loopback address (free when asked).
unsigned short FreeLoopbackPort();

// Debian's haproxy binary; empty when it is not installed.
std::string HaproxyBinary();

// The configuration of docs/operations.md on loopback: round robin over the instances' API
// ports, health checks on the API's health address, and a call sent again on another instance
// only when it never reached one (the connection failed) or the instance refused it unread
// (503). A call that reached an instance may have placed an order: it is never sent twice.
std::string HaproxyConfig(unsigned short front, const std::vector<unsigned short>& instances);

// HAProxy in the foreground on a configuration file; stopped with the object.
class Haproxy {
public:
    Haproxy(const std::string& binary, const std::string& config);
    ~Haproxy();
    Haproxy(const Haproxy&) = delete;
    Haproxy& operator=(const Haproxy&) = delete;

private:
    pid_t pid_ = -1;
};
