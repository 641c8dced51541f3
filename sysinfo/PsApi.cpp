#include "sysinfo/PsApi.h"

#include <charconv>
#include <cstring>
#include <optional>

namespace ruroviz {

namespace {

constexpr std::string_view kSystemRootPrefix = "\\SystemRoot\\";
// The prefix is replaced without its last "\", so that the Windows directory (which has no
// trailing "\") and the rest of the path join with exactly one separator.
constexpr std::size_t kSystemRootCut = kSystemRootPrefix.size() - 1;

// winnt.h: IMAGE_DOS_HEADER is 64 bytes; e_lfanew is its last field, at offset 0x3C.
constexpr std::size_t kDosHeaderSize = 64;
constexpr std::size_t kLfanewOffset = 0x3C;
// winnt.h: the 4-byte "PE\0\0" signature and the 20-byte IMAGE_FILE_HEADER come before the
// optional header, whose first field, Magic, is IMAGE_NT_OPTIONAL_HDR64_MAGIC (0x20B) for a
// PE32+ image.
constexpr std::size_t kOptionalMagicOffset = 24;
constexpr std::string_view kPe32PlusMagic = "\x0b\x02";

// elf.h: e_ident[EI_CLASS] at offset 4 is ELFCLASS32 (1) or ELFCLASS64 (2).
constexpr std::string_view kElfMagic =
    "\x7f"
    "ELF";
constexpr std::size_t kElfClassOffset = 4;

std::string ResolveSystemRoot(SystemServices& services, const std::string& path) {
    if (!path.starts_with(kSystemRootPrefix)) {
        return path;
    }
    return services.GetWindowsDirectoryA() + path.substr(kSystemRootCut);
}

std::optional<std::string> ElfType(std::string_view head) {
    if (!head.starts_with(kElfMagic)) {
        return std::nullopt;
    }
    if (head.size() <= kElfClassOffset) {
        return "unknown";
    }
    switch (head[kElfClassOffset]) {
        case 1:
            return "32-Bit";
        case 2:
            return "64-Bit";
        default:
            return "unknown";
    }
}

std::int32_t ReadInt32LittleEndian(std::string_view bytes, std::size_t offset) {
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < 4; ++i) {
        value |= static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[offset + i]))
                 << (8 * i);
    }
    return static_cast<std::int32_t>(value);
}

template <int Base>
std::string UnsignedText(std::uint64_t value) {
    char buffer[24];
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value, Base);
    std::string text(buffer, end);
    if constexpr (Base == 16) {
        for (char& c : text) {
            if (c >= 'a' && c <= 'f') {
                c = static_cast<char>(c - 'a' + 'A');
            }
        }
    }
    return text;
}

}  // namespace

bool IsWindowsNT(SystemServices& services) {
    OSVERSIONINFOA info;
    info.dwOSVersionInfoSize = 148;  // sizeof(OSVERSIONINFOA) on Win32
    services.GetVersionExA(info);
    return info.dwPlatformId == kVerPlatformWin32Nt;
}

std::int32_t RInstr(std::string_view Gesamt, std::string_view Zeichen) {
    if (Zeichen.empty()) {
        return 0;
    }
    const auto position = Gesamt.rfind(Zeichen.front());
    return position == std::string_view::npos ? 0 : static_cast<std::int32_t>(position + 1);
}

std::string FileNameOf(std::string_view path, std::string_view separator) {
    return std::string(path.substr(static_cast<std::size_t>(RInstr(path, separator))));
}

std::string GetExeType(SystemServices& services, const FileOwner& owner, const std::string& path) {
    const std::string file = ResolveSystemRoot(services, path);
    const auto head = services.ReadFileBytes(owner, file, 0, kDosHeaderSize);
    if (!head) {
        return "unknown";
    }
    if (auto elf = ElfType(*head)) {
        return *elf;
    }
    if (head->size() < kDosHeaderSize) {
        return "unknown";
    }
    const std::int32_t e_lfanew = ReadInt32LittleEndian(*head, kLfanewOffset);
    if (e_lfanew < 0) {
        return "unknown";
    }
    // One read covers the signature and the optional header's magic; a file that ends in
    // between is a 32-bit image, as a PE file always counted before the magic was read.
    const auto header = services.ReadFileBytes(owner, file, static_cast<std::uint64_t>(e_lfanew),
                                               kOptionalMagicOffset + kPe32PlusMagic.size());
    if (!header || header->size() < 2) {
        return "unknown";
    }
    if (!header->starts_with("PE")) {
        return "16-Bit";
    }
    const bool pe32Plus =
        header->size() >= kOptionalMagicOffset + kPe32PlusMagic.size() &&
        header->compare(kOptionalMagicOffset, kPe32PlusMagic.size(), kPe32PlusMagic) == 0;
    return pe32Plus ? "64-Bit" : "32-Bit";
}

FormattedFileTime FormatFileTime(SystemServices& services, const FILETIME& fileTime) {
    FILETIME local;
    SYSTEMTIME fields;
    // Neither conversion is examined: a failed one leaves zeros for the next step.
    services.FileTimeToLocalFileTime(fileTime, local);
    services.FileTimeToSystemTime(local, fields);
    FormattedFileTime result;
    result.milliseconds = fields.wMilliseconds;
    result.time = services.GetTimeFormatA(fields).value_or(std::string());
    result.date = services.GetDateFormatA(fields).value_or(std::string());
    return result;
}

std::string HexText(std::uint64_t value) { return UnsignedText<16>(value); }

std::string DecimalText(std::uint64_t value) { return UnsignedText<10>(value); }

}  // namespace ruroviz
