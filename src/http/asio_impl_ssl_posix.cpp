// Asio's TLS implementation (separate compilation), for the OpenSSL stream of the POSIX client.
#include <boost/asio/ssl/impl/src.hpp>
