#include "tree/Builder.h"

#include <vector>

#include "sysinfo/PsApi.h"

namespace ruroviz {

namespace {

constexpr auto kChild = Relationship::tvwChild;
constexpr std::string_view kProcessRootKey = "r";
constexpr std::string_view kDriverRootKey = "d";
constexpr std::string_view kNtObjectPrefix = "\\??\\";

// Closes the process handle when the process's step ends, also when an insertion throws.
class OwnedProcessHandle {
  public:
    OwnedProcessHandle(SystemServices& services, Handle handle)
        : services_(services), handle_(handle) {}
    ~OwnedProcessHandle() {
        if (handle_ != 0) {
            services_.CloseHandle(handle_);
        }
    }
    OwnedProcessHandle(const OwnedProcessHandle&) = delete;
    OwnedProcessHandle& operator=(const OwnedProcessHandle&) = delete;
    Handle Get() const { return handle_; }

  private:
    SystemServices& services_;
    Handle handle_;
};

// A leaf that shows one field of a record: its label, the field, and the unit after the
// value (none for most).
template <typename Record>
struct RecordLeaf {
    std::string_view label;
    std::uint64_t Record::*field;
    std::string_view unit = {};
};

// The executable's and every module's layout, in the order shown (hexadecimal).
constexpr RecordLeaf<MODULEINFO> kModuleLeaves[] = {
    {"EntryPoint: &H", &MODULEINFO::EntryPoint},
    {"BaseOfDll: &H", &MODULEINFO::lpBaseOfDll},
    {"SizeOfImage: &H", &MODULEINFO::SizeOfImage},
};

// "Memory": the memory counters (decimal). "Qouta" is the label's own spelling.
constexpr RecordLeaf<PROCESS_MEMORY_COUNTERS> kMemoryLeaves[] = {
    {"PageFaultCount: ", &PROCESS_MEMORY_COUNTERS::PageFaultCount},
    {"PeakWorkingSetSize: ", &PROCESS_MEMORY_COUNTERS::PeakWorkingSetSize, " Byte"},
    {"WorkingSetSize: ", &PROCESS_MEMORY_COUNTERS::WorkingSetSize, " Byte"},
    {"QoutaPeakPagedPoolUsage: ", &PROCESS_MEMORY_COUNTERS::QuotaPeakPagedPoolUsage},
    {"QuotaPagedPoolUsage: ", &PROCESS_MEMORY_COUNTERS::QuotaPagedPoolUsage},
    {"QuotaPeakNonPagedPoolUsage: ", &PROCESS_MEMORY_COUNTERS::QuotaPeakNonPagedPoolUsage},
    {"QuotaNonPagedPoolUsage: ", &PROCESS_MEMORY_COUNTERS::QuotaNonPagedPoolUsage},
    {"PagefileUsage: ", &PROCESS_MEMORY_COUNTERS::PagefileUsage},
    {"PeakPagefileUsage: ", &PROCESS_MEMORY_COUNTERS::PeakPagefileUsage},
};

// The native information groups (hexadecimal), in the order shown: alphabetical, not the
// records' order. "PebBaseAdress" and "NonPagePoolLimit" are the labels' own spellings.
constexpr RecordLeaf<PROCESS_BASIC_INFORMATION> kBasicLeaves[] = {
    {"AffinityMask: &H", &PROCESS_BASIC_INFORMATION::AffinityMask},
    {"BasePriority: &H", &PROCESS_BASIC_INFORMATION::BasePriority},
    {"ExitStatus: &H", &PROCESS_BASIC_INFORMATION::ExitStatus},
    {"InheritedFromUniqueProcessId: &H", &PROCESS_BASIC_INFORMATION::InheritedFromUniqueProcessId},
    {"PebBaseAdress: &H", &PROCESS_BASIC_INFORMATION::PebBaseAddress},
    {"UniqueProcessId: &H", &PROCESS_BASIC_INFORMATION::UniqueProcessId},
};

constexpr RecordLeaf<VM_COUNTERS> kVmLeaves[] = {
    {"PageFaultCount: &H", &VM_COUNTERS::PageFaultCount},
    {"PagefileUsage: &H", &VM_COUNTERS::PagefileUsage},
    {"PeakPagefileUsage: &H", &VM_COUNTERS::PeakPagefileUsage},
    {"PeakVirtualSize: &H", &VM_COUNTERS::PeakVirtualSize},
    {"PeakWorkingSetSize: &H", &VM_COUNTERS::PeakWorkingSetSize},
    {"QuotaNonPagedPoolUsage: &H", &VM_COUNTERS::QuotaNonPagedPoolUsage},
    {"QuotaPagedPoolUsage: &H", &VM_COUNTERS::QuotaPagedPoolUsage},
    {"QuotaPeakNonPagedPoolUsage: &H", &VM_COUNTERS::QuotaPeakNonPagedPoolUsage},
    {"QuotaPeakPagedPoolUsage: &H", &VM_COUNTERS::QuotaPeakPagedPoolUsage},
    {"VirtualSize: &H", &VM_COUNTERS::VirtualSize},
    {"WorkingSetSize: &H", &VM_COUNTERS::WorkingSetSize},
};

constexpr RecordLeaf<POOLED_USAGE_AND_LIMITS> kPoolLeaves[] = {
    {"NonPagedPoolUsage: &H", &POOLED_USAGE_AND_LIMITS::NonPagedPoolUsage},
    {"NonPagePoolLimit: &H", &POOLED_USAGE_AND_LIMITS::NonPagedPoolLimit},
    {"PagedPoolLimit: &H", &POOLED_USAGE_AND_LIMITS::PagedPoolLimit},
    {"PagedPoolUsage: &H", &POOLED_USAGE_AND_LIMITS::PagedPoolUsage},
    {"PagefileLimit: &H", &POOLED_USAGE_AND_LIMITS::PagefileLimit},
    {"PagefileUsage: &H", &POOLED_USAGE_AND_LIMITS::PagefileUsage},
    {"PeakNonPagedPoolUsage: &H", &POOLED_USAGE_AND_LIMITS::PeakNonPagedPoolUsage},
    {"PeakPagedPoolUsage: &H", &POOLED_USAGE_AND_LIMITS::PeakPagedPoolUsage},
    {"PeakPagefileUsage: &H", &POOLED_USAGE_AND_LIMITS::PeakPagefileUsage},
};

// "Sonstiges": the single-value classes, each with its label.
struct SingleValueLeaf {
    PROCESSINFOCLASS infoClass;
    std::string_view label;
};

constexpr SingleValueLeaf kSingleValueLeaves[] = {
    {PROCESSINFOCLASS::ProcessDebugPort, "DebugPort: &H"},
    {PROCESSINFOCLASS::ProcessDefaultHardErrorMode, "DefaultHardErrorMode: &H"},
    {PROCESSINFOCLASS::ProcessExceptionPort, "ExceptionPort: &H"},
    {PROCESSINFOCLASS::ProcessWx86Information, "Wx86Information: &H"},
    {PROCESSINFOCLASS::ProcessHandleCount, "HandleCount: &H"},
    {PROCESSINFOCLASS::ProcessPriorityBoost, "PriorityBoost: &H"},
};

std::string NumberedKey(std::string_view prefix, std::uint64_t number) {
    std::string key(prefix);
    key += DecimalText(number);
    return key;
}

}  // namespace

void ProcessTreeBuilder::EnumProcess() {
    tree_.BeginUpdate();
    struct EndUpdateOnExit {
        TreeView& tree;
        ~EndUpdateOnExit() { tree.EndUpdate(); }
    } endUpdate{tree_};

    withoutAccess_ = 0;
    auto& nodes = tree_.Nodes();
    nodes.Clear();
    nodes.Add(std::nullopt, std::nullopt, kProcessRootKey, "Prozesse", picture::kRoot,
              picture::kRoot);
    nodes
        .Add(std::nullopt, std::nullopt, kDriverRootKey, "Device Driver", picture::kRoot,
             picture::kRoot)
        .EnsureVisible();

    if (!IsWindowsNT(services_)) {
        ShowPlatformNotice();
        return;
    }
    separator_ = services_.FileNameSeparator();

    std::vector<ProcessId> ids;
    services_.EnumProcesses(ids);
    for (std::size_t position = 0; position < ids.size(); ++position) {
        AddProcess(position, ids[position]);
    }
    AddDriverNodes();
}

void ProcessTreeBuilder::ShowPlatformNotice() {
    MessageBoxRequest notice;
    notice.title = "Hinweis";
    notice.text =
        "Die Prozeßinformationen werden ausschließlich unter Windows NT "
        "ermittelt. Eine Ermittlung der Prozeßinformationen unter "
        "Windows 95 erfordert ein gesondertes Zusatzsteuerelement!";
    notice.icon = MessageIcon::Exclamation;
    notice.buttons = MessageButtons::Ok;
    messages_.ShowMessageBox(notice);
}

void ProcessTreeBuilder::AddProcess(std::size_t position, ProcessId id) {
    const OwnedProcessHandle process(
        services_, services_.OpenProcess(kProcessQueryInformation | kProcessVmRead, false, id));
    if (process.Get() == 0) {
        // Another user's process is left out, as the system wants; one that exited
        // meanwhile is simply no longer there.
        if (services_.LastFailureCause() == FailureCause::NoAccess) {
            ++withoutAccess_;
        }
        return;
    }
    const std::string key = NumberedKey("C", position);
    std::vector<Handle> modules;
    if (services_.EnumProcessModules(process.Get(), modules)) {
        AddFullForm(key, id, process.Get(), modules.empty() ? 0 : modules.front());
    } else {
        AddShortForm(key, id, process.Get());
    }
    GetDdkInfos(process.Get(), 0, key + "E");
}

void ProcessTreeBuilder::AddFullForm(const std::string& key, ProcessId id, Handle process,
                                     Handle firstModule) {
    std::string path = services_.GetModuleFileNameExA(process, firstModule);
    if (path.starts_with(kNtObjectPrefix)) {
        path.erase(0, kNtObjectPrefix.size());
    }
    tree_.Nodes().Add(kProcessRootKey, kChild, key, FileNameOf(path, separator_), picture::kProcess,
                      picture::kProcess);
    AddCategory(key, 'A', "Eigenschaften", picture::kLookInto);
    AddCategory(key, 'B', "Module", picture::kToolFolder);
    AddCategory(key, 'C', "Memory", picture::kToolFolder);
    AddCategory(key, 'D', "Time", picture::kToolFolder);
    AddCategory(key, 'E', "DDK", picture::kToolFolder);
    AddProcessLeaves(key, id, process, firstModule, path);
    AddModuleNodes(key + "B", process, path, HexText(id));
}

// Named after what the system says of the process without its module list: the file name
// of its image path (Windows gives a device path, "\Device\HarddiskVolume1\...\smss.exe"), or
// the name itself where it is no path (Linux gives the name the kernel keeps, which may hold
// the separator: "kworker/0:1"); "System" where it says nothing, as for the system process.
void ProcessTreeBuilder::AddShortForm(const std::string& key, ProcessId id, Handle process) {
    const std::string image = services_.GetProcessImageFileNameA(process);
    const bool isPath = !separator_.empty() && image.starts_with(separator_);
    const std::string name = isPath ? FileNameOf(image, separator_) : image;
    tree_.Nodes().Add(kProcessRootKey, kChild, key, name.empty() ? "System" : name,
                      picture::kProcess, picture::kProcess);
    AddCategory(key, 'A', "Eigenschaften", picture::kLookInto);
    const std::string properties = key + "A";
    AddLeaf(properties, "ProcessID: &H", HexText(id));
    AddLeaf(properties, "HandleOpenProcess: &H", HexText(process));
    AddCategory(key, 'E', "DDK", picture::kToolFolder);
}

void ProcessTreeBuilder::AddCategory(const std::string& processKey, char suffix,
                                     std::string_view text, int image) {
    tree_.Nodes().Add(processKey, kChild, processKey + suffix, text, image, picture::kOpenFolder);
}

void ProcessTreeBuilder::AddLeaf(std::string_view parent, std::string_view label,
                                 std::string_view value, std::string_view unit) {
    text_.assign(label);
    text_ += value;
    text_ += unit;
    tree_.Nodes().Add(parent, kChild, std::nullopt, text_, picture::kInfo, picture::kInfo);
}

void ProcessTreeBuilder::AddProcessLeaves(const std::string& key, ProcessId id, Handle process,
                                          Handle firstModule, const std::string& exePath) {
    const std::string properties = key + "A";
    const std::string memory = key + "C";
    const std::string time = key + "D";

    AddLeaf(properties, "ProcessID: &H", HexText(id));
    AddLeaf(properties, "HandleOpenProcess: &H", HexText(process));
    AddLeaf(properties, "ModuleID: &H", HexText(firstModule));

    // Every record starts from zeros, so a failed call shows zeros, never the values of
    // the process before.
    MODULEINFO module;
    services_.GetModuleInformation(process, firstModule, module);
    for (const auto& leaf : kModuleLeaves) {
        AddLeaf(properties, leaf.label, HexText(module.*leaf.field));
    }

    PROCESS_MEMORY_COUNTERS counters;
    services_.GetProcessMemoryInfo(process, counters);
    for (const auto& leaf : kMemoryLeaves) {
        AddLeaf(memory, leaf.label, DecimalText(counters.*leaf.field), leaf.unit);
    }

    std::uint64_t minimum = 0;
    std::uint64_t maximum = 0;
    services_.GetProcessWorkingSetSize(process, minimum, maximum);
    AddLeaf(memory, "MinimumWorkingSetSize: ", DecimalText(minimum), " Byte");
    AddLeaf(memory, "MaximumWorkingSetSize: ", DecimalText(maximum), " Byte");

    FILETIME creation, exit, kernel, user;
    services_.GetProcessTimes(process, creation, exit, kernel, user);
    const FormattedFileTime created = FormatFileTime(services_, creation);
    AddLeaf(time, "Process_Create_Date: ", created.date);
    AddLeaf(time, "Process_Create_Time: ", created.time);
    // Kernel and user time are durations: shown whole, in milliseconds.
    AddLeaf(time, "Process_Kernel_Time: ", DecimalText(DurationMilliseconds(kernel)), " msec");
    AddLeaf(time, "Process_User_Time: ", DecimalText(DurationMilliseconds(user)), " msec");

    AddLeaf(properties, "ExeFile: ", exePath);
    AddLeaf(properties, "Type: ", GetExeType(services_, {process, firstModule}, exePath));
}

void ProcessTreeBuilder::AddModuleNodes(const std::string& moduleKey, Handle process,
                                        const std::string& exePath,
                                        std::string_view processIdText) {
    std::vector<Handle> modules;
    services_.EnumProcessModules(process, modules);
    const std::string processHandleText = HexText(process);
    for (std::size_t position = 1; position <= modules.size(); ++position) {
        const Handle module = modules[position - 1];
        const std::string name = services_.GetModuleFileNameExA(process, module);
        MODULEINFO info;
        services_.GetModuleInformation(process, module, info);
        if (name == exePath) {
            continue;  // the executable's own module; its values stand under "Eigenschaften"
        }
        const std::string key = NumberedKey(moduleKey, position);
        tree_.Nodes().Add(moduleKey, kChild, key, FileNameOf(name, separator_), picture::kLookInto,
                          picture::kOpenFolder);
        AddLeaf(key, "ModuleID: &H", HexText(module));
        AddLeaf(key, "OwnerProcessID: &H", processIdText);
        AddLeaf(key, "OwnerHandleOpenProcess: &H", processHandleText);
        for (const auto& leaf : kModuleLeaves) {
            AddLeaf(key, leaf.label, HexText(info.*leaf.field));
        }
        AddLeaf(key, "ExePath: ", name);
    }
}

void ProcessTreeBuilder::GetDdkInfos(const Handle& hProc, const ProcessId& /*pid*/,
                                     std::string_view Ausgangsknoten) {
    const auto addLeaves = [this](std::string_view group, const auto& record, const auto& leaves) {
        for (const auto& leaf : leaves) {
            AddDdkLeaf(group, leaf.label, record.*leaf.field);
        }
    };

    PROCESS_BASIC_INFORMATION basic;
    services_.NtQueryInformationProcess(hProc, basic);
    std::string group = AddDdkNode(Ausgangsknoten, "ProcessBasicInformationen");
    addLeaves(group, basic, kBasicLeaves);

    VM_COUNTERS vm;
    services_.NtQueryInformationProcess(hProc, vm);
    group = AddDdkNode(Ausgangsknoten, "VMCounters");
    addLeaves(group, vm, kVmLeaves);

    POOLED_USAGE_AND_LIMITS pool;
    services_.NtQueryInformationProcess(hProc, pool);
    group = AddDdkNode(Ausgangsknoten, "PoolUsageAndLimits");
    addLeaves(group, pool, kPoolLeaves);

    group = AddDdkNode(Ausgangsknoten, "Sonstiges");
    for (const auto& single : kSingleValueLeaves) {
        std::uint64_t value = 0;  // each class shows its own answer, or 0
        services_.NtQueryInformationProcess(hProc, single.infoClass, value);
        AddDdkLeaf(group, single.label, value);
    }
}

std::string ProcessTreeBuilder::AddDdkNode(std::string_view Ausgangsknoten,
                                           std::string_view NodeText) {
    if (NodeText.empty()) {
        return {};
    }
    std::string key(Ausgangsknoten);
    key += '|';
    key += NodeText;
    try {
        tree_.Nodes().Add(Ausgangsknoten, kChild, key, NodeText, picture::kLookInto,
                          picture::kOpenFolder);
    } catch (const TreeError&) {
        // A group that exists already, or a parent that does not: the key is returned all
        // the same, so that leaves go under the existing group.
    }
    return key;
}

void ProcessTreeBuilder::AddDdkLeaf(std::string_view group, std::string_view label,
                                    std::uint64_t value) {
    text_.assign(label);
    text_ += HexText(value);
    AddDdkInfo(group, text_);
}

void ProcessTreeBuilder::AddDdkInfo(std::string_view Ausgangsknoten, std::string_view Info) {
    tree_.Nodes().Add(Ausgangsknoten, kChild, std::nullopt, Info, picture::kInfo, picture::kInfo);
}

void ProcessTreeBuilder::AddDriverNodes() {
    std::vector<std::uint64_t> bases;
    services_.EnumDeviceDrivers(bases);
    for (std::size_t position = 1; position <= bases.size(); ++position) {
        const std::uint64_t base = bases[position - 1];
        const std::string baseName = services_.GetDeviceDriverBaseNameA(position - 1, base);
        const std::string fileName = services_.GetDeviceDriverFileNameA(position - 1, base);
        const std::string key = NumberedKey("X", position);
        tree_.Nodes().Add(kDriverRootKey, kChild, key, baseName, picture::kProcess,
                          picture::kProcess);
        AddLeaf(key, "ImageBaseAdress: &H", HexText(base));
        AddLeaf(key, "BaseFileName: ", fileName);
    }
}

}  // namespace ruroviz
