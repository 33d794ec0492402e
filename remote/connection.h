#pragma once

#include <chrono>
#include <memory>
#include <string>

// A client connection to the application server: the settings of the program's one
// configured connection and at most one open TCP connection. Opening connects (with a
// time-out); closing drops the socket; cloning copies the settings into a new, closed
// connection. Calls travel over it through the HTTP transport (transport.h).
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

    // A new, closed connection with the same settings.
    std::unique_ptr<DSConnection> CloneConnection() const;

    // The socket and its I/O context, for the transport (connection_impl.h).
    struct Impl;
    Impl& Internals() { return *impl_; }

private:
    std::unique_ptr<Impl> impl_;
};
