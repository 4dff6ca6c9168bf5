// Cameras, thumbnails and servers over a scripted transport: the requests per version, the
// decoding and sorting of the answers, and the camera IDs that never reach the VMS.
#include "nx/devices.hpp"

#include <gtest/gtest.h>

#include "db/settings.hpp"
#include "support/fake_vms.hpp"
#include "unit/db/db_fixture.hpp"

namespace vyrn::nx {
namespace {

using testing::FakeVms;
using testing::reply;

VmsSettings settingsOf(std::string version) {
    VmsSettings s;
    s.NxPort = "7443";
    s.BearerToken = "vms-token";
    s.NxVersion = std::move(version);
    s.HardwareID = "e3c2a1b0-0000-4000-8000-000000000001";
    return s;
}

camerasJson camera(std::string vendor, std::string name) {
    camerasJson c;
    c.Vendor = std::move(vendor);
    c.Name = std::move(name);
    return c;
}

std::vector<std::string> vendorsAndNames(const std::vector<camerasJson>& cameras) {
    std::vector<std::string> out;
    for (const auto& c : cameras) out.push_back(c.Vendor + "/" + c.Name + "/" + c.Id);
    return out;
}

TEST(DeviceSorting, CamerasByVendorThenNameInLowerCaseKeepingTheVmsOrderOfEquals) {
    std::vector<camerasJson> cameras = {camera("axis", "b"), camera("Axis", "a"), camera("ACME", "c"),
                                        camera("", "z"),     camera("AXIS", "A"), camera("Ünver", "x")};
    cameras[1].Id = "first";
    cameras[4].Id = "second";  // equal to the "Axis"/"a" camera once both are lowered
    sortCameras(cameras);
    EXPECT_EQ(vendorsAndNames(cameras),
              (std::vector<std::string>{"/z/", "ACME/c/", "Axis/a/first", "AXIS/A/second", "axis/b/", "Ünver/x/"}));
}

TEST(DeviceSorting, ServersByVariantThenVariantVersion) {
    auto server = [](std::string variant, std::string version, std::string id) {
        ServersJson s;
        s.OsInfo.Variant = std::move(variant);
        s.OsInfo.VariantVersion = std::move(version);
        s.Id = std::move(id);
        return s;
    };
    std::vector<ServersJson> servers = {server("Windows", "10", "w10"), server("ubuntu", "22.04", "u22"),
                                        server("Ubuntu", "20.04", "u20"), server("windows", "10", "w10b"),
                                        server("", "", "none")};
    sortServers(servers);
    std::vector<std::string> ids;
    for (const auto& s : servers) ids.push_back(s.Id);
    EXPECT_EQ(ids, (std::vector<std::string>{"none", "u20", "u22", "w10", "w10b"}));
}

class DeviceReads : public db::DbFixture {};

TEST_F(DeviceReads, EachVersionAsksItsOwnPathsAndTheAnswersAreDecoded) {
    // v2 lists a server's endpoints at the top, v4 under "network".
    struct Case {
        const char* version;
        const char* devices;
        const char* servers;
        const char* endpointsField;
        const char* endpoints;
    };
    const Case cases[] = {
        {"5.1.5.37000", "/rest/v2/devices", "/rest/v2/servers", "endpoints", R"("endpoints":["10.0.0.5:7001"])"},
        {"6.1.3.38000", "/rest/v2/devices", "/rest/v2/servers", "endpoints", R"("endpoints":["10.0.0.5:7001"])"},
        {"6.2.0.40000", "/rest/v4/devices", "/rest/v4/servers", "network",
         R"("network":{"endpoints":["10.0.0.5:7001"],"publicIp":"203.0.113.9"})"}};
    const std::string camerasAnswer = R"([
        {"id": "{0b7c3a52-1111-4222-8333-944455556666}", "name": "Gate", "vendor": "Axis", "model": "P1448",
         "mac": "AC-CC-8E-01-02-03", "status": "Online", "serverId": "{x}",
         "credentials": {"user": "root", "password": "p<&>w"}},
        {"id": "0b7c3a52-1111-4222-8333-944455556667", "name": "Dock", "status": "Offline",
         "credentials": {"user": "", "password": ""}}
    ])";
    for (const auto& c : cases) {
        const std::string serversAnswer =
            R"([{"id":"{3f2a0000-0000-4000-8000-000000000011}","name":"Main","status":"Online","url":"x",)"
            R"("osInfo":{"platform":"linux_x64","variant":"ubuntu","variantVersion":"22.04"},)" +
            std::string(c.endpoints) + "}]";
        FakeVms fake;
        fake.answerWith([&](const http::HttpsRequest& request) {
            return reply(200, request.target.find("/devices") != std::string::npos ? camerasAnswer : serversAnswer);
        });
        VmsClient vms = fake.client(database(), settingsOf(c.version));
        auto cameras = getCameraPasswordsJson(vms);
        auto servers = refreshServers(vms);

        auto sent = fake.requests();
        ASSERT_EQ(sent.size(), 2u) << c.version;
        EXPECT_EQ(sent[0].target, std::string(c.devices) +
                                      "?_pretty=true&_with=name,mac,vendor,model,credentials.user,credentials.password,"
                                      "id,status&_orderBy=vendor&_orderBy=name")
            << c.version;
        EXPECT_EQ(sent[1].target, std::string(c.servers) + "?_format=JSON&_with=name,id," + c.endpointsField +
                                      ",osInfo,status&_orderBy=osInfo.variantVersion")
            << c.version;

        ASSERT_EQ(cameras.size(), 2u) << c.version;
        EXPECT_EQ(cameras[0].Name, "Dock");  // no vendor sorts first
        EXPECT_EQ(cameras[0].Status, "Offline");
        EXPECT_EQ(cameras[1].Id, "{0b7c3a52-1111-4222-8333-944455556666}");
        EXPECT_EQ(cameras[1].Credentials.User, "root");
        EXPECT_EQ(cameras[1].Credentials.Password, "p<&>w");
        EXPECT_EQ(cameras[1].Mac, "AC-CC-8E-01-02-03");
        EXPECT_EQ(cameras[1].Model, "P1448");

        ASSERT_EQ(servers.size(), 1u) << c.version;
        EXPECT_EQ(servers[0].Id, "{3f2a0000-0000-4000-8000-000000000011}");
        EXPECT_EQ(servers[0].OsInfo.Platform, "linux_x64");
        EXPECT_EQ(servers[0].OsInfo.VariantVersion, "22.04");
        EXPECT_EQ(servers[0].Endpoints, std::vector<std::string>{"10.0.0.5:7001"});
    }
}

TEST_F(DeviceReads, AFailedOrUnreadableAnswerGivesEmptyListsAndOnlyA200GivesAnImage) {
    const std::string id = "0b7c3a52-1111-4222-8333-944455556666";
    struct Case {
        const char* name;
        std::optional<http::HttpsReply> answer;  // none: the VMS is down
        bool imageBody;                          // a 200 with bytes, which the image passes on as they are
    };
    const Case cases[] = {{"down", std::nullopt, false},
                          {"500", reply(500, "[]"), false},
                          {"204", reply(204), false},
                          {"not JSON", reply(200, "<html>"), true},
                          {"an object", reply(200, R"({"error":"4"})"), true},
                          {"a wrongly typed element", reply(200, R"([{"name":7}])"), true},
                          {"an empty 200", reply(200, ""), false}};
    for (const auto& c : cases) {
        FakeVms fake;
        if (c.answer) fake.answerWith([&](const http::HttpsRequest&) { return *c.answer; });
        VmsClient vms = fake.client(database(), settingsOf("6.2.0"));
        EXPECT_TRUE(getCameraPasswordsJson(vms).empty()) << c.name;
        EXPECT_TRUE(refreshServers(vms).empty()) << c.name;
        EXPECT_EQ(getThumnail(vms, id).has_value(), c.imageBody) << c.name;
    }
}

TEST_F(DeviceReads, AThumbnailIsAskedForWithTheIdEncodedAndComesBackUnchanged) {
    const std::string jpeg("\xFF\xD8\xFF\xE0\0\x10JFIF\0rest\xFF\xD9", 17);
    struct Case {
        const char* version;
        const char* id;
        const char* wantPath;
    };
    const Case cases[] = {
        {"6.2.0", "0b7c3a52-1111-4222-8333-944455556666",
         "/rest/v4/devices/0b7c3a52-1111-4222-8333-944455556666/image"},
        // v4 takes a plain UUID: braces are taken off, the letters kept.
        {"6.2.0", "{0B7C3A52-1111-4222-8333-944455556666}",
         "/rest/v4/devices/0B7C3A52-1111-4222-8333-944455556666/image"},
        {"5.1.5", "{0B7C3A52-1111-4222-8333-944455556666}",
         "/rest/v2/devices/%7B0B7C3A52-1111-4222-8333-944455556666%7D/image"},
        {"6.1.3", "{0b7c3a52-1111-4222-8333-944455556666}",
         "/rest/v2/devices/%7B0b7c3a52-1111-4222-8333-944455556666%7D/image"},
    };
    for (const auto& c : cases) {
        FakeVms fake;
        fake.answerWith([&](const http::HttpsRequest&) { return reply(200, jpeg); });
        VmsClient vms = fake.client(database(), settingsOf(c.version));
        EXPECT_EQ(getThumnail(vms, c.id), jpeg) << c.id;
        ASSERT_EQ(fake.requests().size(), 1u);
        EXPECT_EQ(fake.requests()[0].target,
                  std::string(c.wantPath) +
                      "?ignoreExternalArchive=true&rotation=-1&roundMethod=after&aspectRatio=source&tolerant=true"
                      "&streamSelectionMode=forcedSecondary&size=320x-1");
    }
}

TEST_F(DeviceReads, ACameraWithoutAPictureLeavesTheConnectionStatusAlone) {
    const std::string id = "0b7c3a52-1111-4222-8333-944455556666";
    struct Case {
        const char* name;
        int status;                // every answer's, the login's included
        const char* wantNxStatus;  // after the thumbnail was asked for while "Connected"
    };
    const Case cases[] = {{"no picture (204)", 204, "Connected"},
                          {"unknown camera (404)", 404, "Connected"},
                          {"camera error (500)", 500, "Connected"},
                          {"bad gateway (502)", 502, "Connected"},
                          // The service account refused even after a fresh login: that is the connection.
                          {"refused (401)", 401, "Not Connected"}};
    for (const auto& c : cases) {
        db::createSetting(database(), "nxstatus", "Connected");
        FakeVms fake;
        fake.answerWith([&](const http::HttpsRequest&) { return reply(c.status); });
        VmsSettings s = settingsOf("6.2.0");
        s.Username = "svc";
        s.Password = "secret";
        VmsClient vms = fake.client(database(), s);
        EXPECT_FALSE(getThumnail(vms, id).has_value()) << c.name;
        EXPECT_EQ(db::getSetting(database(), "nxstatus"), c.wantNxStatus) << c.name;
    }
    // The other reads still count any failure against the connection.
    FakeVms fake;
    fake.answerWith([](const http::HttpsRequest&) { return reply(500); });
    VmsClient vms = fake.client(database(), settingsOf("6.2.0"));
    EXPECT_TRUE(getCameraPasswordsJson(vms).empty());
    EXPECT_EQ(db::getSetting(database(), "nxstatus"), "Not Connected");
}

TEST_F(DeviceReads, AnythingButACameraIdNeverReachesTheVms) {
    const char* ids[] = {"",
                         "../users",
                         "x?y",
                         "{}",
                         "0b7c3a52-1111-4222-8333-94445555666",    // one digit short
                         "0b7c3a52-1111-4222-8333-9444555566667",  // one too many
                         "0b7c3a52+1111-4222-8333-944455556666",
                         "0b7c3a52-1111-4222-8333-94445555666g",
                         "{0b7c3a52-1111-4222-8333-944455556666",
                         "0b7c3a52-1111-4222-8333-944455556666}",
                         "{{0b7c3a52-1111-4222-8333-944455556666}}",
                         " 0b7c3a52-1111-4222-8333-944455556666",
                         "0b7c3a52-1111-4222-8333-944455556666/../../users",
                         "0b7c3a52-1111-4222-8333-944455556666?size=4096x4096"};
    FakeVms fake;
    fake.answerWith([](const http::HttpsRequest&) { return reply(200, "image"); });
    VmsClient vms = fake.client(database(), settingsOf("6.2.0"));
    for (const char* id : ids) {
        EXPECT_FALSE(isCameraId(id)) << id;
        EXPECT_FALSE(getThumnail(vms, id).has_value()) << id;
    }
    EXPECT_TRUE(fake.requests().empty());
    EXPECT_TRUE(isCameraId("{0b7c3a52-1111-4222-8333-944455556666}"));
    EXPECT_TRUE(isCameraId("0B7C3A52-1111-4222-8333-944455556666"));
}

}  // namespace
}  // namespace vyrn::nx
