#include "tools/ruroviz-exporter/Gzip.h"

#include <zlib.h>

#include <new>

#include "sysinfo/AsciiCase.h"

namespace ruroviz::exporter {

namespace {

std::string_view Trim(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) {
        text.remove_prefix(1);
    }
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) {
        text.remove_suffix(1);
    }
    return text;
}

// A weight of "0", "0.", "0.0" ... refuses the coding (RFC 9110 section 12.4.2).
bool IsZeroWeight(std::string_view parameters) {
    const auto q = parameters.find("q=");
    if (q == std::string_view::npos) {
        return false;
    }
    const std::string_view weight = Trim(parameters.substr(q + 2));
    return !weight.empty() && weight.front() == '0' &&
           weight.find_first_not_of("0.", 0) == std::string_view::npos;
}

}  // namespace

bool AcceptsGzip(std::string_view acceptEncoding) {
    while (!acceptEncoding.empty()) {
        const auto comma = acceptEncoding.find(',');
        const std::string_view item = acceptEncoding.substr(0, comma);
        acceptEncoding.remove_prefix(comma == std::string_view::npos ? acceptEncoding.size()
                                                                     : comma + 1);
        const auto semicolon = item.find(';');
        const std::string_view coding = Trim(item.substr(0, semicolon));
        const std::string_view parameters =
            semicolon == std::string_view::npos ? std::string_view() : item.substr(semicolon + 1);
        if ((EqualIgnoringAsciiCase(coding, "gzip") || coding == "*") &&
            !IsZeroWeight(parameters)) {
            return true;
        }
    }
    return false;
}

std::string GzipBytes(std::string_view bytes) {
    z_stream stream{};
    // 15 window bits + 16: a gzip header and trailer instead of zlib's (zlib.h, deflateInit2).
    if (deflateInit2(&stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) !=
        Z_OK) {
        throw std::bad_alloc();
    }
    std::string out(deflateBound(&stream, static_cast<uLong>(bytes.size())), '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
    stream.avail_in = static_cast<uInt>(bytes.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = static_cast<uInt>(out.size());
    const int result = deflate(&stream, Z_FINISH);
    out.resize(stream.total_out);
    deflateEnd(&stream);
    if (result != Z_STREAM_END) {
        throw std::bad_alloc();
    }
    return out;
}

}  // namespace ruroviz::exporter
