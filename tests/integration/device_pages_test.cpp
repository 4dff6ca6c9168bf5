// The server list, the camera passwords with their thumbnails and the lists page through the
// request handler, against the simulator of each rule API generation.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "integration/handler_fixture.hpp"
#include "vms_sim/camera_images.hpp"

namespace vyrn::handlers {
namespace {

// The IDs differ only in their last digit and are written without braces; tests that need the
// braced form add %7B and %7D around them.
constexpr const char* kGate = "0b7c3a52-1111-4222-8333-944455550001";
constexpr const char* kDock = "0b7c3a52-1111-4222-8333-944455550002";
constexpr const char* kLobby = "0b7c3a52-1111-4222-8333-944455550003";
constexpr const char* kYard = "0b7c3a52-1111-4222-8333-944455550004";
constexpr const char* kFence = "0b7c3a52-1111-4222-8333-944455550005";

// Model and MAC are the same for every camera made here, so a test can tell cameras apart only by
// the arguments.
vms_sim::SimDevice camera(std::string id, std::string vendor, std::string name, std::string status,
                          std::string user = "root", std::string password = "pw") {
    vms_sim::SimDevice d;
    d.id = std::move(id);
    d.vendor = std::move(vendor);
    d.name = std::move(name);
    d.status = std::move(status);
    d.user = std::move(user);
    d.password = std::move(password);
    d.model = "M1";
    d.mac = "AC-CC-8E-00-00-01";
    return d;
}

// The endpoints stay unset here. A test that needs them assigns them to the returned value before
// handing it to putServer.
vms_sim::SimServer server(std::string id, std::string name, std::string status, std::string variant,
                          std::string version) {
    vms_sim::SimServer s;
    s.id = std::move(id);
    s.name = std::move(name);
    s.status = std::move(status);
    s.platform = "linux_x64";
    s.variant = std::move(variant);
    s.variantVersion = std::move(version);
    return s;
}

// The simulator's picture of a camera at the size the program asks for.
std::string jpeg(const char* id) {
    // EXPECT_TRUE records a failure but does not leave the function, so the return must still cope
    // with an empty result; the caller then compares against an empty string.
    auto bytes = vms_sim::cameraJpeg(id, 320, 240);
    EXPECT_TRUE(bytes);
    return bytes ? *bytes : std::string();
}

// Where each text first occurs in the page, in the order given; npos for a missing one.
std::vector<std::size_t> positionsOf(const std::string& html, const std::vector<std::string>& texts) {
    // Only the first occurrence counts, so a text that also stands earlier in the page, outside
    // the table, would give a misleading position.
    std::vector<std::size_t> out;
    for (const auto& text : texts) out.push_back(html.find(text));
    return out;
}

bool inOrder(const std::vector<std::size_t>& positions) {
    for (std::size_t i = 0; i < positions.size(); ++i) {
        // npos is the largest size_t, so without this check a missing last text would pass as
        // ascending: {10, npos} rises just as {10, 20} does.
        if (positions[i] == std::string::npos) return false;
        if (i > 0 && positions[i] <= positions[i - 1]) return false;
    }
    return true;
}

// The table row holding a text.
std::string rowWith(const std::string& html, const std::string& text) {
    auto at = html.find(text);
    // A missing text gives an empty row. Checks that something is in the row then fail, but a
    // check that something is absent would pass, so it needs a companion check showing that the
    // row exists.
    if (at == std::string::npos) return {};
    // Searching backwards from the text finds the nearest row opening before it. The text must lie
    // in a row opened by a plain <tr>, and the result stops short of the closing tag.
    auto start = html.rfind("<tr>", at);
    auto end = html.find("</tr>", at);
    return html.substr(start, end - start);
}

class DevicePages : public HandlerFixture {
protected:
    void SetUp() override {
        HandlerFixture::SetUp();
        // A fatal assertion in the base SetUp leaves only that function, so this one has to stop
        // by itself before it uses the simulator.
        if (HasFatalFailure()) return;
        // Vendors differ in case to test the sorting. Compared in lower case, both axis cameras
        // stand together before bosch, a-dock ahead of b-gate; compared byte by byte, "axis" would
        // come after "Bosch" and put b-gate last.
        sim_->putDevice(camera(kGate, "axis", "b-gate", "Online"));
        // The password holds the four characters <, >, & and ", each of which must reach the page
        // escaped.
        sim_->putDevice(camera(kDock, "Axis", "a-dock", "Recording", "admin", "s3cr<e>t&\""));
        sim_->putDevice(camera(kLobby, "ACME", "c-lobby", "Online"));
        sim_->putDevice(camera(kYard, "", "z-yard", "Unauthorized", "", ""));
        sim_->putDevice(camera(kFence, "Bosch", "<b>fence</b>", "Offline"));
    }

    std::size_t deviceRequests() const {
        std::size_t n = 0;
        // The comparison yields 0 or 1, which is added to the count. A line counts if its text
        // holds "/devices" anywhere, so requests for a single camera's picture count as well as
        // those for the list.
        for (const auto& line : requestLines()) n += line.find("/devices") != std::string::npos;
        return n;
    }
};

TEST_P(DevicePages, ServerListIsOpenToEveryVisitorSortedWithoutBracesAndWithItsBadges) {
    auto yard = server("3f2a0000-0000-4000-8000-000000000011", "Yard NVR", "Unknown", "Windows", "10");
    yard.endpoints = {"10.0.0.11:7001", "[fd00::11]:7001"};
    sim_->putServer(yard);
    sim_->putServer(server("3f2a0000-0000-4000-8000-000000000012", "Old box", "Offline", "ubuntu", "18.04"));
    auto spare = server("3f2a0000-0000-4000-8000-000000000013", "<i>Spare</i>", "Online", "debian", "12");
    spare.endpoints = {"spare<b>:7001"};
    sim_->putServer(spare);

    // No session cookie is sent, so the 200 shows that the list needs no login.
    auto response = send("GET", "/servers.html");
    ASSERT_EQ(response.status, 200);
    const std::string& html = response.body;
    // debian 12, ubuntu 18.04, then this server's own variant, and Windows last: the variants in
    // lower case, then the versions.
    EXPECT_TRUE(inOrder(positionsOf(html, {"&lt;i&gt;Spare&lt;/i&gt;", "Old box", "Yard NVR"})));
    // Finding the escaped name does not rule out a raw copy elsewhere in the page, so the raw form
    // is checked separately.
    EXPECT_EQ(html.find("<i>Spare</i>"), std::string::npos);
    EXPECT_NE(html.find("<code>3f2a0000-0000-4000-8000-000000000011</code>"), std::string::npos);
    EXPECT_EQ(html.find("{3f2a0000"), std::string::npos);
    // The badge follows the status: Unknown gives warning, Offline gives danger and Online gives
    // success.
    EXPECT_NE(rowWith(html, "Yard NVR").find("text-bg-warning"), std::string::npos);
    EXPECT_NE(rowWith(html, "Yard NVR").find("Unknown"), std::string::npos);
    EXPECT_NE(rowWith(html, "Old box").find("text-bg-danger"), std::string::npos);
    EXPECT_NE(rowWith(html, "Spare").find("text-bg-success"), std::string::npos);
    // The "<" after the digit pins the whole number; without it a count such as 40 would match
    // too.
    EXPECT_NE(html.find("id=\"total-servers\">4<"), std::string::npos);  // with the simulator's own server
    // The endpoints, which v2 lists at the top of a server and v4 under "network", one per line.
    EXPECT_NE(rowWith(html, "Yard NVR").find("<td><code>10.0.0.11:7001</code><br>\n<code>[fd00::11]:7001</code></td>"),
              std::string::npos)
        << rowWith(html, "Yard NVR");
    EXPECT_NE(rowWith(html, "Spare").find("<code>spare&lt;b&gt;:7001</code>"), std::string::npos);
    // The empty cell must directly follow a cell ending in a code element, so a server without
    // endpoints gets neither an empty code element nor a line break.
    EXPECT_NE(rowWith(html, "Old box").find("</code></td>\n<td></td>"), std::string::npos) << "no endpoints";
}

TEST_P(DevicePages, CameraPasswordsAskForALoginWithoutAskingTheVms) {
    for (const char* target : {"/passwords.html", "/passwords.html?showThumbnails"}) {
        auto response = send("GET", target);
        ASSERT_EQ(response.status, 200) << target;
        EXPECT_NE(response.body.find("to view camera passwords"), std::string::npos) << target;
        // "s3cr" is the part of a-dock's password before its first special character, so this
        // finds a leak whether or not the page escapes it.
        EXPECT_EQ(response.body.find("s3cr"), std::string::npos) << target;
        EXPECT_EQ(response.header("Cache-Control"), "no-store") << target;
    }
    // The log has not been cleared since the fixture began, so zero also means that setting up
    // asked for no devices.
    EXPECT_EQ(deviceRequests(), 0u);
}

TEST_P(DevicePages, CameraPasswordsShowEveryCameraSortedWithItsThumbnailCell) {
    logInAsAdministrator("/passwords.html");
    // The login helper asserts inside its own function, so a failed login has to be checked for
    // here before token_ is used.
    if (HasFatalFailure()) return;

    auto plain = send("GET", "/passwords.html", {}, token_);
    ASSERT_EQ(plain.status, 200);
    EXPECT_EQ(plain.header("Cache-Control"), "no-store");
    const std::string& html = plain.body;
    // No vendor first, then acme, the two axis cameras by name, bosch.
    EXPECT_TRUE(inOrder(positionsOf(html, {"z-yard", "c-lobby", "a-dock", "b-gate", "&lt;b&gt;fence&lt;/b&gt;"})));
    EXPECT_NE(html.find("s3cr&lt;e&gt;t&amp;&quot;"), std::string::npos);
    EXPECT_NE(html.find("id=\"total-cameras\">5<"), std::string::npos);
    EXPECT_NE(html.find("Disabled"), std::string::npos);
    // The link leads to the opposite state: with thumbnails off it turns them on, and on the
    // second page it drops the parameter again.
    EXPECT_NE(html.find("href=\"/passwords.html?showThumbnails\""), std::string::npos);
    EXPECT_EQ(html.find("<img src=\"/api/v1/?thumbnail="), std::string::npos);
    // An online camera shows a dash while thumbnails are off, and no image address is written into
    // the page.
    EXPECT_NE(rowWith(html, "b-gate").find("<td>-</td>"), std::string::npos);
    EXPECT_NE(rowWith(html, "z-yard").find("N/A"), std::string::npos);

    auto shown = send("GET", "/passwords.html?showThumbnails", {}, token_);
    ASSERT_EQ(shown.status, 200);
    EXPECT_NE(shown.body.find("Enabled"), std::string::npos);
    EXPECT_NE(shown.body.find("href=\"/passwords.html\""), std::string::npos);  // Hide Thumbnails
    std::string gateRow = rowWith(shown.body, "b-gate");
    // The rest/v2 answers write camera IDs in braces, the rest/v4 ones without.
    std::string wantId = std::string(GetParam()) < "6.2" ? std::string("%7B") + kGate + "%7D" : std::string(kGate);
    // The version is compared as text to choose the expected ID: "5.1.5" sorts below "6.2" and
    // gets the encoded braces, while "6.2.0" is longer than "6.2", so it is not below it and gets
    // the plain ID.
    EXPECT_NE(gateRow.find("src=\"/api/v1/?thumbnail=" + wantId + "\""), std::string::npos) << gateRow;
    EXPECT_NE(gateRow.find("loading=\"lazy\""), std::string::npos);
    EXPECT_NE(gateRow.find("data-camera-name=\"b-gate\""), std::string::npos);
    EXPECT_NE(rowWith(shown.body, "z-yard").find("N/A"), std::string::npos);  // Unauthorized
    EXPECT_NE(rowWith(shown.body, "fence").find("N/A"), std::string::npos);   // Offline
    // This absence means something only because the line above has already found "N/A" in the same
    // row.
    EXPECT_EQ(rowWith(shown.body, "fence").find("<img"), std::string::npos);
}

TEST_P(DevicePages, ThumbnailsComeFromTheVmsOnlyForALoginAndACameraId) {
    auto anonymous = send("GET", std::string("/api/v1/?thumbnail=") + kGate);
    EXPECT_EQ(anonymous.status, 401);
    EXPECT_TRUE(anonymous.body.empty());
    // The refusal comes before the VMS is asked for anything.
    EXPECT_EQ(deviceRequests(), 0u);

    logInAsAdministrator("/passwords.html");
    if (HasFatalFailure()) return;
    auto image = send("GET", std::string("/api/v1/?thumbnail=") + kGate, {}, token_);
    ASSERT_EQ(image.status, 200);
    EXPECT_EQ(image.header("Content-Type"), "image/jpeg;base64");
    // The body has to equal the simulator's picture byte for byte.
    EXPECT_EQ(image.body, jpeg(kGate));
    auto braced = send("GET", std::string("/api/v1/?thumbnail=%7B") + kDock + "%7D", {}, token_);
    ASSERT_EQ(braced.status, 200);
    EXPECT_EQ(braced.body, jpeg(kDock));
    // If the simulator drew the same picture for both cameras, the two comparisons above could not
    // show that the right one was fetched.
    EXPECT_NE(braced.body, image.body);
    EXPECT_EQ(send("GET", std::string("/api/v1/?thumbnail=") + kFence, {}, token_).status, 404);  // offline
    // Gate, dock and fence cost one request each. The offline camera is asked for too, and its
    // failure becomes the 404. The login helper cleared the log, so its own page request is not
    // counted.
    EXPECT_EQ(deviceRequests(), 3u);

    // Clearing here lets the final check demand that no request of any kind was sent for the
    // refused IDs.
    sim_->clearRequests();
    for (const char* id :
         {"../users", "x?y", "x%3Fy", "..%2F..%2Fusers", "", "3f2a0000-0000-4000-8000-00000000001%2F.."}) {
        auto refused = send("GET", std::string("/api/v1/?thumbnail=") + id, {}, token_);
        // A malformed ID gives 400, unlike the 404 for a well-formed ID without a picture. Slashes
        // and question marks are refused both plain and percent-encoded, as is an empty ID.
        EXPECT_EQ(refused.status, 400) << id;
        EXPECT_TRUE(refused.body.empty()) << id;
    }
    EXPECT_TRUE(requestLines().empty());
}

TEST_P(DevicePages, WithTheVmsDownThePagesShowEmptyTables) {
    logInAsAdministrator("/passwords.html");
    if (HasFatalFailure()) return;
    // The login has to come first, because it is made with the VMS administrator's account. The
    // confirmed token still opens the password page once the VMS is down.
    sim_->setDown(true);
    auto servers = send("GET", "/servers.html");
    ASSERT_EQ(servers.status, 200);
    EXPECT_NE(servers.body.find("id=\"total-servers\">0<"), std::string::npos);
    auto passwords = send("GET", "/passwords.html?showThumbnails", {}, token_);
    ASSERT_EQ(passwords.status, 200);
    EXPECT_NE(passwords.body.find("id=\"total-cameras\">0<"), std::string::npos);
    EXPECT_EQ(passwords.body.find("b-gate"), std::string::npos);
    // The ID is well formed, so an unreachable VMS gives the same 404 as an offline camera.
    EXPECT_EQ(send("GET", std::string("/api/v1/?thumbnail=") + kGate, {}, token_).status, 404);
}

TEST_P(DevicePages, ListsPageShowsTheEntriesToALogin) {
    logInAsAdministrator("/lists.html");
    if (HasFatalFailure()) return;
    auto empty = send("GET", "/lists.html", {}, token_);
    ASSERT_EQ(empty.status, 200);
    EXPECT_NE(empty.body.find("<th scope=\"col\">Entry</th>"), std::string::npos);
    // Not a single data cell may appear while the table is empty, which leaves only the headings.
    EXPECT_EQ(empty.body.find("<td>"), std::string::npos);

    // "plates" is inserted before "doors", yet doors is expected first on the page, so insertion
    // order is not what the page shows. The row is read by the next request without a restart.
    db::dbExec(database(), "INSERT INTO lists (listName, value) VALUES ('plates', 'B-XY 12'), ('doors', '<east>')");
    auto filled = send("GET", "/lists.html", {}, token_);
    EXPECT_TRUE(inOrder(positionsOf(filled.body, {"Generated by Vyrn", "<th scope=\"col\">List</th>", "<td>doors</td>",
                                                  "<td>&lt;east&gt;</td>", "<td>plates</td>", "<td>B-XY 12</td>"})));

    auto visitor = send("GET", "/lists.html");
    EXPECT_NE(visitor.body.find("Please Login"), std::string::npos);
    EXPECT_EQ(visitor.body.find("plates"), std::string::npos);
}

// A version added here must also compare correctly as text with "6.2", since the expected
// thumbnail ID depends on that.
INSTANTIATE_TEST_SUITE_P(Versions, DevicePages, ::testing::Values("5.1.5", "6.2.0"), nx::versionTestName);

}  // namespace
}  // namespace vyrn::handlers
