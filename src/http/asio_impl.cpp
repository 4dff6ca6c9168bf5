// The one translation unit that compiles Asio's and Beast's implementation (separate compilation);
// Asio's TLS part, for the POSIX client, is compiled by asio_impl_ssl_posix.cpp.
#include <boost/asio/impl/src.hpp>
#include <boost/beast/src.hpp>
