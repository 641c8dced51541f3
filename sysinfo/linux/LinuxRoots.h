#pragma once

#include <string>

namespace ruroviz::linux {

// Where the Linux backend reads from; tests point it at fixture trees.
struct LinuxRoots {
    std::string proc = "/proc";
    // /sys/module: the drivers built into the kernel.
    std::string sys = "/sys";
    // Where the kernel image is installed (vmlinuz-<release>).
    std::string boot = "/boot";
    // The directory of modules.dep and modules.builtin; empty: /lib/modules/ followed by
    // the kernel release of <proc>/sys/kernel/osrelease.
    std::string modules;
};

}  // namespace ruroviz::linux
