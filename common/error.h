#pragma once

#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>

// Root of the program's own error hierarchy. Only errors derived from this class are
// caught by the retrying open and shown by name ("ClassName: message") where the
// program reports an error by its kind.
class Error : public std::runtime_error {
public:
    explicit Error(const std::string& message) : std::runtime_error(message) {}
    virtual std::string_view ClassName() const { return "Error"; }
};

// Declares a named subclass of Error (or of another error class) in one line.
#define ZUBRA_DECLARE_ERROR(Name, Base)                                                                      \
    class Name : public Base {                                                                               \
    public:                                                                                                  \
        using Base::Base;                                                                                    \
        std::string_view ClassName() const override { return #Name; }                                        \
    }

// What became of a connection, so that the client can tell its user in the program's words.
enum class ConnectionFailure {
    Other,       // any other failure of the socket
    Refused,     // nothing answered at the address (connection refused)
    TimedOut,    // the connection was not made in time
    NotFound,    // the host name could not be resolved
    Unreachable, // no route to the host or its network
    Tls,         // the secure connection could not be set up
    Closed,      // the server closed or reset the connection during a call
    NoAnswer,    // the server did not answer a call in time
};

// A socket could not be connected, broke, or timed out. The text (the operating system's, in
// English) is for logs; Failure and Endpoint ("host:port") say what happened where.
class ConnectionError : public Error {
public:
    explicit ConnectionError(const std::string& message, ConnectionFailure failure = ConnectionFailure::Other,
                             std::string endpoint = {})
        : Error(message), failure_(failure), endpoint_(std::move(endpoint)) {}
    std::string_view ClassName() const override { return "ConnectionError"; }
    ConnectionFailure Failure() const { return failure_; }
    const std::string& Endpoint() const { return endpoint_; }

private:
    ConnectionFailure failure_;
    std::string endpoint_;
};
// A server call failed: the server answered with an error, or the answer could not be read.
ZUBRA_DECLARE_ERROR(CallError, Error);
// A value could not be converted (a text that is no number, an unknown wire type, bad hex...).
ZUBRA_DECLARE_ERROR(ConvertError, Error);
