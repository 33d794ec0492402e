// Calls per second of small methods from many concurrent keep-alive connections: a small load
// tool in the manner of wrk. It starts zubra-server itself on a temporary demo database (or uses
// --port of a running one), drives it from one thread with asynchronous connections and, when
// nginx is installed, measures nginx serving a static file as large as each method's answer on
// the same machine, for the ratio. Without --method it measures the small calls of the ordering
// pages side by side: KargoVer, TeslimVer, KargolarVer and SepetSayisi. Every call carries the
// session of a demo login, and the cost of the session check per call is printed beside the
// cost of the small call itself.
//
// Each method's seconds are split into rounds that take turns with nginx, and the ratio printed
// is the median of the rounds' ratios.
//
//   load_bench [--connections 32] [--seconds 10] [--rounds 3]
//              [--method KargoVer [--body '{"_parameters":[]}']] [--port P] [--server-log] [--threads N]

#include "remote/authorization.h"
#include "remote/catalogue.h"
#include "remote/records.h"
#include "remote/wire.h"
#include "server/rpc/dispatch.h"
#include "server/services/context.h"
#include "server/services/services.h"

#include <boost/asio/connect.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/http/read.hpp>
#include <boost/beast/http/string_body.hpp>
#include <boost/beast/http/write.hpp>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <poll.h>
#include <spawn.h>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

namespace net = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = net::ip::tcp;
using Clock = std::chrono::steady_clock;

struct Settings {
    int connections = 32;
    int seconds = 10;
    std::string method; // empty: the four small calls
    std::string body;   // empty: the method's own parameters as the ordering pages send them
    int port = 0;
    bool serverLog = false;
    int threads = 0;
    int rounds = 3;
};

struct Results {
    std::uint64_t calls = 0;
    std::uint64_t errors = 0;
    std::vector<double> latenciesUs;
    std::size_t answerBytes = 0;
    double seconds = 0;
    double serverCpuSeconds = 0; // of the measured processes, over the measured seconds
};

// The fields of /proc/PID/stat from the third on (state, parent, ...), split at blanks; empty when
// the process is gone. The command's name before them is in parentheses and may hold blanks.
std::vector<std::string> StatFields(const std::filesystem::path& stat) {
    std::ifstream in(stat);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<std::string> fields;
    auto close = text.rfind(')');
    if (close != std::string::npos) {
        std::istringstream rest(text.substr(close + 1));
        for (std::string field; rest >> field;) {
            fields.push_back(field);
        }
    }
    return fields;
}

// Processor seconds (user and system, all threads) a process has used so far; 0 when it is gone.
double CpuSeconds(pid_t pid) {
    // utime and stime are the 14th and 15th fields.
    std::vector<std::string> fields = StatFields("/proc/" + std::to_string(pid) + "/stat");
    if (fields.size() < 13) {
        return 0;
    }
    return static_cast<double>(std::stoull(fields[11]) + std::stoull(fields[12])) /
           static_cast<double>(::sysconf(_SC_CLK_TCK));
}

// The process and its direct children (nginx's workers), for their processor time.
std::vector<pid_t> WithChildren(pid_t parent) {
    std::vector<pid_t> pids{parent};
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        const std::string name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos) {
            continue;
        }
        std::vector<std::string> fields = StatFields(entry.path() / "stat");
        if (fields.size() > 1 && fields[1] == std::to_string(parent)) {
            pids.push_back(static_cast<pid_t>(std::stoi(name)));
        }
    }
    return pids;
}

double CpuSeconds(const std::vector<pid_t>& pids) {
    double sum = 0;
    for (pid_t pid : pids) {
        sum += CpuSeconds(pid);
    }
    return sum;
}

// One keep-alive connection that sends the same request again as soon as the answer is in.
class LoadConnection : public std::enable_shared_from_this<LoadConnection> {
public:
    LoadConnection(net::io_context& ioc, const http::request<http::string_body>& request, Results& results,
                   const bool& measuring, const bool& stopping)
        : stream_(ioc), request_(request), results_(results), measuring_(measuring), stopping_(stopping) {}

    void Start(const tcp::endpoint& endpoint) {
        stream_.async_connect(endpoint, [self = shared_from_this()](beast::error_code ec) {
            if (ec) {
                ++self->results_.errors;
                return;
            }
            self->stream_.socket().set_option(tcp::no_delay(true));
            self->Send();
        });
    }

private:
    void Send() {
        if (stopping_) {
            return;
        }
        sent_ = Clock::now();
        http::async_write(stream_, request_, [self = shared_from_this()](beast::error_code ec, std::size_t) {
            if (ec) {
                ++self->results_.errors;
                return;
            }
            self->Receive();
        });
    }

    void Receive() {
        response_ = {};
        http::async_read(
            stream_, buffer_, response_, [self = shared_from_this()](beast::error_code ec, std::size_t) {
                if (ec || self->response_.result() != http::status::ok) {
                    ++self->results_.errors;
                    return;
                }
                if (self->measuring_) {
                    ++self->results_.calls;
                    self->results_.answerBytes = self->response_.body().size();
                    self->results_.latenciesUs.push_back(
                        std::chrono::duration<double, std::micro>(Clock::now() - self->sent_).count());
                }
                self->Send();
            });
    }

    beast::tcp_stream stream_;
    beast::flat_buffer buffer_;
    const http::request<http::string_body>& request_;
    http::response<http::string_body> response_;
    Results& results_;
    const bool& measuring_;
    const bool& stopping_;
    Clock::time_point sent_;
};

// Runs the load against a port for the given time after one second of warm-up.
// The processor time of `watched` (the serving processes, when known) is taken over the same seconds.
Results Drive(unsigned short port, http::request<http::string_body> request, const Settings& settings,
              const std::vector<pid_t>& watched = {}) {
    net::io_context ioc;
    Results results;
    bool measuring = false;
    bool stopping = false;
    tcp::endpoint endpoint{net::ip::make_address("127.0.0.1"), port};
    request.set(http::field::host, "127.0.0.1:" + std::to_string(port));
    request.keep_alive(true);
    request.prepare_payload();
    for (int i = 0; i < settings.connections; ++i) {
        std::make_shared<LoadConnection>(ioc, request, results, measuring, stopping)->Start(endpoint);
    }
    net::steady_timer warmUp(ioc, std::chrono::seconds(1));
    net::steady_timer end(ioc);
    Clock::time_point start;
    double elapsed = 0;
    double cpuAtStart = 0;
    warmUp.async_wait([&](beast::error_code) {
        measuring = true;
        start = Clock::now();
        cpuAtStart = CpuSeconds(watched);
        end.expires_after(std::chrono::seconds(settings.seconds));
        end.async_wait([&](beast::error_code) {
            measuring = false;
            stopping = true;
            elapsed = std::chrono::duration<double>(Clock::now() - start).count();
            results.serverCpuSeconds = CpuSeconds(watched) - cpuAtStart;
            ioc.stop();
        });
    });
    ioc.run();
    std::sort(results.latenciesUs.begin(), results.latenciesUs.end());
    results.seconds = elapsed;
    return results;
}

// Folds one round's results into the whole run's.
void Add(Results& total, Results round) {
    total.calls += round.calls;
    total.errors += round.errors;
    total.seconds += round.seconds;
    total.serverCpuSeconds += round.serverCpuSeconds;
    total.answerBytes = round.answerBytes;
    total.latenciesUs.insert(total.latenciesUs.end(), round.latenciesUs.begin(), round.latenciesUs.end());
}

double Rate(const Results& r) {
    return r.seconds > 0 ? static_cast<double>(r.calls) / r.seconds : 0;
}

double Percentile(const std::vector<double>& sorted, double p) {
    if (sorted.empty()) {
        return 0;
    }
    return sorted[std::min(sorted.size() - 1, static_cast<size_t>(p * static_cast<double>(sorted.size())))];
}

double Report(const char* what, Results r) {
    std::sort(r.latenciesUs.begin(), r.latenciesUs.end());
    double rate = Rate(r);
    std::printf("%-34s %9.0f calls/s  p50 %7.0f us  p99 %7.0f us  errors %llu  answer %zu bytes", what, rate,
                Percentile(r.latenciesUs, 0.5), Percentile(r.latenciesUs, 0.99),
                static_cast<unsigned long long>(r.errors), r.answerBytes);
    if (r.serverCpuSeconds > 0 && r.calls > 0) {
        std::printf("  cpu %.1f us/call", 1e6 * r.serverCpuSeconds / static_cast<double>(r.calls));
    }
    std::printf("\n");
    return rate;
}

// A child process with its standard output readable, for the servers this tool starts.
struct Child {
    pid_t pid = -1;
    int out = -1;
};

Child Spawn(std::vector<std::string> args, const std::string& errPath) {
    std::vector<char*> argv;
    for (auto& a : args) {
        argv.push_back(a.data());
    }
    argv.push_back(nullptr);
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) {
        std::perror("pipe");
        std::exit(1);
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    Child child;
    int rc = ::posix_spawnp(&child.pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(fds[1]);
    if (rc != 0) {
        ::close(fds[0]);
        child.pid = -1;
        return child;
    }
    child.out = fds[0];
    return child;
}

void StopChild(Child& child) {
    if (child.pid > 0) {
        ::kill(child.pid, SIGTERM);
        int status = 0;
        ::waitpid(child.pid, &status, 0);
        child.pid = -1;
    }
    if (child.out >= 0) {
        ::close(child.out);
        child.out = -1;
    }
}

std::string ReadLine(int fd, int timeoutMs) {
    std::string line;
    auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    while (line.find('\n') == std::string::npos) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        pollfd p{fd, POLLIN, 0};
        if (left <= 0 || ::poll(&p, 1, static_cast<int>(left)) <= 0) {
            break;
        }
        char buf[256];
        ssize_t n = ::read(fd, buf, sizeof buf);
        if (n <= 0) {
            break;
        }
        line.append(buf, static_cast<size_t>(n));
    }
    return line;
}

unsigned short FreePort() {
    net::io_context ioc;
    tcp::acceptor acceptor(ioc, tcp::endpoint{net::ip::make_address("127.0.0.1"), 0});
    return acceptor.local_endpoint().port();
}

bool WaitForPort(unsigned short port) {
    for (int i = 0; i < 200; ++i) {
        net::io_context ioc;
        tcp::socket socket(ioc);
        beast::error_code ec;
        socket.connect({net::ip::make_address("127.0.0.1"), port}, ec);
        if (!ec) {
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
}

// nginx serving a file with the bytes of the method's answer, as the machine's HTTP ceiling. The
// file is written again for each method; nginx reads it on every request.
struct Nginx {
    Child child;
    unsigned short port = 0;
};

std::optional<Nginx> StartNginx(const std::filesystem::path& folder) {
    const char* candidates[] = {"/usr/sbin/nginx", "/usr/bin/nginx"};
    std::string nginx;
    for (const char* c : candidates) {
        if (::access(c, X_OK) == 0) {
            nginx = c;
        }
    }
    if (nginx.empty()) {
        std::printf("nginx is not installed: no ceiling figure\n");
        return std::nullopt;
    }
    std::filesystem::create_directories(folder / "www");
    std::filesystem::create_directories(folder / "tmp");
    std::ofstream(folder / "www" / "answer.json", std::ios::binary) << "{}";
    unsigned short port = FreePort();
    std::ofstream conf(folder / "nginx.conf");
    conf << "worker_processes auto;\ndaemon off;\npid " << (folder / "nginx.pid").string() << ";\nerror_log "
         << (folder / "nginx-error.log").string() << ";\n"
         << "events { worker_connections 1024; }\nhttp {\n  access_log off;\n"
         << "  client_body_temp_path " << (folder / "tmp").string() << ";\n"
         << "  proxy_temp_path " << (folder / "tmp").string() << ";\n"
         << "  fastcgi_temp_path " << (folder / "tmp").string() << ";\n"
         << "  uwsgi_temp_path " << (folder / "tmp").string() << ";\n"
         << "  scgi_temp_path " << (folder / "tmp").string() << ";\n"
         << "  keepalive_requests 100000000;\n  server {\n    listen 127.0.0.1:" << port << ";\n"
         << "    root " << (folder / "www").string() << ";\n  }\n}\n";
    conf.close();
    Child child =
        Spawn({nginx, "-c", (folder / "nginx.conf").string(), "-e", (folder / "nginx-error.log").string()},
              (folder / "nginx-stderr.log").string());
    if (child.pid < 0 || !WaitForPort(port)) {
        std::printf("nginx did not start: no ceiling figure\n");
        StopChild(child);
        return std::nullopt;
    }
    return Nginx{child, port};
}

} // namespace

// One call to the server on a new connection; the answer with its headers.
http::response<http::string_body> CallOnce(unsigned short port, http::request<http::string_body> call) {
    net::io_context ioc;
    beast::tcp_stream stream(ioc);
    stream.connect(tcp::endpoint{net::ip::make_address("127.0.0.1"), port});
    call.set(http::field::host, "127.0.0.1");
    call.prepare_payload();
    http::write(stream, call);
    beast::flat_buffer buffer;
    http::response<http::string_body> response;
    http::read(stream, buffer, response);
    return response;
}

// The session of the demo dealer BAYI3, as the login dialog gets it, and his login record as
// the client sends it back (with its computer identity).
struct DemoLogin {
    std::string session;
    ObjectPtr record;
};
DemoLogin LogIn(unsigned short port) {
    http::request<http::string_body> login{http::verb::post, "/datasnap/rest/TServerMethods1/BuyukGetir", 11};
    login.set(http::field::authorization, BasicAuthorization("BAYI3", "1234"));
    login.body() = R"({"_parameters":["DEMO-BAYI3"]})";
    auto answer = CallOnce(port, login);
    DemoLogin out{std::string(answer[kSessionHeader]), nullptr};
    auto values = DecodeAnswer(*FindMethod("BuyukGetir"), answer.body());
    auto record = std::dynamic_pointer_cast<TSonucBilgisi>(std::get<ObjectPtr>(values.at(0)));
    if (record) {
        record->SetBILGISAYARID("DEMO-BAYI3");
        out.record = record;
    }
    return out;
}

// Microseconds per run of `work`, on this thread, over at least half a second.
template <class Work> double MicrosecondsPer(Work work) {
    int runs = 0;
    auto start = Clock::now();
    std::chrono::duration<double, std::micro> spent{};
    do {
        for (int i = 0; i < 200; ++i) {
            work();
        }
        runs += 200;
        spent = Clock::now() - start;
    } while (spent < std::chrono::milliseconds(500));
    return spent.count() / runs;
}

// The session check alone against the whole small call, both in-process on one thread over the
// database the server used, and against the small call's cost on the server under load
// (processors / calls per second).
void SessionCheckCost(const std::string& db, const Settings& settings, double rate) {
    auto registry = std::make_shared<Registry>();
    auto store = OpenStore(db);
    RegisterServices(*registry, store, ServiceConfig{});
    auto ctx = std::make_shared<ServiceContext>();
    ctx->store = store;
    CallContext login;
    login.authorization = BasicAuthorization("BAYI3", "1234");
    Dispatch(*registry, "BuyukGetir", R"({"_parameters":["DEMO-BAYI3"]})", login);
    const std::string header = BearerAuthorization(login.newSession);
    double check = MicrosecondsPer([&] { SessionCaller(*ctx, header); });
    double call = MicrosecondsPer([&] {
        CallContext c;
        c.authorization = header;
        Dispatch(*registry, settings.method, settings.body, c);
    });
    double underLoad = rate > 0 ? 1e6 * std::thread::hardware_concurrency() / rate : 0;
    std::printf("session check per call (in-process) %8.1f us\n", check);
    std::printf("%-34s %9.1f us in-process (check included), %.1f us of server time under load\n",
                (settings.method + " per call").c_str(), call, underLoad);
    std::printf("session check / small call          %8.1f %% in-process, %.1f %% under load\n",
                100 * check / call, underLoad > 0 ? 100 * check / underLoad : 0);
}

int main(int argc, char** argv) {
    std::signal(SIGPIPE, SIG_IGN);
    Settings settings;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        auto next = [&]() -> std::string { return i + 1 < argc ? argv[++i] : ""; };
        if (a == "--connections") {
            settings.connections = std::max(1, std::atoi(next().c_str()));
        } else if (a == "--seconds") {
            settings.seconds = std::max(1, std::atoi(next().c_str()));
        } else if (a == "--method") {
            settings.method = next();
        } else if (a == "--body") {
            settings.body = next();
        } else if (a == "--port") {
            settings.port = std::atoi(next().c_str());
        } else if (a == "--server-log") {
            settings.serverLog = true;
        } else if (a == "--rounds") {
            settings.rounds = std::max(1, std::atoi(next().c_str()));
        } else if (a == "--threads") {
            settings.threads = std::atoi(next().c_str());
        } else {
            std::fprintf(stderr, "unknown option %s\n", a.c_str());
            return 2;
        }
    }

    std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("zubra-load-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    Child server;
    unsigned short port = static_cast<unsigned short>(settings.port);
    if (port == 0) {
        std::vector<std::string> args = {ZUBRA_SERVER_BINARY,
                                         "--db",
                                         "sqlite:" + (folder / "load.db").string(),
                                         "--seed",
                                         "demo",
                                         "--port",
                                         "0",
                                         "--web-port",
                                         "0",
                                         "--bind",
                                         "127.0.0.1"};
        if (!settings.serverLog) {
            args.push_back("--quiet");
        }
        if (settings.threads > 0) {
            args.push_back("--threads");
            args.push_back(std::to_string(settings.threads));
        }
        server = Spawn(args, (folder / "server.log").string());
        std::string line = ReadLine(server.out, 600000);
        int apiPort = 0, webPort = 0;
        if (std::sscanf(line.c_str(), "zubra-server listening on port %d web %d", &apiPort, &webPort) != 2) {
            std::fprintf(stderr, "zubra-server did not start: %s\n", line.c_str());
            StopChild(server);
            return 1;
        }
        port = static_cast<unsigned short>(apiPort);
    }

    double loadavg[1] = {0};
    getloadavg(loadavg, 1);
    std::printf("%d connections, keep-alive, %d s after 1 s of warm-up, %u processors, load average %.2f\n",
                settings.connections, settings.seconds, std::thread::hardware_concurrency(), loadavg[0]);
    DemoLogin login = LogIn(port);
    struct Small {
        std::string method, body;
        double rate = 0;
        std::string answer;
    };
    std::vector<Small> calls;
    const Small pageCalls[] = {
        {"KargoVer", R"({"_parameters":[]})", 0, {}},
        {"TeslimVer", R"({"_parameters":[]})", 0, {}},
        {"KargolarVer", R"({"_parameters":[1]})", 0, {}},
        {"SepetSayisi", EncodeCall(*FindMethod("SepetSayisi"), {login.record}), 0, {}},
    };
    if (!settings.method.empty()) {
        std::string body = settings.body.empty() ? R"({"_parameters":[]})" : settings.body;
        for (const Small& page : pageCalls) {
            if (settings.body.empty() && page.method == settings.method) {
                body = page.body;
            }
        }
        calls.push_back({settings.method, body, 0, {}});
    } else {
        calls.assign(std::begin(pageCalls), std::end(pageCalls));
    }
    // Each method is measured in rounds that take turns with nginx serving its answer's bytes, so
    // that other work on the machine weighs on both sides of the ratio alike.
    std::optional<Nginx> nginx = StartNginx(folder);
    std::vector<pid_t> serverPids;
    if (server.pid > 0) {
        serverPids.push_back(server.pid);
    }
    Settings round = settings;
    round.seconds = std::max(1, settings.seconds / settings.rounds);
    std::uint64_t allCalls = 0;
    for (Small& small : calls) {
        http::request<http::string_body> call{http::verb::post,
                                              "/datasnap/rest/TServerMethods1/" + small.method, 11};
        call.set(http::field::content_type, "application/json");
        call.set(http::field::authorization, BearerAuthorization(login.session));
        call.body() = small.body;
        small.answer = CallOnce(port, call).body();
        if (nginx) {
            std::ofstream(folder / "www" / "answer.json", std::ios::binary | std::ios::trunc) << small.answer;
        }
        http::request<http::string_body> file{http::verb::get, "/answer.json", 11};
        Results ours, theirs;
        std::vector<double> roundRatios;
        for (int r = 0; r < settings.rounds; ++r) {
            Results mine = Drive(port, call, round, serverPids);
            double mineRate = Rate(mine);
            Add(ours, std::move(mine));
            if (nginx) {
                Results ceiling = Drive(nginx->port, file, round, WithChildren(nginx->child.pid));
                if (Rate(ceiling) > 0) {
                    roundRatios.push_back(mineRate / Rate(ceiling));
                }
                Add(theirs, std::move(ceiling));
            }
        }
        allCalls += ours.calls;
        small.rate =
            Report(("zubra-server " + small.method + (settings.serverLog ? " (logging)" : "")).c_str(), ours);
        if (nginx) {
            Report("nginx, static file of that size", theirs);
            std::sort(roundRatios.begin(), roundRatios.end());
            if (!roundRatios.empty()) {
                std::printf("ratio %-12s / nginx          %9.2f  (rounds %.2f to %.2f, whole run %.2f)\n",
                            small.method.c_str(), roundRatios[roundRatios.size() / 2], roundRatios.front(),
                            roundRatios.back(), Rate(theirs) > 0 ? Rate(ours) / Rate(theirs) : 0);
            }
        }
    }
    if (nginx) {
        StopChild(nginx->child);
    }
    StopChild(server);
    if (settings.port == 0) {
        Settings first = settings;
        first.method = calls.front().method;
        first.body = calls.front().body;
        SessionCheckCost("sqlite:" + (folder / "load.db").string(), first, calls.front().rate);
    }
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
    return allCalls > 0 ? 0 : 1;
}
