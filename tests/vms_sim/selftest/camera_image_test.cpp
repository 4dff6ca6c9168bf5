// Camera thumbnails: the size a request asks for, the JPEG answer and its frame size, the
// cameras that have no picture, and pictures that differ from camera to camera.
#include <gtest/gtest.h>

#include <optional>

#include "sim_harness.hpp"
#include "vms_sim/camera_images.hpp"
#include "vms_sim/jpeg_codec.hpp"

namespace vyrn::vms_sim::selftest {
namespace {

// The size written in the baseline frame header (SOF0); nothing when there is none, as in a
// progressive JPEG.
std::optional<ImageSize> baselineFrameSize(const std::string& jpeg) {
    // The cast matters where char is signed: 0xFF would otherwise read as -1 and no marker
    // comparison would match. Neither lambda checks bounds, so callers test the size first.
    auto byte = [&](std::size_t i) { return static_cast<unsigned char>(jpeg[i]); };
    // JPEG stores 16-bit numbers high byte first: 0x01 0x40 gives 1 * 256 + 64 = 320.
    auto word = [&](std::size_t i) { return byte(i) * 256 + byte(i + 1); };
    if (jpeg.size() < 4 || byte(0) != 0xFF || byte(1) != 0xD8) return std::nullopt;
    std::size_t at = 2;
    // The furthest read in the body is byte at + 8, the low byte of the width, so this bound
    // covers it. A segment that does not begin with 0xFF ends the walk with no size.
    while (at + 9 < jpeg.size() && byte(at) == 0xFF) {
        unsigned marker = byte(at + 1);
        // After the two marker bytes come two of length and one of sample precision, then the
        // height at + 5 and the width at + 7. ImageSize takes the width first, hence the swapped
        // order.
        if (marker == 0xC0) return ImageSize{word(at + 7), word(at + 5)};
        // C4, C8 and CC lie in the range of the frame markers but do not start a frame, so they
        // are stepped over like other segments.
        if (marker == 0xDA ||
            (marker >= 0xC1 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC)) {
            return std::nullopt;  // image data or another kind of frame before any SOF0
        }
        // The length field counts its own two bytes but not the marker, so 2 is added: a segment
        // at offset 2 with length 16 leads to offset 20. Even a length of 0 moves forward, so the
        // loop ends.
        at += 2 + static_cast<std::size_t>(word(at + 2));
    }
    return std::nullopt;
}

struct SizeCase {
    const char* size;
    int width;  // 0: refused
    int height;
};

TEST(CameraImage, SizeParameterKeepsTheFrameAspectForAutoSides) {
    // A side of -1 or 0 is derived from the 640x480 frame: 320x-1 gives 320 * 480 / 640 = 240, and
    // 0x120 gives 160. Two given sides are taken as they are, even at another aspect. The limits
    // show in pairs: 32 and 4096 pass, 31 and 4097 are refused.
    const std::vector<SizeCase> table = {
        {"", 640, 480},      {"320x-1", 320, 240}, {"-1x240", 320, 240},  {"0x120", 160, 120},     {"0x0", 640, 480},
        {"-1x-1", 640, 480}, {"32x32", 32, 32},    {"100x300", 100, 300}, {"4096x-1", 4096, 3072}, {"31x-1", 0, 0},
        {"-1x4097", 0, 0},   {"320", 0, 0},        {"axb", 0, 0},         {"320x240x1", 0, 0},     {"x240", 0, 0},
    };
    for (const auto& c : table) {
        auto size = requestedImageSize(c.size);
        if (c.width == 0) {
            EXPECT_FALSE(size) << c.size;
            continue;
        }
        ASSERT_TRUE(size) << c.size << ": " << size.error().text();
        EXPECT_EQ(size->width, c.width) << c.size;
        EXPECT_EQ(size->height, c.height) << c.size;
    }
}

constexpr const char* kOnline = "0a1b2c3d-0000-4000-8000-000000000001";
constexpr const char* kRecording = "0a1b2c3d-0000-4000-8000-000000000002";

struct ImageCase {
    std::string target;  // after "/rest/v4/devices/" unless it starts with '/'
    int status;
    int width = 0;  // of the picture on 200
    int height = 0;
    // Used on 200 rows only: the ID whose picture the reply must match. A row that asks for
    // another camera than kOnline has to set it.
    const char* camera = kOnline;
};

TEST(CameraImage, ServedAsBaselineJpegAtTheAskedSize) {
    SimHarness h(optionsFor("6.2.0"));
    ASSERT_TRUE(h.started);
    h.sim.putDevice({kOnline, "Online", "Axis", "", "", "", "", "Online", ""});
    h.sim.putDevice({kRecording, "Recording", "", "", "", "", "", "Recording", ""});
    h.sim.putDevice({"0a1b2c3d-0000-4000-8000-000000000003", "Offline", "", "", "", "", "", "Offline", ""});
    h.sim.putDevice({"0a1b2c3d-0000-4000-8000-000000000004", "Locked", "", "", "", "", "", "Unauthorized", ""});
    std::string token = h.login();
    std::string upperBraced = "%7B0A1B2C3D-0000-4000-8000-000000000002%7D";
    std::string programQuery =
        "?ignoreExternalArchive=true&rotation=-1&roundMethod=after&aspectRatio=source&tolerant=true&"
        "streamSelectionMode=forcedSecondary&size=320x-1";

    const std::vector<ImageCase> table = {
        {std::string(kOnline) + "/image" + programQuery, 200, 320, 240},
        {"/rest/v2/devices/" + upperBraced + "/image", 200, 640, 480, kRecording},
        {"/proxy/https-insecure/" + h.sim.serverId() + "/rest/v4/devices/" + kOnline + "/image?size=-1x120", 200, 160,
         120},
        {"0a1b2c3d-0000-4000-8000-000000000003/image?size=320x-1", 204},
        {"/rest/v2/devices/0a1b2c3d-0000-4000-8000-000000000004/image", 204},
        {"0a1b2c3d-0000-4000-8000-0000000000ff/image", 404},
        {std::string(kOnline) + "/image?size=16x-1", 422},
        // v4 takes the ID as a plain UUID in any case; braces are not that.
        {"0A1B2C3D-0000-4000-8000-000000000002/image", 200, 640, 480, kRecording},
        {upperBraced + "/image", 422},
        {"{" + std::string(kOnline) + "}/image" + programQuery, 422},
    };
    for (const auto& c : table) {
        std::string target = c.target.front() == '/' ? c.target : "/rest/v4/devices/" + c.target;
        auto reply = h.request("GET", target, {}, token);
        ASSERT_EQ(reply.status, c.status) << target << ": " << reply.body.substr(0, 200);
        if (c.status == 204) {
            EXPECT_TRUE(reply.body.empty()) << target;
            continue;
        }
        if (c.status != 200) {
            EXPECT_EQ(SimHarness::parse(reply).value("errorId", ""), c.status == 404 ? "notFound" : "invalidParameter");
            continue;
        }
        EXPECT_EQ(reply.contentType, "image/jpeg") << target;
        auto frame = baselineFrameSize(reply.body);
        ASSERT_TRUE(frame) << target << ": not a baseline JPEG";
        EXPECT_EQ(frame->width, c.width) << target;
        EXPECT_EQ(frame->height, c.height) << target;
        auto decoded = decodeJpeg(reply.body);
        ASSERT_TRUE(decoded) << target << ": " << decoded.error().text();
        EXPECT_EQ(decoded->width, c.width);
        auto expected = cameraJpeg(c.camera, c.width, c.height);
        ASSERT_TRUE(expected);
        EXPECT_EQ(reply.body, *expected) << target << ": the same bytes on every request";
    }
    // Each request is in the log, as received.
    auto requests = h.sim.requests();
    ASSERT_EQ(requests.size(), table.size() + 1);
    EXPECT_EQ(requests[2].target, "/rest/v2/devices/" + upperBraced + "/image");
}

TEST(CameraImage, EachCameraHasItsOwnPicture) {
    auto first = cameraJpeg("3d6a1f20-5c4b-4e7a-8f19-2b7c0d9e1a01", 320, 240);
    auto second = cameraJpeg("3d6a1f20-5c4b-4e7a-8f19-2b7c0d9e1a02", 320, 240);
    auto firstAgain = cameraJpeg("{3D6A1F20-5C4B-4E7A-8F19-2B7C0D9E1A01}", 320, 240);
    ASSERT_TRUE(first && second && firstAgain);
    EXPECT_NE(*first, *second);
    EXPECT_EQ(*first, *firstAgain) << "any spelling of the ID gives the same picture";

    // Not only the bytes: a good part of the picture differs.
    auto a = decodeJpeg(*first);
    auto b = decodeJpeg(*second);
    ASSERT_TRUE(a && b);
    // The loop below indexes both pictures by the length of the first, so unequal sizes must stop
    // the test here.
    ASSERT_EQ(a->rgb.size(), b->rgb.size());
    std::size_t differing = 0;
    // A sample counts only when it is more than 40 apart, so slight differences in shade do not
    // add up to a different picture.
    for (std::size_t i = 0; i < a->rgb.size(); ++i) differing += std::abs(a->rgb[i] - b->rgb[i]) > 40;
    EXPECT_GT(differing, a->rgb.size() / 4);
}

TEST(CameraImage, BrokenJpegIsRefusedNotFatal) {
    auto jpeg = cameraJpeg("3d6a1f20-5c4b-4e7a-8f19-2b7c0d9e1a01", 64, 48);
    ASSERT_TRUE(jpeg);
    // Cut off halfway, not a JPEG at all, and empty: each must come back as an error result, not
    // as an exception or a crash.
    for (const std::string& broken : {jpeg->substr(0, jpeg->size() / 2), std::string("not a jpeg"), std::string()}) {
        EXPECT_FALSE(decodeJpeg(broken)) << broken.size() << " bytes";
    }
    EXPECT_FALSE(encodeJpeg(Picture{}));
}

}  // namespace
}  // namespace vyrn::vms_sim::selftest
