/*
 * Helpers that put HAProxy in front of test server instances on loopback: a free port for its
 * front end, the path of an installed binary, the configuration text, and a child process that
 * runs it. The caller writes HaproxyConfig's text to a file and hands that path to a Haproxy
 * object, whose lifetime bounds the process.
 */
#include "tests/server/haproxy.h"

#include <arpa/inet.h>
#include <csignal>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

// Binding to port 0 lets the kernel choose a port; the socket is closed again, so the port is free
// only at the moment it is read.
unsigned short FreeLoopbackPort() {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    socklen_t len = sizeof addr;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
    ::close(fd);
    return ntohs(addr.sin_port);
}

std::string HaproxyBinary() {
    for (const char* path : {"/usr/sbin/haproxy", "/usr/bin/haproxy"}) {
        if (::access(path, X_OK) == 0) {
            return path;
        }
    }
    return {};
}

std::string HaproxyConfig(unsigned short front, const std::vector<unsigned short>& instances) {
    std::string config = "global\n"
                         "  maxconn 256\n"
                         "defaults\n"
                         "  mode http\n"
                         "  timeout connect 2s\n"
                         "  timeout client 30s\n"
                         "  timeout server 30s\n"
                         "  retries 3\n"
                         "  option redispatch 1\n"
                         "  retry-on conn-failure 503\n"
                         "listen zubra_api\n"
                         "  bind 127.0.0.1:" +
                         std::to_string(front) +
                         "\n"
                         "  balance roundrobin\n"
                         "  option httpchk GET /datasnap/rest/health\n"
                         "  default-server inter 200ms fall 1 rise 2\n";
    // Each server line takes the next letter as its name, so ports {5001, 5002} give servers a and
    // b.
    char name = 'a';
    for (unsigned short port : instances) {
        config += std::string("  server ") + name++ + " 127.0.0.1:" + std::to_string(port) + " check\n";
    }
    return config;
}

Haproxy::Haproxy(const std::string& binary, const std::string& config) {
    // The child replaces itself with HAProxy; -db keeps it in the foreground so pid_ stays the
    // process to signal, and _exit(127) ends a child whose exec failed without running the
    // parent's cleanup.
    pid_ = ::fork();
    if (pid_ == 0) {
        ::execl(binary.c_str(), binary.c_str(), "-f", config.c_str(), "-db", static_cast<char*>(nullptr));
        ::_exit(127);
    }
}

Haproxy::~Haproxy() {
    // Only a parent whose fork succeeded has a positive pid_; waitpid reaps the child after
    // SIGTERM.
    if (pid_ > 0) {
        ::kill(pid_, SIGTERM);
        ::waitpid(pid_, nullptr, 0);
    }
}
