#include "tools/ruroviz-print/TreeFind.h"

#include <algorithm>

#include "sysinfo/JsonWriter.h"
#include "sysinfo/LetterCase.h"
#include "sysinfo/PsApi.h"
#include "tools/ruroviz-print/ProcessBranches.h"
#include "tools/ruroviz-print/TextLine.h"
#include "tools/ruroviz-print/TreeRender.h"

namespace ruroviz {

namespace {

class Matcher {
  public:
    explicit Matcher(const FindQuery& query)
        : text_(query.ignoreCase ? FoldLetterCase(query.text) : std::string(query.text)),
          ignoreCase_(query.ignoreCase) {}

    bool Matches(std::string_view text) const {
        if (!ignoreCase_) {
            return text.find(text_) != std::string_view::npos;
        }
        return FoldLetterCase(text).find(text_) != std::string::npos;
    }

  private:
    std::string text_;  // folded where case is ignored
    bool ignoreCase_;
};

void FindInSubtree(const TreeView& tree, std::uint32_t parent, const Matcher& matcher,
                   std::vector<std::uint32_t>& found) {
    for (auto at = tree.FirstChildIndex(parent); at != 0; at = tree.NextIndex(at)) {
        if (matcher.Matches(tree.TextOf(at))) {
            found.push_back(at);
        }
        FindInSubtree(tree, at, matcher, found);
    }
}

constexpr int kIndent = 2;

}  // namespace

std::vector<std::uint32_t> FindNodes(const TreeView& tree, const FindQuery& query,
                                     const std::vector<std::uint32_t>* branches) {
    const Matcher matcher(query);
    std::vector<std::uint32_t> found;
    if (!branches) {
        FindInSubtree(tree, 0, matcher, found);
        return found;
    }
    for (const std::uint32_t branch : *branches) {
        if (matcher.Matches(tree.TextOf(branch))) {
            found.push_back(branch);
        }
        FindInSubtree(tree, branch, matcher, found);
    }
    return found;
}

std::string RenderFoundText(const TreeView& tree, const std::vector<std::uint32_t>& found) {
    std::string out;
    std::string line;
    for (const std::uint32_t index : found) {
        line = tree.FullPathOf(index);
        if (const auto id = ProcessIdOf(tree, ProcessNodeOf(tree, index))) {
            line += " (ProcessID: &H";
            line += HexText(*id);
            line += ')';
        }
        AppendTextLine(out, line);
    }
    return out;
}

void WriteFoundJson(std::ostream& out, const TreeView& tree,
                    const std::vector<MessageBoxRequest>& messages,
                    const std::vector<std::uint32_t>& found) {
    JsonWriter json(out, kIndent);
    json.BeginObject();
    json.PlainKey("format");
    json.String("ruroviz-find");
    json.PlainKey("version");
    json.Unsigned(1);
    json.PlainKey("matches");
    json.BeginArray();
    NodeObjectWriter nodes(NodeMembers::WithoutParent);
    for (const std::uint32_t index : found) {
        const std::uint32_t process = ProcessNodeOf(tree, index);
        const auto id = process == 0 ? std::nullopt : ProcessIdOf(tree, process);
        json.BeginObject();
        json.PlainKey("path");
        json.String(tree.FullPathOf(index));
        json.PlainKey("processId");
        if (id) {
            json.Unsigned(*id);
        } else {
            json.Null();
        }
        json.PlainKey("processName");
        if (id) {
            json.String(tree.TextOf(process));
        } else {
            json.Null();
        }
        json.PlainKey("node");
        nodes.Write(json, tree, index);
        json.EndObject();
    }
    json.EndArray();
    json.PlainKey("messages");
    WriteMessages(json, messages);
    json.EndObject();
}

}  // namespace ruroviz
