#include "sysinfo/snapshot/SnapshotReader.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

#include "sysinfo/JsonWriter.h"
#include "sysinfo/snapshot/JsonReader.h"
#include "sysinfo/snapshot/SnapshotFields.h"
#include "sysinfo/snapshot/SnapshotInput.h"

namespace ruroviz::snapshot {

namespace {

using fields::Kind;

// One step of the path to the value being read.
struct Step {
    enum class Of : std::uint8_t { Member, Key, Element };
    Of of = Of::Member;
    std::string name;       // Member, Key
    std::size_t index = 0;  // Element
};

// Reads the snapshot's records from the JSON reader's tokens, walking the member tables;
// members it does not know are skipped, keeping only their names, to refuse a repeat.
class SnapshotParser final : public fields::ValueInput {
  public:
    SnapshotParser(ByteSource& source, std::string_view fileName)
        : json_(source), fileName_(fileName) {}

    Snapshot Parse();

    std::uint64_t Unsigned() override { return json_.UnsignedValue(); }
    std::int32_t Offset() override {
        return token_ == JsonToken::Unsigned ? static_cast<std::int32_t>(json_.UnsignedValue())
                                             : static_cast<std::int32_t>(json_.NegativeValue());
    }
    std::string Text() override { return std::move(json_.Text()); }
    bool IsFalse() const override { return token_ == JsonToken::False; }
    void Object(fields::ObjectBody& body) override;
    void Array(fields::ArrayBody& body) override;
    [[noreturn]] void Fail(std::string_view problem) override { FailAt(Path(), problem); }
    [[noreturn]] void FailAt(std::string_view path, std::string_view problem) override;
    [[noreturn]] void Missing(std::string_view name, Kind kind) override {
        std::string path = Path();
        FailAt(path.empty() ? std::string(name) : path + "." + std::string(name),
               fields::Expectation(kind));
    }

  private:
    std::string Path() const;
    bool Fits(Kind kind) const;
    void Skip();

    JsonReader json_;
    std::string_view fileName_;
    JsonToken token_ = JsonToken::Null;  // the first token of the value being read
    std::vector<Step> path_;
};

std::string SnapshotParser::Path() const {
    std::string path;
    for (const Step& step : path_) {
        switch (step.of) {
            case Step::Of::Member:
                if (!path.empty()) {
                    path += '.';
                }
                path += step.name;
                break;
            case Step::Of::Key:
                path += '[';
                AppendJsonString(path, step.name);
                path += ']';
                break;
            case Step::Of::Element:
                path += '[' + std::to_string(step.index) + ']';
                break;
        }
    }
    return path;
}

void SnapshotParser::FailAt(std::string_view path, std::string_view problem) {
    std::string message(fileName_);
    message += ": ";
    if (!path.empty()) {
        message += path;
        message += ": ";
    }
    message += problem;
    throw SnapshotError(message);
}

bool SnapshotParser::Fits(Kind kind) const {
    switch (kind) {
        case Kind::Unsigned:
            return token_ == JsonToken::Unsigned;
        case Kind::Text:
        case Kind::Format:
            return token_ == JsonToken::Text;
        case Kind::Object:
            return token_ == JsonToken::BeginObject;
        case Kind::Array:
            return token_ == JsonToken::BeginArray;
        case Kind::ObjectOrFalse:
            return token_ == JsonToken::BeginObject || token_ == JsonToken::False;
        case Kind::TextOrFalse:
            return token_ == JsonToken::Text || token_ == JsonToken::False;
        case Kind::Offset:
            return (token_ == JsonToken::Unsigned &&
                    json_.UnsignedValue() <=
                        std::uint64_t{std::numeric_limits<std::int32_t>::max()}) ||
                   (token_ == JsonToken::Negative &&
                    json_.NegativeValue() >= std::numeric_limits<std::int32_t>::min());
    }
    return false;
}

void SnapshotParser::Object(fields::ObjectBody& body) {
    std::uint64_t seen = 0;
    std::uint64_t given = 0;
    std::unordered_set<std::string> skipped;  // names of the members not in the table
    Step& step = path_.emplace_back();
    step.of = body.Keyed() ? Step::Of::Key : Step::Of::Member;
    while (json_.NextMember()) {
        path_.back().name = json_.Name();
        const std::size_t member = body.Find(json_.Name());
        if (member == fields::ObjectBody::kUnknown) {
            if (!skipped.insert(json_.Name()).second) {
                Fail("duplicate member name");
            }
            token_ = json_.Value();
            Skip();
            continue;
        }
        const std::uint64_t bit = body.Keyed() ? 0 : std::uint64_t{1} << member;
        if ((seen & bit) != 0) {
            Fail("duplicate member name");
        }
        seen |= bit;
        token_ = json_.Value();
        if (token_ == JsonToken::Null) {
            continue;  // the same as absent
        }
        const Kind kind = body.KindOf(member);
        if (!Fits(kind)) {
            Fail(fields::Expectation(kind));
        }
        given |= bit;
        body.Read(member, *this);
    }
    path_.pop_back();
    body.Finish(given, *this);
}

void SnapshotParser::Array(fields::ArrayBody& body) {
    path_.push_back({Step::Of::Element, {}, 0});
    for (std::size_t index = 0; json_.NextElement(); ++index) {
        path_.back().index = index;
        token_ = json_.Value();
        if (token_ != JsonToken::BeginObject) {
            Fail(fields::Expectation(Kind::Object));
        }
        body.Element(*this);
    }
    path_.pop_back();
    body.Finish(*this);
}

// Reads past a value the tables do not know. What is kept: a step of the path and, for an
// object, the names seen in it, for each level open.
void SnapshotParser::Skip() {
    if (token_ != JsonToken::BeginObject && token_ != JsonToken::BeginArray) {
        return;
    }
    struct Level {
        bool object;
        std::size_t elements = 0;
        std::unordered_set<std::string> names;
    };
    const std::size_t depth = path_.size();
    std::vector<Level> levels;
    levels.push_back(Level{token_ == JsonToken::BeginObject, 0, {}});
    path_.emplace_back();
    while (!levels.empty()) {
        Level& level = levels.back();
        Step& step = path_.back();
        if (level.object ? !json_.NextMember() : !json_.NextElement()) {
            levels.pop_back();
            path_.pop_back();
            continue;
        }
        if (level.object) {
            step = {Step::Of::Member, json_.Name(), 0};
            if (!level.names.insert(json_.Name()).second) {
                Fail("duplicate member name");
            }
        } else {
            step = {Step::Of::Element, {}, level.elements++};
        }
        const JsonToken token = json_.Value();
        if (token == JsonToken::BeginObject || token == JsonToken::BeginArray) {
            levels.push_back(Level{token == JsonToken::BeginObject, 0, {}});
            path_.emplace_back();
        }
    }
    path_.resize(depth);
}

Snapshot SnapshotParser::Parse() {
    Snapshot snapshot;
    try {
        token_ = json_.Value();
        if (token_ != JsonToken::BeginObject) {
            FailAt({}, "expected a JSON object at the top level");
        }
        fields::RecordBody body(fields::Table<Snapshot>{fields::kSnapshot}, snapshot);
        Object(body);
        json_.End();
    } catch (const JsonSyntaxError& error) {
        if (error.line == 0) {
            FailAt({}, "invalid JSON: " + error.problem);
        }
        FailAt({}, "invalid JSON at line " + std::to_string(error.line) + ", column " +
                       std::to_string(error.column) + ": " + error.problem);
    } catch (const JsonLimitError& error) {
        if (error.kind == JsonLimitError::Kind::TextTooLarge) {
            FailAt({}, "cannot read: larger than " + std::to_string(JsonReader::kMaxTextBytes) +
                           " bytes");
        }
        Fail("a single JSON token longer than " + std::to_string(JsonReader::kMaxTokenBytes) +
             " bytes");
    } catch (const ReadFailure& failure) {
        FailAt({}, "cannot read: " + failure.reason);
    }
    return snapshot;
}

}  // namespace

Snapshot ParseSnapshot(std::string_view jsonText, std::string_view fileName) {
    TextSource source(jsonText);
    return SnapshotParser(source, fileName).Parse();
}

std::size_t LimitedSource::Read(char* buffer, std::size_t size) {
    // One byte more than the limit allows tells a stream of exactly maxBytes_ from a
    // longer one.
    const std::uint64_t left = maxBytes_ + 1 - read_;
    const std::size_t count =
        source_.Read(buffer, static_cast<std::size_t>(std::min<std::uint64_t>(size, left)));
    ended_ = ended_ || count == 0;
    read_ += count;
    if (read_ > maxBytes_) {
        throw ReadFailure{"larger than " + std::to_string(maxBytes_) + " bytes"};
    }
    return count;
}

Snapshot ReadSnapshot(ByteSource& source, std::string_view name) {
    return SnapshotParser(source, name).Parse();
}

Snapshot ReadSnapshotFile(const std::string& path) {
    return ReadSnapshotFile(path, JsonReader::kMaxTextBytes);
}

Snapshot ReadSnapshotFile(const std::string& path, std::uint64_t maxBytes) {
    const std::string shown = path == kStandardInput ? std::string(kStandardInputName) : path;
    std::unique_ptr<ByteSource> source;
    try {
        source = OpenSnapshotInput(path);
    } catch (const ReadFailure& failure) {
        throw SnapshotError(shown + ": cannot read: " + failure.reason);
    }
    LimitedSource limited(*source, maxBytes);
    return SnapshotParser(limited, shown).Parse();
}

}  // namespace ruroviz::snapshot
