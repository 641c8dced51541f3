#pragma once

// The window's own command line (after the toolkit has taken its options, such as Qt's
// -platform): where the tree comes from, or --help and --version.
//
//   ruroviz                          this machine's live system
//   ruroviz FILE | --snapshot FILE   a snapshot file
//   ruroviz --command PROGRAM ARG... the snapshot PROGRAM writes to its standard output
//   ruroviz --all                    every process, captured with administrator rights
//                                    (pkexec ruroviz-capture)
//   ruroviz [--cacert FILE] URL      the snapshot a server answers (http:// or https://)

#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "host/Command.h"

namespace ruroviz {

// A command line the window does not understand; what() says what is wrong with it
// ("unknown option '-x'"), without the program's name.
class WindowUsageError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

enum class WindowAction { Window, Help, Version };
enum class WindowSourceKind { Live, Snapshot, Command, AllProcesses, Url };

struct WindowOptions {
    WindowAction action = WindowAction::Window;
    WindowSourceKind source = WindowSourceKind::Live;
    std::string path;            // Snapshot
    Command command;             // Command
    std::string url;             // Url
    std::string caCertificates;  // Url: --cacert's file; empty: the system's certificates
};

// Whether a command-line argument is a URL the window fetches: it begins with "http://" or
// "https://" (the scheme in any case).
bool IsWindowUrl(std::string_view argument);

// `arguments` without the program's own name.
WindowOptions ParseWindowOptions(const std::vector<std::string>& arguments);

// --all's command: pkexec runs the capture program, named by its absolute path (the path the
// polkit action names) and given no argument, as administrator; it writes the capture of
// every process to standard output.
Command AllProcessesCommand(const std::string& capturePath);

// What --help and --version print, each line ending in "\n".
std::string WindowHelpText();
std::string WindowVersionText(std::string_view version);

}  // namespace ruroviz
