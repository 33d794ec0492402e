#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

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

// A socket could not be connected, broke, or timed out.
ZUBRA_DECLARE_ERROR(ConnectionError, Error);
// A server call failed: the server answered with an error, or the answer could not be read.
ZUBRA_DECLARE_ERROR(CallError, Error);
// A value could not be converted (a text that is no number, an unknown wire type, bad hex...).
ZUBRA_DECLARE_ERROR(ConvertError, Error);
