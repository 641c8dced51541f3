// ruroviz-print: the process tree as text or JSON, from a snapshot or the live system.

#include <iostream>
#include <memory>
#include <string_view>
#include <vector>

#include "sysinfo/snapshot/SnapshotReader.h"
#include "sysinfo/snapshot/SnapshotServices.h"
#include "tools/ruroviz-print/PrintOptions.h"
#include "tools/ruroviz-print/TreeRender.h"
#include "tree/Builder.h"

namespace {

using namespace ruroviz;

constexpr int kExitUnreadable = 1;
constexpr int kExitUsage = 2;

int PrintTree(SystemServices& services, OutputFormat format) {
    TreeView tree;
    RecordedMessages messages;
    ProcessTreeBuilder(tree, services, messages).EnumProcess();
    if (format == OutputFormat::Json) {
        std::cout << RenderTreeJson(tree, messages.Messages());
    } else {
        for (const auto& message : messages.Messages()) {
            std::cerr << message.title << ": " << message.text << '\n';
        }
        std::cout << RenderTreeText(tree);
    }
    return std::cout.flush() ? 0 : kExitUnreadable;
}

int Run(const PrintOptions& options) {
    if (options.snapshot) {
        std::unique_ptr<SystemServices> services;
        try {
            services = std::make_unique<snapshot::SnapshotServices>(
                snapshot::ReadSnapshotFile(*options.snapshot));
        } catch (const snapshot::SnapshotError& error) {
            std::cerr << "ruroviz-print: " << error.what() << '\n';
            return kExitUnreadable;
        }
        return PrintTree(*services, options.format);
    }
    std::cerr << "ruroviz-print: no live backend in this build; use --snapshot FILE\n";
    return kExitUsage;
}

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string_view> args(argv + 1, argv + argc);
    const auto parsed = ParsePrintOptions(args);
    if (const auto* error = std::get_if<UsageError>(&parsed)) {
        std::cerr << "ruroviz-print: " << error->message << "\n\n" << PrintUsage();
        return kExitUsage;
    }
    const auto& options = std::get<PrintOptions>(parsed);
    if (options.help) {
        std::cout << PrintUsage();
        return 0;
    }
    return Run(options);
}
