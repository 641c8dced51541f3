// The exporter's small texts: label values, flags, Accept-Encoding, gzip, basic
// authentication against a bcrypt hash.

#include <gtest/gtest.h>
#include <zlib.h>

#include <string>
#include <vector>

#include "tools/ruroviz-exporter/BasicAuth.h"
#include "tools/ruroviz-exporter/ExporterOptions.h"
#include "tools/ruroviz-exporter/Gzip.h"
#include "tools/ruroviz-exporter/HttpServer.h"
#include "tools/ruroviz-exporter/LabelValue.h"
#include "tools/ruroviz-exporter/PasswordHash.h"

namespace ruroviz::exporter {
namespace {

// python3 -c "import crypt; print(crypt.crypt('s3cret', crypt.mksalt(crypt.METHOD_BLOWFISH,
// rounds=16)))"
constexpr char kHash[] = "$2b$04$EK3yCCJ4o1zhLVaYYTw4XOQDGmLR5no8rSYhZX0Ea7FCNy3ZnnALC";

TEST(LabelValueTest, RepairsInvalidUtf8AsEveryWriterDoes) {
    EXPECT_EQ(LabelValue("bash"), "bash");
    EXPECT_EQ(LabelValue("a\xFF"
                         "b"),
              "a\xEF\xBF\xBD"
              "b");
    EXPECT_EQ(LabelValue("\xC3"), "\xEF\xBF\xBD");  // a cut sequence
    // The format's own escapes are the serializer's: the text is left as it is.
    EXPECT_EQ(LabelValue("a\"b\\c\nd"), "a\"b\\c\nd");
}

TEST(LabelValueTest, CutsAtTheLastWholeCharacterWithinTheLimit) {
    const std::string exact(kMaxLabelValueBytes, 'x');
    EXPECT_EQ(LabelValue(exact), exact);
    EXPECT_EQ(LabelValue(exact + "y"), exact);
    // "é" (2 bytes) straddling the limit goes whole.
    const std::string straddling = std::string(kMaxLabelValueBytes - 1, 'x') + "\xC3\xA9";
    EXPECT_EQ(LabelValue(straddling), std::string(kMaxLabelValueBytes - 1, 'x'));
    // A repair that makes the text longer is cut after it.
    const std::string repaired = LabelValue(std::string(kMaxLabelValueBytes, '\xFF'));
    EXPECT_LE(repaired.size(), kMaxLabelValueBytes);
    EXPECT_EQ(repaired.size() % 3, 0u);
}

ExporterOptions Parse(std::vector<std::string_view> args) {
    const auto parsed = ParseExporterOptions(args);
    if (const auto* error = std::get_if<UsageError>(&parsed)) {
        ADD_FAILURE() << error->message;
        return {};
    }
    return std::get<ExporterOptions>(parsed);
}

TEST(ExporterOptionsTest, DefaultsAndFlagsInBothForms) {
    const ExporterOptions defaults = Parse({});
    EXPECT_EQ(defaults.listenAddress, "127.0.0.1:19100");
    EXPECT_EQ(defaults.telemetryPath, "/metrics");
    EXPECT_TRUE(defaults.groups);
    EXPECT_TRUE(defaults.drivers);
    EXPECT_FALSE(defaults.modules);
    EXPECT_FALSE(defaults.ProcessesWanted());
    EXPECT_EQ(defaults.groupsMax, 500u);
    EXPECT_EQ(defaults.groupsRetention, std::chrono::hours(1));
    EXPECT_EQ(defaults.seriesMax, 6000u);

    const ExporterOptions set =
        Parse({"--web.listen-address", ":9999", "--web.telemetry-path=/m", "--no-collector.drivers",
               "--collector.modules.include=.*libssl.*", "--collector.process.top=3",
               "--groups.expect=sshd,cron", "--groups.expect", "nginx", "--groups.retention=1h30m",
               "--series.max=100", "--snapshot=-"});
    EXPECT_EQ(set.listenAddress, ":9999");
    EXPECT_EQ(set.telemetryPath, "/m");
    EXPECT_FALSE(set.drivers);
    EXPECT_TRUE(set.modules);  // asking for some modules turns their collector on
    EXPECT_EQ(set.processTop, 3u);
    EXPECT_EQ(set.expectedGroups, (std::vector<std::string>{"sshd", "cron", "nginx"}));
    EXPECT_EQ(set.groupsRetention, std::chrono::minutes(90));
    EXPECT_EQ(set.seriesMax, 100u);
    EXPECT_EQ(set.snapshot, "-");
}

TEST(ExporterOptionsTest, RefusesWhatItCannotUse) {
    const std::vector<std::vector<std::string_view>> cases = {
        {"--web.listen"},      {"--web.listen-address"},         {"--collector.process.include=("},
        {"--groups.max=0"},    {"--groups.retention=1x"},        {"--groups.retention=5m1h"},
        {"--series.max=99"},   {"--web.telemetry-path=metrics"}, {"--web.telemetry-path=/capture"},
        {"--collector.bogus"},
    };
    for (const auto& args : cases) {
        EXPECT_TRUE(std::holds_alternative<UsageError>(ParseExporterOptions(args))) << args[0];
    }
}

TEST(ExporterOptionsTest, Durations) {
    EXPECT_EQ(ParseDuration("0s"), std::chrono::seconds(0));
    EXPECT_EQ(ParseDuration("90s"), std::chrono::seconds(90));
    EXPECT_EQ(ParseDuration("2d3h"), std::chrono::seconds(2 * 86400 + 3 * 3600));
    EXPECT_FALSE(ParseDuration(""));
    EXPECT_FALSE(ParseDuration("1"));
    EXPECT_FALSE(ParseDuration("-1s"));
    EXPECT_FALSE(ParseDuration("1s1s"));
    EXPECT_FALSE(ParseDuration("99999999999999999999s"));
}

TEST(GzipTest, AcceptEncoding) {
    EXPECT_TRUE(AcceptsGzip("gzip"));
    EXPECT_TRUE(AcceptsGzip("deflate, GZIP;q=0.5"));
    EXPECT_TRUE(AcceptsGzip("*"));
    EXPECT_FALSE(AcceptsGzip(""));
    EXPECT_FALSE(AcceptsGzip("identity"));
    EXPECT_FALSE(AcceptsGzip("gzip;q=0"));
    EXPECT_FALSE(AcceptsGzip("gzip; q=0.000"));
    EXPECT_FALSE(AcceptsGzip("x-gzip2"));
}

TEST(GzipTest, ZlibReadsBackWhatWasCompressed) {
    const std::string text(100'000, 'a');
    const std::string gzipped = GzipBytes(text);
    ASSERT_GE(gzipped.size(), 2u);
    EXPECT_EQ(static_cast<unsigned char>(gzipped[0]), 0x1F);  // RFC 1952 ID1, ID2
    EXPECT_EQ(static_cast<unsigned char>(gzipped[1]), 0x8B);
    z_stream stream{};
    ASSERT_EQ(inflateInit2(&stream, 15 + 16), Z_OK);
    std::string back(text.size() + 1, '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(gzipped.data()));
    stream.avail_in = static_cast<uInt>(gzipped.size());
    stream.next_out = reinterpret_cast<Bytef*>(back.data());
    stream.avail_out = static_cast<uInt>(back.size());
    EXPECT_EQ(inflate(&stream, Z_FINISH), Z_STREAM_END);
    back.resize(stream.total_out);
    inflateEnd(&stream);
    EXPECT_EQ(back, text);
}

TEST(BasicAuthTest, ParsesTheAuthorizationValue) {
    const auto credentials = ParseBasicAuthorization("Basic dXNlcjpwYTpzcw==");  // user:pa:ss
    ASSERT_TRUE(credentials);
    EXPECT_EQ(credentials->user, "user");
    EXPECT_EQ(credentials->password, "pa:ss");
    EXPECT_TRUE(ParseBasicAuthorization("basic dXNlcjo="));  // the scheme in any case
    EXPECT_FALSE(ParseBasicAuthorization("Bearer dXNlcjpwYXNz"));
    EXPECT_FALSE(ParseBasicAuthorization("Basic !!!!"));
    EXPECT_FALSE(ParseBasicAuthorization("Basic dXNlcg=="));  // no colon
    EXPECT_FALSE(ParseBasicAuthorization("Basic"));
}

TEST(BasicAuthTest, ChecksThePasswordWithTheSystemsCrypt) {
    EXPECT_TRUE(IsUsableHash(kHash));
    EXPECT_FALSE(IsUsableHash("$2b$04$short"));
    const std::map<std::string, std::string> users = {{"prometheus", kHash}};
    EXPECT_TRUE(Authorized(users, "Basic cHJvbWV0aGV1czpzM2NyZXQ="));   // prometheus:s3cret
    EXPECT_FALSE(Authorized(users, "Basic cHJvbWV0aGV1czpzM2NyZXQx"));  // prometheus:s3cret1
    EXPECT_FALSE(Authorized(users, "Basic b3RoZXI6czNjcmV0"));          // other:s3cret
    EXPECT_FALSE(Authorized(users, std::nullopt));
    EXPECT_FALSE(PasswordMatches(std::string("s3cret\0x", 8), kHash));
}

}  // namespace
}  // namespace ruroviz::exporter

namespace ruroviz::exporter {
namespace {

TEST(HttpServerTest, ListenAddresses) {
    const struct {
        std::string_view address;
        std::optional<ListenEndpoint> endpoint;
    } cases[] = {
        {"127.0.0.1:19100", ListenEndpoint{"127.0.0.1", 19100}},
        {":9100", ListenEndpoint{"0.0.0.0", 9100}},
        {"[::1]:0", ListenEndpoint{"::1", 0}},
        {"localhost:80", ListenEndpoint{"localhost", 80}},
        {"127.0.0.1", std::nullopt},
        {"127.0.0.1:70000", std::nullopt},
        {"127.0.0.1:x", std::nullopt},
        {"::1:9100", std::nullopt},
    };
    for (const auto& c : cases) {
        const auto endpoint = ParseListenAddress(c.address);
        ASSERT_EQ(endpoint.has_value(), c.endpoint.has_value()) << c.address;
        if (endpoint) {
            EXPECT_EQ(endpoint->host, c.endpoint->host) << c.address;
            EXPECT_EQ(endpoint->port, c.endpoint->port) << c.address;
        }
    }
    EXPECT_TRUE(IsLoopbackAddress("127.0.0.1:19100"));
    EXPECT_TRUE(IsLoopbackAddress("[::1]:19100"));
    EXPECT_TRUE(IsLoopbackAddress("localhost:19100"));
    EXPECT_FALSE(IsLoopbackAddress(":19100"));
    EXPECT_FALSE(IsLoopbackAddress("192.0.2.1:19100"));
}

TEST(HttpServerTest, TheCaptureOnlyBehindAuthenticationOrOnLoopback) {
    EXPECT_EQ(CaptureRefusal(true, false, false), "");
    EXPECT_EQ(CaptureRefusal(false, true, false), "");
    EXPECT_EQ(CaptureRefusal(false, false, true), "");
    EXPECT_NE(CaptureRefusal(false, false, false).find("loopback"), std::string::npos);
}

}  // namespace
}  // namespace ruroviz::exporter

namespace ruroviz::exporter {
namespace {

// What passed once passes again without a bcrypt check; what failed never passes.
TEST(BasicAuthTest, RemembersOnlyWhatPassed) {
    AuthorizationCheck check(std::map<std::string, std::string>{{"prometheus", kHash}});
    for (int round = 0; round < 2; ++round) {
        EXPECT_TRUE(check.Authorized("Basic cHJvbWV0aGV1czpzM2NyZXQ="));
        EXPECT_FALSE(check.Authorized("Basic cHJvbWV0aGV1czpzM2NyZXQx"));
        EXPECT_FALSE(check.Authorized(std::nullopt));
    }
    for (std::size_t i = 0; i <= AuthorizationCheck::kRemembered; ++i) {
        EXPECT_FALSE(check.Authorized("Basic " + std::to_string(i)));
    }
    EXPECT_TRUE(check.Authorized("Basic cHJvbWV0aGV1czpzM2NyZXQ="));
}

}  // namespace
}  // namespace ruroviz::exporter
