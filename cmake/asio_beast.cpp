// The single translation unit that compiles Asio and Beast (and Asio's SSL support).
#include <boost/asio/impl/src.hpp>
#include <boost/asio/ssl/impl/src.hpp>
#include <boost/beast/src.hpp>
