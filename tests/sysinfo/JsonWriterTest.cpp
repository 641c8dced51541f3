// An object written from its layout is the same bytes as the member by member writing: at
// every depth, for every kind of value, texts that need repair or escape, large texts, and
// names and indentation longer than a copied slot.

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "sysinfo/JsonWriter.h"

namespace ruroviz {
namespace {

struct Member {
    std::string name;
    JsonValue value;
};

void WriteMembers(JsonWriter& json, const std::vector<Member>& members) {
    json.BeginObject();
    for (const Member& member : members) {
        json.PlainKey(member.name);
        switch (member.value.kind) {
            case JsonValue::Kind::Unsigned:
                json.Unsigned(member.value.number);
                break;
            case JsonValue::Kind::Signed:
                json.Signed(static_cast<std::int64_t>(member.value.number));
                break;
            case JsonValue::Kind::Text:
                json.String(member.value.text);
                break;
            case JsonValue::Kind::Null:
                json.Null();
                break;
        }
    }
    json.EndObject();
}

// The object as a document of its own (depth 0), or twice in an array under a member
// `depth` levels down; member by member, or from a layout (kept from one to the next).
std::string Document(const std::vector<Member>& members, int depth, int indent, bool laidOut) {
    std::vector<std::string_view> names;
    std::vector<JsonValue> values;
    for (const Member& member : members) {
        names.push_back(member.name);
        values.push_back(member.value);
    }
    JsonObjectLayout layout(names);
    std::ostringstream out;
    {
        JsonWriter json(out, indent);
        for (int level = 0; level < depth; ++level) {
            json.BeginObject();
            json.PlainKey("level");
        }
        if (depth > 0) {
            json.BeginArray();
        }
        for (int copy = 0; copy < (depth > 0 ? 2 : 1); ++copy) {
            if (laidOut) {
                json.Object(layout, values);
            } else {
                WriteMembers(json, members);
            }
        }
        if (depth > 0) {
            json.EndArray();
        }
        for (int level = 0; level < depth; ++level) {
            json.EndObject();
        }
    }
    return out.str();
}

TEST(JsonWriterTest, AnObjectFromItsLayoutIsTheMemberByMemberWriting) {
    constexpr char kHostile[] = "q\"b\\c\x01\x1F\x7F nul\0 \xC2\x9B \xE2\x80\xAE bad\xFF";
    const std::string hostile(kHostile, sizeof kHostile - 1);
    const std::string longText(300, 'x');
    const std::string largeText(5000, 'y');  // past what is escaped in place
    std::string largeHostile;
    while (largeHostile.size() < 5000) {
        largeHostile += hostile;
    }
    const std::vector<std::vector<Member>> cases = {
        {},
        {{"index", JsonValue::Unsigned(0)}, {"key", JsonValue::Null()}},
        {{"large", JsonValue::Text(largeText)}, {"hostile", JsonValue::Text(largeHostile)}},
        {{"index", JsonValue::Unsigned(std::numeric_limits<std::uint64_t>::max())},
         {"image", JsonValue::Signed(std::numeric_limits<std::int64_t>::min())},
         {"text", JsonValue::Text(hostile)},
         {"a member name longer than one copied slot of bytes", JsonValue::Text(longText)},
         {"empty", JsonValue::Text("")}},
        {{"plain", JsonValue::Text("C:\\WINNT\\system32\\module7.dll")},
         {"n", JsonValue::Signed(-1)},
         {"t", JsonValue::Text("\xF0\x9F\x98\x80 ok")},
         {"u", JsonValue::Unsigned(42)},
         {"z", JsonValue::Null()}},
    };
    for (const auto& members : cases) {
        for (const int depth : {0, 1, 3, 12}) {
            for (const int indent : {0, 2, 4}) {
                EXPECT_EQ(Document(members, depth, indent, true),
                          Document(members, depth, indent, false))
                    << members.size() << " members, depth " << depth << ", indent " << indent;
            }
        }
    }
}

}  // namespace
}  // namespace ruroviz
