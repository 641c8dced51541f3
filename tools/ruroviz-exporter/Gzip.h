#pragma once

// Compressed bodies for the clients that ask for them (Accept-Encoding: gzip, RFC 9110
// section 12.5.3), compressed with zlib.

#include <string>
#include <string_view>

namespace ruroviz::exporter {

// Whether an Accept-Encoding value accepts gzip: "gzip" or "*" listed without q=0.
bool AcceptsGzip(std::string_view acceptEncoding);

// The gzip stream (RFC 1952) of `bytes`; throws std::bad_alloc where zlib has no memory.
std::string GzipBytes(std::string_view bytes);

}  // namespace ruroviz::exporter
