#include "tools/ruroviz-exporter/WebConfigFile.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

#include "tools/ruroviz-exporter/PasswordHash.h"
#include "tools/ruroviz-exporter/TlsSetup.h"

namespace ruroviz::exporter {

namespace {

// A configuration is a few lines; anything larger is no configuration.
constexpr std::uintmax_t kMaxConfigBytes = 1 << 20;

std::string ReadConfigText(const std::string& path) {
    std::error_code error;
    const auto status = std::filesystem::status(path, error);
    if (error) {
        throw WebConfigError(path + ": cannot read: " + error.message());
    }
    if (!std::filesystem::is_regular_file(status)) {
        throw WebConfigError(path + ": cannot read: not a regular file");
    }
    if (std::filesystem::file_size(path, error) > kMaxConfigBytes || error) {
        throw WebConfigError(path + ": cannot read: larger than 1 MiB");
    }
    std::ifstream in(path, std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (!in && !in.eof()) {
        throw WebConfigError(path + ": cannot read");
    }
    return text;
}

void Resolve(std::string& file, const std::filesystem::path& folder) {
    if (!file.empty() && std::filesystem::path(file).is_relative()) {
        file = (folder / file).string();
    }
}

}  // namespace

WebConfig ReadWebConfigFile(const std::string& path) {
    WebConfig config = ParseWebConfig(ReadConfigText(path), path);
    const std::filesystem::path folder = std::filesystem::path(path).parent_path();
    for (const auto& [user, hash] : config.users) {
        if (!IsUsableHash(hash)) {
            throw WebConfigError(path + ": basic_auth_users." + user +
                                 ": the system's crypt does not take this hash");
        }
    }
    if (config.tls) {
        Resolve(config.tls->certFile, folder);
        Resolve(config.tls->keyFile, folder);
        if (config.tls->clientCaFile) {
            Resolve(*config.tls->clientCaFile, folder);
        }
        CheckTls(*config.tls, path);
    }
    return config;
}

}  // namespace ruroviz::exporter
