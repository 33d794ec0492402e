// zubra-server: the application server. Answers TServerMethods1 calls over HTTP/JSON on the
// API port and serves the web host's pages on the web port; keeps its data in SQLite or
// PostgreSQL.

#include "common/error.h"
#include "server/admin.h"
#include "server/exchange/exchangeroutes.h"
#include "server/exchange/feedroutes.h"
#include "server/http/apiroutes.h"
#include "server/http/logwriter.h"
#include "server/http/server.h"
#include "server/http/slowcalls.h"
#include "server/mail/delivery.h"
#include "server/office/office.h"
#include "server/ops/config.h"
#include "server/ops/metrics.h"
#include "server/services/services.h"
#include "server/web/webhost.h"

#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/address.hpp>
#include <boost/asio/signal_set.hpp>
#include <boost/asio/thread_pool.hpp>

#include <systemd/sd-daemon.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <sys/resource.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

namespace net = boost::asio;

// The --help text; the web host's and the ops options are inserted into it before the "  --help "
// line when it is printed.
constexpr const char* kUsage = R"(Usage: zubra-server [options]
       zubra-server admin ...

Options:
  --db URL                 sqlite:PATH or postgresql://... (default: sqlite:$XDG_DATA_HOME/zubra-server/zubra.db)
  --port N                 API port, 0 picks a free one (default 9090)
  --web-port N             web host port, 0 picks a free one (default 8080)
  --bind ADDRESS           address to listen on (default 0.0.0.0)
  --seed demo|bench|none   fill an empty database (default none)
  --items N                parts of the generated catalogue for --seed bench (default 200000, at most 1000000)
  --expected-version N     client version the login record announces (default 4)
  --threads N              I/O threads: accept, read, write, small calls (default: twice the
                           processors, at least 4)
  --workers N              threads for slow calls: reports, large lists, searches, the login
                           (default: twice the processors, at least 4)
  --max-connections N      open connections per port, 0 for no cap (default 2000)
  --max-connections-per-address N
                           open connections from one address per port, 0 for no cap (default 200;
                           behind a load balancer every connection comes from its address)
  --max-import-body MIB    largest body of an import under /exchange/v1/import/ with an integration
                           key (default 512); every other call of the API port takes at most 4 MiB
  --trusted-proxy ADDRESS  a load balancer in front: for connections from this address the
                           caller's address is the last one of X-Forwarded-For (login limits)
  --session-idle MINUTES   a session unused this long ends (default 720, 12 hours)
  --office-port N          serve the staff's back office on this port, 0 picks a free one
                           (default: no back office)
  --office-bind ADDRESS    address of the back office (default 127.0.0.1: this machine only;
                           put a reverse proxy in front to reach it from elsewhere)
  --office-idle MINUTES    a back-office session unused this long ends (default 30)
  --office-secure-cookie   the back office's cookie only over HTTPS, for a proxy in front that
                           speaks HTTPS (it is so anyway when the server has --tls-cert)
  --quiet                  no log line per call
  --help                   this text

Once listening it prints "zubra-server listening on port <P> web <W>" (and " office <O>" with a
back office) on standard output.
It logs one line per call (method, status, milliseconds) and every failed or refused login on
standard error, and stops on SIGINT or SIGTERM.
)";

// Defaults that the configuration file's keys and then the command line's flags overwrite in turn;
// `threads` and `workers` of 0 mean "not given" and are filled in after parsing.
struct Options {
    WebHostOptions web;
    std::string db;
    int port = 9090;
    int webPort = 8080;
    std::string bind = "0.0.0.0";
    std::string seed = "none";
    int items = 200000;
    int expectedVersion = 4;
    int threads = 0;
    int workers = 0;
    int maxConnections = 2000;
    int maxConnectionsPerAddress = 200;
    int sessionIdleMinutes = 12 * 60;
    int maxImportBodyMiB = 512;
    std::string trustedProxy;
    int officePort = -1; // -1: no back office
    std::string officeBind = "127.0.0.1";
    int officeIdleMinutes = 30;
    bool officeSecureCookie = false;
    bool quiet = false;
    // Mail, secrets from files, metrics.
    OpsOptions ops;
};

// Where the option being read came from: "FILE:LINE" for a key of the configuration file.
std::string gOptionOrigin;

// Exit code 2 marks a usage error; an option from the configuration file is reported with its
// "FILE:LINE".
[[noreturn]] void UsageError(const std::string& text) {
    std::cerr << "zubra-server: " << (gOptionOrigin.empty() ? "" : gOptionOrigin + ": ") << text
              << "\n(see zubra-server --help)\n";
    std::exit(2);
}

// The whole text must be a number and lie within [low, high]: "12abc" or a port of "70000" fail,
// and a number too large for long throws and ends in the same message.
int ParseNumber(const std::string& option, const std::string& text, int low, int high) {
    try {
        size_t used = 0;
        long value = std::stol(text, &used);
        if (used == text.size() && value >= low && value <= high) {
            return static_cast<int>(value);
        }
    } catch (const std::exception&) {
    }
    UsageError(option + " needs a whole number from " + std::to_string(low) + " to " + std::to_string(high) +
               ", not \"" + text + "\"");
}

// Returns false when the name is not an ops option, so the caller can report it as unknown; a bad
// value of a known one stops with a usage error.
bool ParseOpsOptionOrStop(const std::string& name, const std::optional<std::string>& inlineValue,
                          const std::function<std::string()>& value, OpsOptions& options) {
    try {
        return ParseOpsOption(name, inlineValue, value, options);
    } catch (const std::invalid_argument& e) {
        UsageError(e.what());
    }
}

// The configuration file's keys first, then the command line's flags.
Options ParseOptions(const std::vector<OptionArgument>& args, bool& printConfig) {
    Options options;
    for (size_t i = 0; i < args.size(); ++i) {
        // Set for every argument so that a usage error points at the file line it came from.
        gOptionOrigin = args[i].origin;
        std::string name = args[i].text;
        std::optional<std::string> inlineValue;
        // "--name=value" is split into name and inline value; otherwise value() takes the next
        // argument and advances `i`, so that argument is not read as an option.
        if (auto eq = name.find('='); name.starts_with("--") && eq != std::string::npos) {
            inlineValue = name.substr(eq + 1);
            name = name.substr(0, eq);
        }
        auto value = [&]() -> std::string {
            if (inlineValue) {
                return *inlineValue;
            }
            if (i + 1 >= args.size()) {
                // The last argument cannot take a value.
                UsageError(name + " needs a value");
            }
            return args[++i].text;
        };
        if (name == "--help" || name == "-h") {
            std::string usage = kUsage;
            // The extra option texts go in just before the --help line, so it stays at the end.
            std::cout << usage.insert(usage.find("  --help "), std::string(kWebHostUsage) + kOpsUsage);
            std::exit(0);
        } else if (name == "--db") {
            options.db = value();
        } else if (name == "--port") {
            options.port = ParseNumber(name, value(), 0, 65535);
        } else if (name == "--web-port") {
            options.webPort = ParseNumber(name, value(), 0, 65535);
        } else if (name == "--bind") {
            options.bind = value();
        } else if (name == "--seed") {
            options.seed = value();
            // Only these three words are accepted; any other stops the start.
            if (options.seed != "demo" && options.seed != "bench" && options.seed != "none") {
                UsageError("--seed takes demo, bench or none, not \"" + options.seed + "\"");
            }
        } else if (name == "--items") {
            options.items = ParseNumber(name, value(), 1, 1000000);
        } else if (name == "--expected-version") {
            options.expectedVersion = ParseNumber(name, value(), 0, 1000000);
        } else if (name == "--threads") {
            options.threads = ParseNumber(name, value(), 1, 256);
        } else if (name == "--workers") {
            options.workers = ParseNumber(name, value(), 1, 256);
        } else if (name == "--max-connections") {
            options.maxConnections = ParseNumber(name, value(), 0, 1000000);
        } else if (name == "--max-connections-per-address") {
            options.maxConnectionsPerAddress = ParseNumber(name, value(), 0, 1000000);
        } else if (name == "--max-import-body") {
            options.maxImportBodyMiB = ParseNumber(name, value(), 1, 64 * 1024);
        } else if (name == "--trusted-proxy") {
            options.trustedProxy = value();
        } else if (name == "--session-idle") {
            options.sessionIdleMinutes = ParseNumber(name, value(), 1, 60 * 24 * 365);
        } else if (name == "--office-port") {
            options.officePort = ParseNumber(name, value(), 0, 65535);
        } else if (name == "--office-bind") {
            options.officeBind = value();
        } else if (name == "--office-idle") {
            options.officeIdleMinutes = ParseNumber(name, value(), 1, 60 * 24);
        } else if (name == "--office-secure-cookie") {
            try {
                // SwitchValue reads a switch with an optional inline value and throws
                // invalid_argument for a bad one.
                options.officeSecureCookie = SwitchValue(name, inlineValue);
            } catch (const std::invalid_argument& e) {
                UsageError(e.what());
            }
        } else if (name == "--quiet") {
            try {
                options.quiet = SwitchValue(name, inlineValue);
            } catch (const std::invalid_argument& e) {
                UsageError(e.what());
            }
        } else if (name == "--print-config") {
            // Only marks the wish; main prints after all parsing and the secrets have been loaded,
            // so the final values are shown.
            printConfig = true;
        } else if (ParseWebHostOption(name, value, options.web)) {
        } else if (ParseOpsOptionOrStop(name, inlineValue, value, options.ops)) {
        } else {
            // Reached when neither this list nor the web-host or ops parsers claimed the name.
            UsageError("unknown option \"" + name + "\"");
        }
    }
    // Cleared so that the checks below do not report the origin of the last argument.
    gOptionOrigin.clear();
    if (options.db.empty()) {
        options.db = DefaultDatabase();
    }
    // With 2 processors this is max(4, 4) = 4, with 8 it is 16; a hardware_concurrency of 0 still
    // gives 4.
    int twiceTheProcessors = std::max(4, 2 * static_cast<int>(std::thread::hardware_concurrency()));
    if (options.threads == 0) {
        options.threads = twiceTheProcessors;
    }
    if (options.workers == 0) {
        options.workers = twiceTheProcessors;
    }
    // Certificate and key only make sense together: exactly one of them is a usage error.
    if (options.web.tlsCert.empty() != options.web.tlsKey.empty()) {
        UsageError("--tls-cert and --tls-key go together: give both or neither");
    }
    return options;
}

// The settings in force, as a configuration file that gives them again.
void PrintConfig(const Options& o) {
    // Strings are written as TOML strings so that the output can be read back as a configuration
    // file.
    auto text = [](const std::string& value) { return TomlString(value); };
    std::cout << "db = " << text(o.db) << "\nport = " << o.port << "\nweb_port = " << o.webPort
              << "\nbind = " << text(o.bind) << "\nseed = " << text(o.seed) << "\nitems = " << o.items
              << "\nexpected_version = " << o.expectedVersion << "\nthreads = " << o.threads
              << "\nworkers = " << o.workers << "\nmax_connections = " << o.maxConnections
              << "\nmax_connections_per_address = " << o.maxConnectionsPerAddress
              << "\nsession_idle = " << o.sessionIdleMinutes << "\nquiet = " << (o.quiet ? "true" : "false");
    // With no back office (-1) the key is left out, so reading the output back keeps the default
    // of none.
    if (o.officePort >= 0) {
        std::cout << "\noffice_port = " << o.officePort;
    }
    std::cout << "\noffice_bind = " << text(o.officeBind) << "\noffice_idle = " << o.officeIdleMinutes
              << "\noffice_secure_cookie = " << (o.officeSecureCookie ? "true" : "false")
              << "\nsetup_dir = " << text(o.web.setupDir) << "\ntls_cert = " << text(o.web.tlsCert)
              << "\ntls_key = " << text(o.web.tlsKey) << "\n"
              << FormatOpsOptions(o.ops);
}

// One line per call on standard error, written with a single write so that lines of
// concurrent calls never mix.
// While the server runs, log lines go through a writer thread: a call never waits for stderr.
LogWriter* gLogWriter = nullptr;

void LogLine(std::string line) {
    // While Serve runs, lines go to the writer thread; before and after, each line goes to stderr
    // with one write call of its own.
    if (gLogWriter != nullptr) {
        gLogWriter->Write(line);
        return;
    }
    line += '\n';
    // The result of the write is not used: a line that cannot be written is lost.
    [[maybe_unused]] auto written = ::write(STDERR_FILENO, line.data(), line.size());
}

void LogCall(std::string_view method, int status, double milliseconds) {
    LogLine(CallLogLine(method, status, milliseconds));
}

// The web port's own start page and health check, beside the web host's pages.
void AddWebRoutes(Router& router) {
    // The web port's start page, a fixed HTML text.
    router.AddExact("/", [](const HttpRequest&) {
        HttpResponse response{HttpStatus::ok, 11};
        response.set(boost::beast::http::field::content_type, "text/html; charset=utf-8");
        response.body() = "<!DOCTYPE html><html lang=\"tr\"><head><meta charset=\"utf-8\">"
                          "<title>Zubra Group B2B</title></head><body><h1>Zubra Group B2B</h1></body></html>";
        return response;
    });
    router.AddExact("/health",
                    [](const HttpRequest&) { return JsonResponse(HttpStatus::ok, R"({"status":"ok"})"); });
}

// Every open connection holds a descriptor: the soft limit is raised as far as the hard one
// allows, towards what the connection caps of both ports and the database need.
void RaiseDescriptorLimit(const Options& options) {
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0) {
        return;
    }
    // With 2000 connections per port this wants 2*2000+256 = 4256 descriptors; with no cap (0) it
    // wants the hard limit.
    rlim_t wanted =
        options.maxConnections == 0 ? limit.rlim_max : static_cast<rlim_t>(2 * options.maxConnections + 256);
    if (limit.rlim_cur < wanted) {
        // The soft limit never goes above the hard one and is only ever raised, never lowered.
        limit.rlim_cur = std::min(wanted, limit.rlim_max);
        setrlimit(RLIMIT_NOFILE, &limit);
    }
}

int Serve(const Options& options) {
    // `detach` is declared after `logWriter`, so it is destroyed first and LogLine stops using the
    // writer before the writer goes away.
    LogWriter logWriter(STDERR_FILENO);
    gLogWriter = &logWriter;
    struct Detach {
        ~Detach() { gLogWriter = nullptr; }
    } detach;
    auto registry = std::make_shared<Registry>();
    // The store is opened and seeded before the services that use it are registered.
    std::shared_ptr<Store> store = OpenStore(options.db);
    Seed(*store, options.seed, options.items);
    ServiceConfig config;
    config.expectedVersion = options.expectedVersion;
    config.sessionIdle = std::chrono::minutes(options.sessionIdleMinutes);
    // Failed logins are told even with --quiet: they are what an operator looks for.
    config.log = [](const std::string& text) { LogLine(text); };
    config.orderMail = options.ops.orderMail;
    RegisterServices(*registry, store, config);

    // The outbox goes out by mail from a thread of its own; what the settings leave unsent is
    // told now.
    for (const std::string& note : MailSettingsNotes(options.ops.mail)) {
        LogLine("zubra-server: mail: " + note);
    }
    // The lambda handed to metrics below captures `mail` by reference; the mail thread is stopped
    // only after every I/O thread has been joined.
    MailDelivery mail(store, options.ops.mail, [](const std::string& text) { LogLine(text); });
    mail.Start();

    // The listeners and the signals on one context; the connections on one context per I/O thread.
    net::io_context ioc{1};
    std::vector<std::unique_ptr<net::io_context>> sessionContexts;
    std::vector<net::executor_work_guard<net::io_context::executor_type>> keepRunning;
    for (int i = 0; i < options.threads; ++i) {
        sessionContexts.push_back(std::make_unique<net::io_context>(1));
        // The work guards keep each context's run() from returning while it has no connections
        // yet; stop() in the signal handler ends them regardless.
        keepRunning.push_back(net::make_work_guard(*sessionContexts.back()));
    }
    boost::system::error_code ec;
    auto address = net::ip::make_address(options.bind, ec);
    if (ec) {
        // An exception here ends Serve; main prints it and exits with 1.
        throw Error("--bind: \"" + options.bind + "\" is not an IP address");
    }

    auto apiRouter = std::make_shared<Router>();
    // Every call moves the metrics; the log line only without --quiet.
    auto metrics = std::make_shared<Metrics>(
        [registry](std::string_view method) { return registry->Find(method) != nullptr; });
    // The gauges read the mail counters each time the metrics are collected.
    metrics->AddSource([&mail] {
        return std::vector<Metrics::Gauge>{{"zubra_mail_sent_total", "Mails this instance sent.", "counter",
                                            static_cast<double>(mail.SentCount())},
                                           {"zubra_mail_failed_tries_total",
                                            "Failed tries of this instance to send a mail.", "counter",
                                            static_cast<double>(mail.FailedTries())}};
    });
    AddApiRoutes(*apiRouter, registry,
                 [metrics, quiet = options.quiet](std::string_view method, int status, double milliseconds) {
                     metrics->RecordCall(method, status, milliseconds);
                     if (!quiet) {
                         LogCall(method, status, milliseconds);
                     }
                 });
    AddMetricsRoute(*apiRouter, metrics, store, options.ops.metricsFrom);
    // The ERP's door: imports and the exchange status under /exchange/v1/, for integration keys only.
    AddExchangeRoutes(*apiRouter, store);
    AddFeedRoutes(*apiRouter, store);
    auto webRouter = std::make_shared<Router>();
    AddWebRoutes(*webRouter);
    AddWebHostRoutes(*webRouter, store, options.web);

    // Raised before any listener opens a socket.
    RaiseDescriptorLimit(options);
    HttpServerOptions apiOptions;
    apiOptions.maxConnections = static_cast<std::size_t>(options.maxConnections);
    apiOptions.maxConnectionsPerAddress = static_cast<std::size_t>(options.maxConnectionsPerAddress);
    for (auto& context : sessionContexts) {
        apiOptions.sessionContexts.push_back(context.get());
    }
    if (!options.web.tlsCert.empty()) {
        // The API port uses TLS only when a certificate was given; the web and office options copy
        // this.
        apiOptions.tls = LoadTlsContext(options.web.tlsCert, options.web.tlsKey);
    }
    if (!options.trustedProxy.empty()) {
        apiOptions.trustedProxy = net::ip::make_address(options.trustedProxy, ec);
        if (ec) {
            throw Error("--trusted-proxy: \"" + options.trustedProxy + "\" is not an IP address");
        }
    }
    // The web port speaks HTTPS and plain HTTP (picture addresses are http://), on the same
    // certificate; the API port only HTTPS when it has one.
    HttpServerOptions webOptions = apiOptions;
    // The copy is made before the API's own body limits and slow-call test are set below, so the
    // web port keeps only the connection caps, contexts, TLS and trusted proxy.
    webOptions.plainToo = true;
    webOptions.bodyLimit = kWebHostBodyLimit;
    // One pool of workers serves the API, the web port and the back office, whose options copy
    // these.
    auto workers = std::make_shared<net::thread_pool>(static_cast<std::size_t>(options.workers));
    // A posted request form hashes the wanted password: on the workers, not the I/O threads.
    webOptions.workers = workers;
    // Only a POST to this path goes to the workers; every other web request stays on the I/O
    // threads.
    webOptions.slowRequest = [](const HttpRequest& request) {
        return request.method() == boost::beast::http::verb::post &&
               TargetPath(request.target()) == "/formmailgonder.aspx";
    };
    apiOptions.bodyLimit = kApiBodyLimit;
    // Imports under this prefix may carry up to MiB*1024*1024 bytes: the default 512 allows
    // 536870912.
    apiOptions.largerBodies.push_back({std::string(kImportPathPrefix),
                                       static_cast<std::size_t>(options.maxImportBodyMiB) * 1024 * 1024,
                                       true});
    apiOptions.workers = workers;
    apiOptions.slowRequest = [](const HttpRequest& request) {
        return IsSlowApiRequest(request) || IsExchangeRequest(request);
    };

    // Port 0 lets the system pick a free port; Port() reports the one chosen.
    auto api = std::make_shared<HttpListener>(
        ioc, net::ip::tcp::endpoint{address, static_cast<unsigned short>(options.port)}, apiRouter,
        apiOptions);
    auto web = std::make_shared<HttpListener>(
        ioc, net::ip::tcp::endpoint{address, static_cast<unsigned short>(options.webPort)}, webRouter,
        webOptions);
    api->Run();
    web->Run();

    // The back office: on its own port and address (this machine only, unless told otherwise),
    // with the same listener, sessions and certificate as the others.
    std::shared_ptr<HttpListener> office;
    // -1 means no back office; 0 picks a free port, as for the other ports.
    if (options.officePort >= 0) {
        auto officeAddress = net::ip::make_address(options.officeBind, ec);
        if (ec) {
            throw Error("--office-bind: \"" + options.officeBind + "\" is not an IP address");
        }
        OfficeOptions officeSettings;
        officeSettings.idle = std::chrono::minutes(options.officeIdleMinutes);
        // With a certificate the server speaks HTTPS itself, so the cookie is marked secure
        // regardless of the flag.
        officeSettings.secureCookie = options.officeSecureCookie || !options.web.tlsCert.empty();
        officeSettings.setupDir =
            options.web.setupDir.empty() ? DefaultSetupDir(store.get()) : options.web.setupDir;
        officeSettings.expectedVersion = options.expectedVersion;
        auto officeRouter = std::make_shared<Router>();
        AddOfficeRoutes(*officeRouter, store, officeSettings);
        // Copied from the API options for their caps, contexts, TLS and workers; the API's import
        // limit is dropped and the office's own form and upload limits take its place.
        HttpServerOptions officeOptions = apiOptions;
        officeOptions.largerBodies.clear();
        officeOptions.bodyLimit = kOfficeFormLimit;
        for (const OfficeUploadPath& upload : kOfficeUploadPaths) {
            officeOptions.largerBodies.push_back({upload.prefix, upload.limit, false});
        }
        officeOptions.slowRequest = [](const HttpRequest& request) { return IsSlowOfficeRequest(request); };
        office = std::make_shared<HttpListener>(
            ioc, net::ip::tcp::endpoint{officeAddress, static_cast<unsigned short>(options.officePort)},
            officeRouter, officeOptions);
        office->Run();
    }

    net::signal_set signals(ioc, SIGINT, SIGTERM);
    // Stopping the listeners and every context makes all run() calls return, so Serve goes on to
    // the joins.
    signals.async_wait([&](const boost::system::error_code&, int) {
        // Tells systemd the service is stopping; elsewhere a no-op.
        sd_notify(0, "STOPPING=1");
        api->Stop();
        web->Stop();
        if (office) {
            office->Stop();
        }
        ioc.stop();
        for (auto& context : sessionContexts) {
            context->stop();
        }
    });

    // std::endl flushes, so a process reading standard output sees the ports at once.
    std::cout << "zubra-server listening on port " << api->Port() << " web " << web->Port();
    if (office) {
        std::cout << " office " << office->Port();
    }
    std::cout << std::endl;
    // Under systemd (Type=notify) the service counts as started from here; elsewhere a no-op.
    sd_notify(0, "READY=1");

    std::vector<std::thread> threads;
    for (auto& context : sessionContexts) {
        // Each connection context runs on a thread of its own; `context` is the vector's element,
        // which outlives the threads.
        threads.emplace_back([&context] { context->run(); });
    }
    // Blocks until the signal handler stops this context.
    ioc.run();
    for (auto& thread : threads) {
        thread.join();
    }
    // The workers are stopped only after the I/O threads have been joined, and the mail thread
    // after them; the final line still goes through the writer.
    workers->stop();
    workers->join();
    mail.Stop();
    LogLine("zubra-server stopped");
    return 0;
}

// The configuration file and the command line; a file that cannot be used stops the start.
Options ReadOptions(std::vector<std::string> words, bool& printConfig) {
    // A configuration file that cannot be read is a usage error with exit code 2.
    std::vector<OptionArgument> arguments;
    try {
        arguments = ConfigAndCommandLine(std::move(words));
    } catch (const ConfigError& e) {
        UsageError(e.what());
    }
    Options options = ParseOptions(arguments, printConfig);
    try {
        // The secrets are read once every option is known.
        LoadSecrets(options.ops);
    } catch (const ConfigError& e) {
        UsageError(e.what());
    }
    return options;
}

// zubra-server admin ...: the configuration file gives the database (and, for list-outbox,
// the mail settings); "--config FILE" may come first.
int Admin(std::vector<std::string> args) {
    std::vector<std::string> config;
    // Leading "--config FILE" or "--config=FILE" words go to the configuration: ["--config",
    // "a.toml", "list-outbox"] leaves ["list-outbox"] for the admin command; a lone "--config" at
    // the end moves alone and ReadOptions reports its missing value.
    while (!args.empty() && (args[0] == "--config" || args[0].starts_with("--config="))) {
        std::size_t words = args[0] == "--config" ? std::min<std::size_t>(2, args.size()) : 1;
        config.insert(config.end(), args.begin(), args.begin() + static_cast<std::ptrdiff_t>(words));
        args.erase(args.begin(), args.begin() + static_cast<std::ptrdiff_t>(words));
    }
    bool printConfig = false;
    Options options = ReadOptions(config, printConfig);
    // The admin commands get the database and the notes on what the mail settings leave unsent.
    SetAdminDefaults({options.db, MailSettingsNotes(options.ops.mail)});
    return RunAdmin(args, std::cout, std::cerr);
}

} // namespace

int main(int argc, char** argv) {
    // A write to a closed socket then fails with an error instead of ending the process.
    std::signal(SIGPIPE, SIG_IGN);
    // "admin" is recognised only as the first argument.
    if (argc > 1 && std::string(argv[1]) == "admin") {
        return Admin(std::vector<std::string>(argv + 2, argv + argc));
    }
    bool printConfig = false;
    Options options = ReadOptions(std::vector<std::string>(argv + 1, argv + argc), printConfig);
    if (printConfig) {
        PrintConfig(options);
        return 0;
    }
    // Usage errors have already exited with 2 above; any std::exception while serving exits with
    // 1.
    try {
        return Serve(options);
    } catch (const std::exception& e) {
        std::cerr << "zubra-server: " << e.what() << '\n';
        return 1;
    }
}
