// The two outputs of --diff: a line a change, and the "ruroviz-diff" document.

#include <sstream>

#include "sysinfo/JsonWriter.h"
#include "sysinfo/PsApi.h"
#include "tools/ruroviz-print/SnapshotDiff.h"
#include "tools/ruroviz-print/TextLine.h"
#include "tree/TreeShape.h"

namespace ruroviz {

namespace {

// In the order of DiffChange, DiffNode and DiffDetails.
struct ChangeNames {
    const char* sign;
    const char* change;
};
constexpr ChangeNames kChangeNames[] = {{"+", "added"}, {"-", "removed"}, {"~", "changed"}};
constexpr const char* kNodeNames[] = {"process", "module", "leaf", "driver"};
struct DetailsNames {
    const char* line;      // after the path
    const char* document;  // the "details" member
};
constexpr DetailsNames kDetailsNames[] = {
    {": its modules, memory and times can no longer be read", "unreadable"},
    {": its modules, memory and times can be read now", "readable"},
};

constexpr int kIndent = 2;

const ChangeNames& NamesOf(DiffChange change) { return kChangeNames[static_cast<int>(change)]; }
const char* NodeName(DiffNode node) { return kNodeNames[static_cast<int>(node)]; }
const DetailsNames& NamesOf(DiffDetails details) {
    return kDetailsNames[static_cast<int>(details)];
}

void WriteCapture(JsonWriter& json, std::string_view name, const std::string& capturedAt) {
    json.PlainKey(name);
    json.BeginObject();
    json.PlainKey("capturedAt");
    json.String(capturedAt);
    json.EndObject();
}

void WriteEntry(JsonWriter& json, const DiffEntry& entry) {
    json.BeginObject();
    json.PlainKey("change");
    json.String(NamesOf(entry.change).change);
    json.PlainKey("node");
    json.String(NodeName(entry.node));
    json.PlainKey("path");
    json.String(entry.path);
    if (entry.processId) {
        json.PlainKey("processId");
        json.Unsigned(*entry.processId);
    }
    if (entry.base) {
        json.PlainKey("base");
        json.Unsigned(*entry.base);
    }
    if (entry.details) {
        json.PlainKey("details");
        json.String(NamesOf(*entry.details).document);
    } else if (entry.change == DiffChange::Changed) {
        json.PlainKey("old");
        json.String(entry.oldValue);
        json.PlainKey("new");
        json.String(entry.newValue);
    }
    json.EndObject();
}

}  // namespace

std::string DiffLine(const DiffEntry& entry) {
    std::string line = NamesOf(entry.change).sign;
    line += ' ';
    line += entry.path;
    if (entry.details) {
        line += NamesOf(*entry.details).line;
    } else if (entry.change == DiffChange::Changed) {
        line += " -> " + entry.newValue;
    }
    std::vector<std::string> details;
    if (entry.processId) {
        details.push_back(std::string(shape::label::kProcessId) + HexText(*entry.processId));
    }
    if (entry.base) {
        const std::string_view label =
            entry.node == DiffNode::Driver
                ? shape::label::kImageBase
                : shape::LabelOf(shape::kModuleLeaves, &MODULEINFO::lpBaseOfDll);
        details.push_back(std::string(label) + HexText(*entry.base));
    }
    for (std::size_t i = 0; i < details.size(); ++i) {
        line += i == 0 ? " (" : ", ";
        line += details[i];
    }
    if (!details.empty()) {
        line += ')';
    }
    return line;
}

std::string RenderDiffText(const DiffResult& result) {
    std::string out;
    for (const DiffEntry& entry : result.entries) {
        AppendTextLine(out, DiffLine(entry));
    }
    return out;
}

void WriteDiffJson(std::ostream& out, const DiffResult& result) {
    // Texts are repaired and escaped as in every other document the project writes.
    JsonWriter json(out, kIndent);
    json.BeginObject();
    json.PlainKey("format");
    json.String("ruroviz-diff");
    json.PlainKey("version");
    json.Unsigned(1);
    WriteCapture(json, "old", result.olderCapturedAt);
    WriteCapture(json, "new", result.newerCapturedAt);
    json.PlainKey("changes");
    json.BeginArray();
    for (const DiffEntry& entry : result.entries) {
        WriteEntry(json, entry);
    }
    json.EndArray();
    json.EndObject();
}

std::string RenderDiffJson(const DiffResult& result) {
    std::ostringstream out;
    WriteDiffJson(out, result);
    return std::move(out).str();
}

}  // namespace ruroviz
