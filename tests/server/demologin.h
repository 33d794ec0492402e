#pragma once

// Logging in the demo users from tests and benchmarks, as the login dialog does.

#include "remote/connection.h"
#include "remote/records.h"

#include <memory>
#include <string>

// The demo password, and the demo user of a demo computer identity ("DEMO-BAYI3" -> "BAYI3",
// "DEMO-CARI-04" -> "BAYI04").
inline constexpr const char* kDemoPassword = "1234";
std::string DemoUser(const std::string& identity);

// Logs in on the connection as the login dialog does: BuyukGetir for the computer identity with
// the user name and password; the session then goes with every later call of the connection and
// of its clones. Answers the login record with the client's own identity written back (the
// server's answer as it is for a refused login).
std::shared_ptr<TSonucBilgisi> LogIn(DSConnection& connection, const std::string& identity,
                                     const std::string& user, const std::string& password = kDemoPassword);
