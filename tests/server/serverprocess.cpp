/*
 * Runs the server binary as a child process for tests and hands out client connections to it. The
 * constructor chooses a temporary folder and database, then Start spawns the binary on port 0 and
 * learns the bound ports from its first stdout line, while stderr goes to a log file that Log
 * reads back for error messages. Pause, Resume, Stop and Kill all signal the stored pid, and
 * EndWith reaps the child and closes the stdout pipe. NewConnection, Proxy and LoginProxy use the
 * learned port, so they need a successful Start first.
 */
#include "tests/server/serverprocess.h"

#include "tests/server/tempfolder.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <poll.h>
#include <spawn.h>
#include <sstream>
#include <stdexcept>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

// Seeding a large demo database under sanitizers can take a while on a busy machine.
constexpr std::chrono::seconds kStartDeadline{300};
constexpr std::chrono::seconds kStopDeadline{30};

} // namespace

// A non-empty ZUBRA_SERVER_BINARY in the environment wins; otherwise the path compiled in under
// the same macro name is used.
std::string ServerProcess::Binary() {
    if (const char* env = std::getenv("ZUBRA_SERVER_BINARY"); env != nullptr && *env != '\0') {
        return env;
    }
    return ZUBRA_SERVER_BINARY;
}

ServerProcess::ServerProcess() : ServerProcess(Options{}) {}

// Without a database option, the server gets a new SQLite file in the temporary folder. A given
// "sqlite:" URL has its seven-character prefix stripped to keep the file path, and any other URL
// leaves databasePath_ empty. The server is started at construction.
ServerProcess::ServerProcess(Options options) : options_(std::move(options)) {
    folder_ = MakeTempFolder("zubra-server-test");
    logPath_ = folder_ + "/server.log";
    if (options_.database.empty()) {
        databasePath_ = folder_ + "/zubra.db";
        database_ = "sqlite:" + databasePath_;
    } else {
        database_ = options_.database;
        if (database_.starts_with("sqlite:")) {
            databasePath_ = database_.substr(7);
        }
    }
    Start();
}

// Stops the server before removing the folder, so the database and log go only after the process
// ended. Removal errors are ignored.
ServerProcess::~ServerProcess() {
    Stop();
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
}

void ServerProcess::Start() {
    if (Running()) {
        return;
    }
    // Port 0 on every listener lets the system choose free ports, so tests running in parallel do
    // not collide. The real numbers are read from the first output line.
    std::vector<std::string> args = {
        Binary(),    "--db",   database_,     "--port",        "0", "--web-port", "0", "--bind",
        "127.0.0.1", "--seed", options_.seed, "--office-port", "0"};
    if (options_.items > 0) {
        args.push_back("--items");
        args.push_back(std::to_string(options_.items));
    }
    args.insert(args.end(), options_.extraArguments.begin(), options_.extraArguments.end());
    // argv points into the strings of args, so args must outlive the posix_spawn call.
    std::vector<char*> argv;
    for (auto& a : args) {
        argv.push_back(a.data());
    }
    argv.push_back(nullptr);

    int pipeFds[2];
    // O_CLOEXEC keeps both pipe ends out of the child. The dup2 action gives the child a stdout
    // copy that does not carry the flag.
    if (::pipe2(pipeFds, O_CLOEXEC) != 0) {
        throw std::runtime_error("pipe: " + std::string(std::strerror(errno)));
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, logPath_.c_str(), O_WRONLY | O_CREAT | O_APPEND,
                                     0644);
    pid_t pid = -1;
    int rc = ::posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipeFds[1]);
    // The parent's write end is already closed, so once the child's stdout closes, read returns 0
    // instead of blocking.
    if (rc != 0) {
        ::close(pipeFds[0]);
        throw std::runtime_error("cannot start " + args[0] + ": " + std::strerror(rc));
    }
    pid_ = pid;
    stdoutFd_ = pipeFds[0];

    // Wait for "zubra-server listening on port <P> web <W>".
    std::string output;
    auto deadline = Clock::now() + kStartDeadline;
    // Reads until the first newline. Each poll waits only for what is left of kStartDeadline, so
    // the whole wait never exceeds 300 seconds.
    while (output.find('\n') == std::string::npos) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        pollfd fd{stdoutFd_, POLLIN, 0};
        if (left <= 0 || ::poll(&fd, 1, static_cast<int>(left)) <= 0) {
            Stop();
            throw std::runtime_error("zubra-server did not start in time; its log:\n" + Log());
        }
        char buffer[256];
        ssize_t n = ::read(stdoutFd_, buffer, sizeof buffer);
        // A result of 0 means the child's end of the pipe closed before a full line arrived. Stop
        // then reaps the child and reports its status together with the log.
        if (n <= 0) {
            int status = Stop();
            throw std::runtime_error("zubra-server ended with status " + std::to_string(status) +
                                     " before listening; its log:\n" + Log());
        }
        output.append(buffer, static_cast<size_t>(n));
    }
    int port = 0, webPort = 0;
    // sscanf needs both numbers, so a line missing either one stops the server and throws with the
    // whole output.
    if (std::sscanf(output.c_str(), "zubra-server listening on port %d web %d", &port, &webPort) != 2) {
        Stop();
        throw std::runtime_error("unexpected first line of zubra-server: " + output);
    }
    port_ = static_cast<unsigned short>(port);
    webPort_ = static_cast<unsigned short>(webPort);
    int officePort = 0;
    // " office " is eight characters long, so atoi starts at the number. Without that part the
    // office port stays 0.
    if (auto at = output.find(" office "); at != std::string::npos) {
        officePort = std::atoi(output.c_str() + at + 8);
    }
    officePort_ = static_cast<unsigned short>(officePort);
}

void ServerProcess::Pause() {
    if (Running()) {
        ::kill(pid_, SIGSTOP);
    }
}

void ServerProcess::Resume() {
    if (Running()) {
        ::kill(pid_, SIGCONT);
    }
}

int ServerProcess::Stop() {
    return EndWith(SIGTERM);
}

int ServerProcess::Kill() {
    return EndWith(SIGKILL);
}

// Sends the signal, then SIGCONT so a stopped child can act on it. It then polls waitpid every 10
// ms until kStopDeadline and falls back to SIGKILL and a blocking wait. It returns the exit code,
// or 128 plus the signal number, for example 143 when SIGTERM ends the child.
int ServerProcess::EndWith(int signal) {
    if (!Running()) {
        return 0;
    }
    ::kill(pid_, signal);
    ::kill(pid_, SIGCONT); // a paused server must run to end
    int status = 0;
    auto deadline = Clock::now() + kStopDeadline;
    while (true) {
        pid_t done = ::waitpid(pid_, &status, WNOHANG);
        // Polling stops once the child is reaped, or when waitpid fails for any reason other than
        // EINTR.
        if (done == pid_ || (done < 0 && errno != EINTR)) {
            break;
        }
        if (Clock::now() > deadline) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, &status, 0);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    pid_ = -1;
    if (stdoutFd_ >= 0) {
        ::close(stdoutFd_);
        stdoutFd_ = -1;
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

std::string ServerProcess::Log() const {
    std::ifstream in(logPath_);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

std::unique_ptr<DSConnection> ServerProcess::NewConnection() const {
    auto connection = std::make_unique<DSConnection>();
    connection->HostName = "127.0.0.1";
    connection->Port = std::to_string(port_);
    return connection;
}

// Opens a new connection and logs in with the given identity and the demo user for that identity.
ServerProxy ServerProcess::LoginProxy(const std::string& identity) const {
    ServerProxy proxy = Proxy();
    proxy.login = LogIn(*proxy.connection, identity, DemoUser(identity));
    return proxy;
}

ServerProxy ServerProcess::Proxy() const {
    ServerProxy proxy;
    proxy.connection = NewConnection();
    proxy.connection->Open();
    proxy.client = std::make_unique<TServerMethods1Client>(proxy.connection.get());
    return proxy;
}
