// The platform check, the last-character search, the value texts, the executable type
// check and file time formatting, on snapshot fixtures.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "sysinfo/PsApi.h"
#include "sysinfo/snapshot/SnapshotReader.h"
#include "sysinfo/snapshot/SnapshotServices.h"

namespace ruroviz {
namespace {

// `members` is pasted right after the version number, so a non-empty text has to start with a
// comma; the closing brace is added here. Passing `, "system": {}` gives an object with the
// members format, version and system.
snapshot::SnapshotServices ServicesFrom(const std::string& members) {
    return snapshot::SnapshotServices(snapshot::ParseSnapshot(
        R"({"format": "ruroviz-snapshot", "version": 1)" + members + "}", "fixture"));
}

// A failed version call and a missing version entry must not be mixed up: `false` makes the call
// fail and counts as not NT, while leaving the entry out gives the NT default. The platform id
// decides alone, as the first two rows share major version 4.
TEST(IsWindowsNT, OnlyTheNtPlatformCounts) {
    const struct {
        const char* osVersion;
        bool nt;
    } cases[] = {
        {R"("osVersion": {"platformId": 2, "majorVersion": 4})", true},
        {R"("osVersion": {"platformId": 1, "majorVersion": 4, "minorVersion": 10})", false},
        {R"("osVersion": {"platformId": 0})", false},
        {R"("osVersion": false)", false},              // the call fails: the platform stays 0
        {R"("windowsDirectory": "C:\\WINNT")", true},  // absent: NT 5.0 by default
    };
    for (const auto& c : cases) {
        // Each row holds one member of the "system" object, which is wrapped here.
        auto services = ServicesFrom(std::string(R"(, "system": {)") + c.osVersion + "}");
        EXPECT_EQ(IsWindowsNT(services), c.nt) << c.osVersion;
    }
}

// Positions count from 1, which leaves 0 free to mean "not found"; an empty text or an empty
// search string also gives 0. In the first row the backslashes stand at 3, 9 and 18, and the last
// one wins.
TEST(RInstr, FindsTheLastOccurrenceOfTheFirstCharacter) {
    const struct {
        std::string_view text, character;
        std::int32_t position;
    } cases[] = {
        {"C:\\WINNT\\system32\\smss.exe", "\\", 18},
        {"smss.exe", "\\", 0},
        {"C:\\WINNT\\", "\\", 9},
        {"a.b.c", ".x", 4},  // only the first character is searched for
        {"aAa", "A", 2},     // case-sensitive
        {"", "\\", 0},
        {"abc", "", 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(RInstr(c.text, c.character), c.position) << c.text << " / " << c.character;
    }
    // The name is what follows the last separator: dropping the first 18 characters leaves
    // "smss.exe". A path that ends in a separator has nothing after it and gives an empty name.
    // The separator comes from the caller, so the same code serves both path styles.
    EXPECT_EQ(FileNameOf("C:\\WINNT\\system32\\smss.exe", "\\"), "smss.exe");
    EXPECT_EQ(FileNameOf("C:\\WINNT\\", "\\"), "");
    EXPECT_EQ(FileNameOf("/usr/bin/bash", "/"), "bash");
}

// The rows sit on the edges where a signed or 32-bit conversion would go wrong: 0x80000000 would
// turn negative as a signed 32-bit number, and 0x100000000 would be cut to 0. Zero still prints
// one digit. For an ordinary value, 420 is 1 * 256 + 10 * 16 + 4, hence 1A4.
TEST(ValueText, HexadecimalAndDecimalAreUnsignedWithoutLeadingZeros) {
    const struct {
        std::uint64_t value;
        const char* hex;
        const char* decimal;
    } cases[] = {
        {0, "0", "0"},
        {420, "1A4", "420"},
        {0x80000000u, "80000000", "2147483648"},
        {0xFFFFFFFFu, "FFFFFFFF", "4294967295"},
        {0x100000000u, "100000000", "4294967296"},
        {0xFFFFF80000000000u, "FFFFF80000000000", "18446735277616529408"},
        {UINT64_MAX, "FFFFFFFFFFFFFFFF", "18446744073709551615"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(HexText(c.value), c.hex);
        EXPECT_EQ(DecimalText(c.value), c.decimal);
    }
}

// The files the type check may open, by their exact paths.
constexpr const char* kFiles = R"(, "files": {
  "C:\\WINNT\\System32\\smss.exe": {"base64": "TVoAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAQAAAAFBFAAA="},
  "C:\\x\\SystemRoot\\pe.exe": {"base64": "TVoAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAQAAAAFBFAAA="},
  "pe32.exe": {"base64": "TVoAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAQAAAAFBFAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAsB"},
  "pe32plus.exe": {"base64": "TVoAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAQAAAAFBFAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAsC"},
  "ne.exe": {"base64": "TVoAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAQAAAAE5FAAAAAAAAAAAAAAAAAAA="},
  "le.exe": {"base64": "TVoAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAQAAAAExFAAAAAAAAAAAAAAAAAAA="},
  "dos.com": {"base64": "TVoAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAIAAAAA=="},
  "negative.exe": {"base64": "TVoAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA8P///wAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA="},
  "beyond.exe": {"base64": "TVoAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAABAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA="},
  "cut.exe": {"base64": "TVoAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAQAAAAFA="},
  "short.exe": {"base64": "TVqQAAM="},
  "empty.exe": {},
  "elf32": {"base64": "f0VMRgEBAQAAAAAAAAAAAA=="},
  "elf64": {"base64": "f0VMRgIBAQAAAAAAAAAAAA=="},
  "elf-odd": {"base64": "f0VMRgcAAAAAAAAAAAA="},
  "fifo": {"kind": "fifo"},
  "folder": {"kind": "directory"}},
  "system": {"windowsDirectory": "C:\\WINNT"})";

// Whatever cannot be read or recognised must come back as "unknown", be it a missing file, an
// empty path, a directory, a FIFO or a signature cut short. The first row works only if the
// leading \SystemRoot is replaced by the fixture's Windows directory, giving
// C:\WINNT\System32\smss.exe; in the second row the same word stands inside the path and must
// stay.
TEST(GetExeType, TellsImagesApartAndNeverGuesses) {
    auto services = ServicesFrom(kFiles);
    const struct {
        std::string path;
        const char* type;
    } cases[] = {
        {"\\SystemRoot\\System32\\smss.exe", "32-Bit"},  // read from the Windows directory
        {"C:\\x\\SystemRoot\\pe.exe", "32-Bit"},         // not a prefix: used unchanged
        {"pe32.exe", "32-Bit"},                          // optional header magic 0x10B
        {"pe32plus.exe", "64-Bit"},                      // 0x20B: PE32+
        {"ne.exe", "16-Bit"},
        {"le.exe", "16-Bit"},
        {"dos.com", "16-Bit"},  // MZ only: the offset points at no "PE"
        {"negative.exe", "unknown"},
        {"beyond.exe", "unknown"},
        {"cut.exe", "unknown"},  // one byte of the signature
        {"short.exe", "unknown"},
        {"empty.exe", "unknown"},
        {"elf32", "32-Bit"},
        {"elf64", "64-Bit"},
        {"elf-odd", "unknown"},
        {"fifo", "unknown"},
        {"folder", "unknown"},
        {"missing.exe", "unknown"},
        {"", "unknown"},
    };
    for (const auto& c : cases) {
        // A separate copy goes into the call, so that comparing it with the row afterwards shows
        // whether the path was rewritten in the caller's string.
        const std::string callersText = c.path;
        EXPECT_EQ(GetExeType(services, {}, callersText), c.type) << c.path;
        EXPECT_EQ(callersText, c.path);
    }
}

TEST(FormatFileTime, GivesLocalDateTimeAndMilliseconds) {
    // 13:05:09.250 UTC on 22.12.2026, one hour ahead in local time.
    auto services = ServicesFrom(R"(, "system": {"utcOffsetMinutes": 60,
        "dateFormat": "dd.MM.yyyy", "timeFormat": "HH:mm:ss"})");
    // The milliseconds come back as a number of their own, because the time picture "HH:mm:ss" has
    // no place for them.
    const auto created = FormatFileTime(services, FILETIME::FromTicks(134424183092500000));
    EXPECT_EQ(created.date, "22.12.2026");
    EXPECT_EQ(created.time, "14:05:09");
    EXPECT_EQ(created.milliseconds, 250);

    // A duration read as a point in time: 2.5 s is 01.01.1601 01:00:02.500 local.
    const auto duration = FormatFileTime(services, FILETIME::FromTicks(25'000'000));
    // This is only the millisecond field of the clock time, 0 to 999. The 2 whole seconds are in
    // the time text, so the length of a duration has to come from DurationMilliseconds, which
    // gives all 2500.
    EXPECT_EQ(duration.milliseconds, 500);
    EXPECT_EQ(DurationMilliseconds(FILETIME::FromTicks(25'000'000)), 2500u);
    // Exactly 3 s: the field is 0 although the duration is not.
    EXPECT_EQ(FormatFileTime(services, FILETIME::FromTicks(30'000'000)).milliseconds, 0);

    // Beyond what the calendar converts: the fields stay zero and format to nothing.
    const auto failed = FormatFileTime(services, FILETIME::FromTicks(0x8000000000000000u));
    // Month 0 and day 0 make no date, so the text is empty, whereas the same zero fields read as
    // midnight below.
    EXPECT_EQ(failed.date, "");
    EXPECT_EQ(failed.time, "00:00:00");  // zero fields are a valid time of day
    EXPECT_EQ(failed.milliseconds, 0);
}

}  // namespace
}  // namespace ruroviz
