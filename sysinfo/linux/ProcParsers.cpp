#include "sysinfo/linux/ProcParsers.h"

#include <algorithm>
#include <charconv>
#include <unordered_map>

namespace ruroviz::linux {

namespace {

constexpr std::uint64_t kBytesPerKilobyte = 1024;

template <typename Number>
std::optional<Number> ParseNumber(std::string_view text, int base = 10) {
    Number value{};
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, value, base);
    if (ec != std::errc() || ptr != end || text.empty()) {
        return std::nullopt;
    }
    return value;
}

// Blanks between fields. Plain loops: the set searches of std::string_view call memchr once
// per character, which the long padding of maps lines makes costly.
constexpr bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n'; }

std::size_t SkipBlanks(std::string_view text, std::size_t from = 0) {
    while (from < text.size() && IsBlank(text[from])) {
        ++from;
    }
    return from;
}

std::string_view TrimBlanks(std::string_view text) {
    const std::size_t first = SkipBlanks(text);
    std::size_t last = text.size();
    while (last > first && IsBlank(text[last - 1])) {
        --last;
    }
    return text.substr(first, last - first);
}

// Splits off the next token separated by blanks; `rest` keeps what follows it.
std::string_view NextToken(std::string_view& rest) {
    const std::size_t first = SkipBlanks(rest);
    std::size_t last = first;
    while (last < rest.size() && !IsBlank(rest[last])) {
        ++last;
    }
    const std::string_view token = rest.substr(first, last - first);
    rest.remove_prefix(last);
    return token;
}

std::vector<std::string_view> Tokens(std::string_view text) {
    std::vector<std::string_view> tokens;
    for (auto token = NextToken(text); !token.empty(); token = NextToken(text)) {
        tokens.push_back(token);
    }
    return tokens;
}

// Calls `onLine` for every line of `text`, without its line feed.
template <typename OnLine>
void ForEachLine(std::string_view text, OnLine onLine) {
    while (!text.empty()) {
        const auto feed = text.find('\n');
        onLine(text.substr(0, feed));
        if (feed == std::string_view::npos) {
            break;
        }
        text.remove_prefix(feed + 1);
    }
}

std::uint64_t UnsignedField(const std::vector<std::string_view>& fields, std::size_t index) {
    if (index >= fields.size()) {
        return 0;
    }
    return ParseNumber<std::uint64_t>(fields[index]).value_or(0);
}

std::int64_t SignedField(const std::vector<std::string_view>& fields, std::size_t index) {
    if (index >= fields.size()) {
        return 0;
    }
    return ParseNumber<std::int64_t>(fields[index]).value_or(0);
}

// A "Key:\t  1234 kB" value of /proc/<pid>/status in bytes.
std::uint64_t KilobyteValue(std::string_view value) {
    std::string_view rest = value;
    const auto number = ParseNumber<std::uint64_t>(NextToken(rest));
    return number ? *number * kBytesPerKilobyte : 0;
}

std::optional<std::uint64_t> ParseHexAddress(std::string_view text) {
    if (text.starts_with("0x") || text.starts_with("0X")) {
        text.remove_prefix(2);
    }
    return ParseNumber<std::uint64_t>(text, 16);
}

// One maps line as views into the text: nothing is allocated per line.
struct MapLine {
    std::uint64_t start = 0;
    std::uint64_t end = 0;
    std::string_view perms;
    std::uint64_t offset = 0;
    std::uint32_t devMajor = 0;
    std::uint32_t devMinor = 0;
    std::uint64_t inode = 0;
    std::string_view path;

    bool Executable() const { return perms.size() > 2 && perms[2] == 'x'; }
    bool FileBacked() const { return inode != 0 && !path.empty() && path.front() == '/'; }
};

std::optional<MapLine> ParseMapsLine(std::string_view line) {
    std::string_view rest = line;
    const std::string_view range = NextToken(rest);
    const std::string_view perms = NextToken(rest);
    const std::string_view offset = NextToken(rest);
    const std::string_view device = NextToken(rest);
    const std::string_view inode = NextToken(rest);
    const auto dash = range.find('-');
    const auto colon = device.find(':');
    if (dash == std::string_view::npos || colon == std::string_view::npos || perms.size() < 4) {
        return std::nullopt;
    }
    const auto start = ParseNumber<std::uint64_t>(range.substr(0, dash), 16);
    const auto end = ParseNumber<std::uint64_t>(range.substr(dash + 1), 16);
    const auto fileOffset = ParseNumber<std::uint64_t>(offset, 16);
    const auto major = ParseNumber<std::uint32_t>(device.substr(0, colon), 16);
    const auto minor = ParseNumber<std::uint32_t>(device.substr(colon + 1), 16);
    const auto inodeNumber = ParseNumber<std::uint64_t>(inode);
    if (!start || !end || !fileOffset || !major || !minor || !inodeNumber || *end < *start) {
        return std::nullopt;
    }
    // The path is the rest of the line after the padding; it may itself hold blanks.
    std::size_t pathStart = 0;
    while (pathStart < rest.size() && rest[pathStart] == ' ') {
        ++pathStart;
    }
    return MapLine{*start, *end,   perms,        *fileOffset,
                   *major, *minor, *inodeNumber, rest.substr(pathStart)};
}

}  // namespace

std::optional<ProcStat> ParseStat(std::string_view text) {
    // The command name may hold blanks and parentheses; it ends at the last ')'
    // (fs/proc/array.c writes it between the pid and the state unescaped).
    const auto open = text.find('(');
    const auto close = text.rfind(')');
    if (open == std::string_view::npos || close == std::string_view::npos || close < open) {
        return std::nullopt;
    }
    const auto pid = ParseNumber<std::uint64_t>(TrimBlanks(text.substr(0, open)));
    const std::vector<std::string_view> fields = Tokens(text.substr(close + 1));
    // Fields are numbered from 1 in man 5 proc; fields[0] is field 3, the state.
    constexpr std::size_t kFirstField = 3;
    constexpr std::size_t kStartTime = 22;
    if (!pid || fields.size() <= kStartTime - kFirstField || fields[0].size() != 1) {
        return std::nullopt;
    }
    auto at = [](std::size_t field) { return field - kFirstField; };
    ProcStat stat;
    stat.pid = *pid;
    stat.comm = std::string(text.substr(open + 1, close - open - 1));
    stat.state = fields[0].front();
    stat.ppid = UnsignedField(fields, at(4));
    stat.minflt = UnsignedField(fields, at(10));
    stat.majflt = UnsignedField(fields, at(12));
    stat.utime = UnsignedField(fields, at(14));
    stat.stime = UnsignedField(fields, at(15));
    stat.priority = SignedField(fields, at(18));
    stat.nice = SignedField(fields, at(19));
    stat.starttime = UnsignedField(fields, at(kStartTime));
    stat.argStart = UnsignedField(fields, at(48));
    stat.exitCode = UnsignedField(fields, at(52));
    return stat;
}

std::string UnescapeTaskName(std::string_view value) {
    std::string name;
    name.reserve(value.size());
    for (std::size_t i = 0; i < value.size(); ++i) {
        if (value[i] == '\\' && i + 1 < value.size() &&
            (value[i + 1] == 'n' || value[i + 1] == '\\')) {
            name += value[i + 1] == 'n' ? '\n' : '\\';
            ++i;
        } else {
            name += value[i];
        }
    }
    return name;
}

ProcStatus ParseStatus(std::string_view text) {
    ProcStatus status;
    ForEachLine(text, [&status](std::string_view line) {
        const auto colon = line.find(':');
        if (colon == std::string_view::npos) {
            return;
        }
        const std::string_view key = line.substr(0, colon);
        if (key == "Name") {
            std::string_view value = line.substr(colon + 1);
            if (value.starts_with('\t')) {
                value.remove_prefix(1);
            }
            status.name = UnescapeTaskName(value);
            return;
        }
        const std::string_view value = TrimBlanks(line.substr(colon + 1));
        struct SizeLine {
            std::string_view key;
            std::uint64_t ProcStatus::*field;
        };
        static constexpr SizeLine kSizes[] = {
            {"VmPeak", &ProcStatus::vmPeak}, {"VmSize", &ProcStatus::vmSize},
            {"VmHWM", &ProcStatus::vmHwm},   {"VmRSS", &ProcStatus::vmRss},
            {"VmData", &ProcStatus::vmData}, {"VmStk", &ProcStatus::vmStk},
            {"VmPTE", &ProcStatus::vmPte},   {"VmSwap", &ProcStatus::vmSwap},
        };
        for (const auto& size : kSizes) {
            if (key == size.key) {
                status.*size.field = KilobyteValue(value);
                return;
            }
        }
        if (key == "TracerPid") {
            status.tracerPid = ParseNumber<std::uint64_t>(value).value_or(0);
        } else if (key == "Cpus_allowed") {
            status.cpusAllowed = ParseCpuMask(value).value_or(0);
        }
    });
    return status;
}

std::optional<std::uint64_t> ParseCpuMask(std::string_view text) {
    text = TrimBlanks(text);
    std::uint64_t value = 0;
    int groupsTaken = 0;
    // The lowest 64 bits are the last two 32-bit groups.
    while (!text.empty() && groupsTaken < 2) {
        const auto comma = text.rfind(',');
        const std::string_view group =
            comma == std::string_view::npos ? text : text.substr(comma + 1);
        const auto bits = group.size() <= 8 ? ParseNumber<std::uint32_t>(group, 16) : std::nullopt;
        if (!bits) {
            return std::nullopt;
        }
        value |= static_cast<std::uint64_t>(*bits) << (32 * groupsTaken);
        ++groupsTaken;
        text = comma == std::string_view::npos ? std::string_view() : text.substr(0, comma);
    }
    if (groupsTaken == 0) {
        return std::nullopt;
    }
    return value;
}

bool EndsWithTheGateArea(std::string_view text) {
    constexpr std::string_view kGateStart = "ffffffffff600000-ffffffffff601000 ";
    constexpr std::string_view kGateName = " [vsyscall]\n";
    if (!text.ends_with(kGateName)) {
        return false;
    }
    text.remove_suffix(1);
    const auto lineStart = text.rfind('\n');
    const std::string_view line =
        lineStart == std::string_view::npos ? text : text.substr(lineStart + 1);
    return line.starts_with(kGateStart);
}

std::vector<MappedModule> ModulesOfMaps(std::string_view text) {
    struct Accumulated {
        MappedModule module;
        std::string_view path;
        bool executable = false;
    };
    std::vector<Accumulated> files;
    // By path, so that a process mapping many files costs linear time.
    std::unordered_map<std::string_view, std::size_t> positions;
    ForEachLine(text, [&](std::string_view line) {
        const auto entry = ParseMapsLine(line);
        if (!entry || !entry->FileBacked()) {
            return;
        }
        const auto [at, added] = positions.try_emplace(entry->path, files.size());
        if (added) {
            Accumulated file;
            file.module = {entry->start, entry->end, entry->inode, {}, entry->offset, entry->end};
            file.module.device = DeviceNumber(entry->devMajor, entry->devMinor);
            file.path = entry->path;
            files.push_back(file);
        }
        Accumulated& file = files[at->second];
        MappedModule& module = file.module;
        if (entry->start < module.base) {
            module.base = entry->start;
            module.lowestMapOffset = entry->offset;
            module.lowestMapEnd = entry->end;
        }
        module.end = std::max(module.end, entry->end);
        file.executable = file.executable || entry->Executable();
    });
    std::vector<MappedModule> modules;
    for (auto& file : files) {
        if (file.executable) {
            file.module.path = std::string(file.path);
            modules.push_back(std::move(file.module));
        }
    }
    std::sort(modules.begin(), modules.end(),
              [](const MappedModule& a, const MappedModule& b) { return a.base < b.base; });
    return modules;
}

std::optional<ResourceLimit> ParseLimit(std::string_view text, std::string_view name) {
    std::optional<ResourceLimit> found;
    ForEachLine(text, [&](std::string_view line) {
        if (found || !line.starts_with(name) || line.size() <= name.size() ||
            line[name.size()] != ' ') {
            return;
        }
        std::string_view rest = line.substr(name.size());
        auto value = [](std::string_view token) -> std::optional<std::uint64_t> {
            if (token == "unlimited") {
                return kUnlimited;
            }
            return ParseNumber<std::uint64_t>(token);
        };
        const auto soft = value(NextToken(rest));
        const auto hard = value(NextToken(rest));
        if (soft && hard) {
            found = ResourceLimit{*soft, *hard};
        }
    });
    return found;
}

std::vector<KernelModule> ParseModules(std::string_view text) {
    std::vector<KernelModule> modules;
    ForEachLine(text, [&modules](std::string_view line) {
        const std::vector<std::string_view> fields = Tokens(line);
        // name size refcount dependencies state address [taints]
        if (fields.empty()) {
            return;
        }
        KernelModule module;
        module.name = std::string(fields[0]);
        module.size = UnsignedField(fields, 1);
        if (fields.size() > 5) {
            module.address = ParseHexAddress(fields[5]).value_or(0);
        }
        modules.push_back(std::move(module));
    });
    return modules;
}

std::vector<std::string> ParseModulesDep(std::string_view text) {
    std::vector<std::string> files;
    ForEachLine(text, [&files](std::string_view line) {
        const auto colon = line.find(':');
        if (colon == std::string_view::npos || colon == 0 || line.starts_with('#')) {
            return;
        }
        files.emplace_back(line.substr(0, colon));
    });
    return files;
}

std::vector<std::string> ParseModulesBuiltin(std::string_view text) {
    std::vector<std::string> files;
    ForEachLine(text, [&files](std::string_view line) {
        const std::string_view file = TrimBlanks(line);
        if (!file.empty() && !file.starts_with('#')) {
            files.emplace_back(file);
        }
    });
    return files;
}

std::vector<std::string> ParseFileSystems(std::string_view text) {
    std::vector<std::string> names;
    ForEachLine(text, [&names](std::string_view line) {
        const std::vector<std::string_view> fields = Tokens(line);
        if (!fields.empty() && !(fields.size() == 1 && fields[0] == "nodev")) {
            names.emplace_back(fields.back());
        }
    });
    return names;
}

std::string LastPathComponent(std::string_view path) {
    const auto slash = path.rfind('/');
    return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

std::optional<std::uint64_t> ParseKernelTextAddress(std::string_view kallsymsText) {
    std::optional<std::uint64_t> address;
    ForEachLine(kallsymsText, [&address](std::string_view line) {
        // address type name [module]
        if (address) {
            return;
        }
        const std::vector<std::string_view> fields = Tokens(line);
        if (fields.size() == 3 && fields[2] == "_text") {
            address = ParseHexAddress(fields[0]);
        }
    });
    return address;
}

std::string ModuleNameOfFile(std::string_view path) {
    const auto slash = path.rfind('/');
    std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
    for (std::string_view suffix : {".ko", ".ko.xz", ".ko.zst", ".ko.gz"}) {
        if (name.ends_with(suffix)) {
            name.remove_suffix(suffix.size());
            break;
        }
    }
    std::string module(name);
    std::replace(module.begin(), module.end(), '-', '_');
    return module;
}

std::optional<std::uint64_t> ParseBootTime(std::string_view text) {
    std::optional<std::uint64_t> bootTime;
    ForEachLine(text, [&bootTime](std::string_view line) {
        if (line.starts_with("btime ")) {
            bootTime = ParseNumber<std::uint64_t>(TrimBlanks(line.substr(6)));
        }
    });
    return bootTime;
}

KernelRelease ParseKernelRelease(std::string_view text) {
    KernelRelease release;
    std::uint64_t* parts[] = {&release.major, &release.minor, &release.patch};
    std::size_t position = 0;
    for (std::uint64_t* part : parts) {
        const char* begin = text.data() + position;
        const char* end = text.data() + text.size();
        auto [ptr, ec] = std::from_chars(begin, end, *part);
        if (ec != std::errc()) {
            break;
        }
        position = static_cast<std::size_t>(ptr - text.data());
        if (position >= text.size() || text[position] != '.') {
            break;
        }
        ++position;
    }
    return release;
}

bool IsProcessIdName(std::string_view name) {
    return !name.empty() && name.size() <= 20 &&
           std::all_of(name.begin(), name.end(), [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace ruroviz::linux
