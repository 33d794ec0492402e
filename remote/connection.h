#pragma once

#include <chrono>
#include <memory>
#include <mutex>
#include <string>

// The session token the server handed out at the login. One holder is shared by a connection
// and every clone of it, so the token of a login (or of a login again after the session ended)
// reaches every clone at once. Thread-safe.
class SessionToken {
public:
    std::string Get() const;
    void Set(std::string token);

private:
    mutable std::mutex mutex_;
    std::string token_;
};

// A client connection to the application server: the settings of the program's one
// configured connection and at most one open TCP connection. Opening connects (with a
// time-out); closing drops the socket; cloning copies the settings into a new, closed
// connection that shares the session. Calls travel over it through the HTTP transport
// (transport.h), each with the session token, or with the login's user name and password when
// they are set.
// Not thread-safe: a connection belongs to one thread at a time.
class DSConnection {
public:
    DSConnection();
    ~DSConnection();
    DSConnection(const DSConnection&) = delete;
    DSConnection& operator=(const DSConnection&) = delete;

    std::string ConnectionName = "DataSnapCONNECTION";
    std::string DriverName = "DataSnap";
    std::string CommunicationProtocol = "tcp/ip";
    std::string HostName = "localhost";
    std::string Port = "9090";
    std::string DatasnapContext = "datasnap/";
    std::string Filters = "{}";
    bool LoginPrompt = false;

    std::chrono::milliseconds ConnectTimeout{5000};
    std::chrono::milliseconds CallTimeout{60000};

    // Connects to HostName:Port. Throws ConnectionError with the operating system's text.
    // Opening an open connection does nothing.
    void Open();
    void Close();
    bool Connected() const;

    // A new, closed connection with the same settings and the same session (not the login's
    // user name and password).
    std::unique_ptr<DSConnection> CloneConnection() const;

    // The session this connection and its clones share.
    const std::shared_ptr<SessionToken>& Session() const { return session_; }
    // The typed user name and password, sent with the calls of this connection instead of the
    // session token: the login dialog sets them on the clone that makes the login call.
    void SetLogin(const std::string& user, const std::string& password);
    // The Authorization header a call sends: the login's, else the session's; empty before a
    // login.
    std::string Authorization() const;

    // The socket and its I/O context, for the transport (connection_impl.h).
    struct Impl;
    Impl& Internals() { return *impl_; }

private:
    std::unique_ptr<Impl> impl_;
    std::shared_ptr<SessionToken> session_ = std::make_shared<SessionToken>();
    std::string loginAuthorization_;
};
