#include "vms_sim/camera_picture.hpp"

#include <array>
#include <cmath>

#include "vms_sim/ids.hpp"

namespace vyrn::vms_sim {

namespace {

using Rgb = std::array<std::uint8_t, 3>;

// hue in turns (0..1), saturation and value 0..1.
Rgb fromHsv(double hue, double saturation, double value) {
    double h = (hue - std::floor(hue)) * 6.0;
    int sector = static_cast<int>(h) % 6;
    double f = h - std::floor(h);
    double p = value * (1 - saturation);
    double q = value * (1 - saturation * f);
    double t = value * (1 - saturation * (1 - f));
    double r = 0, g = 0, b = 0;
    switch (sector) {
        case 0: r = value, g = t, b = p; break;
        case 1: r = q, g = value, b = p; break;
        case 2: r = p, g = value, b = t; break;
        case 3: r = p, g = q, b = value; break;
        case 4: r = t, g = p, b = value; break;
        default: r = value, g = p, b = q; break;
    }
    auto byte = [](double v) { return static_cast<std::uint8_t>(std::lround(v * 255)); };
    return {byte(r), byte(g), byte(b)};
}

Rgb mix(const Rgb& a, const Rgb& b, double t) {
    Rgb out{};
    for (int i = 0; i < 3; ++i) out[i] = static_cast<std::uint8_t>(std::lround(a[i] + (b[i] - a[i]) * t));
    return out;
}

// Successive slices of the hash, each a fraction in 0..1.
class HashDigits {
public:
    explicit HashDigits(std::uint64_t hash) : hash_(hash) {}
    double next(int bits = 6) {
        double out = static_cast<double>(hash_ & ((1u << bits) - 1)) / ((1u << bits) - 1);
        hash_ = (hash_ >> bits) | (hash_ << (64 - bits));
        return out;
    }

private:
    std::uint64_t hash_;
};

// The card: a vertical gradient of two colours, a row of colour bars across the top third, and
// a framed block whose place in the lower part depends on the ID.
struct Card {
    Rgb top, bottom;
    std::array<Rgb, 6> bars;
    double blockX, blockY;  // the block's top-left corner, in fractions of the frame
    Rgb block;

    explicit Card(std::uint64_t hash) {
        HashDigits d(hash);
        double hue = d.next();
        top = fromHsv(hue, 0.55, 0.85);
        bottom = fromHsv(hue + 0.15 + 0.3 * d.next(), 0.7, 0.35);
        double barHue = d.next();
        for (std::size_t i = 0; i < bars.size(); ++i) {
            bars[i] = fromHsv(barHue + static_cast<double>(i) / bars.size(), 0.8, 0.95);
        }
        blockX = 0.05 + 0.7 * d.next();
        blockY = 0.4 + 0.35 * d.next();
        block = fromHsv(hue + 0.5, 0.9, 0.9);
    }

    Rgb at(double x, double y) const {
        constexpr double kBlockW = 0.2, kBlockH = 0.2, kFrame = 0.015;
        double bx = x - blockX, by = y - blockY;
        if (bx >= 0 && bx < kBlockW && by >= 0 && by < kBlockH) {
            bool frame = bx < kFrame || by < kFrame || bx >= kBlockW - kFrame || by >= kBlockH - kFrame;
            return frame ? Rgb{255, 255, 255} : block;
        }
        if (y < 0.3) return bars[std::min<std::size_t>(static_cast<std::size_t>(x * bars.size()), bars.size() - 1)];
        return mix(top, bottom, (y - 0.3) / 0.7);
    }
};

}  // namespace

Picture drawCameraPicture(std::string_view id, int width, int height) {
    Picture out;
    if (width <= 0 || height <= 0) return out;
    out.width = width;
    out.height = height;
    out.rgb.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 3);
    Card card(idHash(id));
    std::size_t at = 0;
    for (int row = 0; row < height; ++row) {
        double y = (row + 0.5) / height;
        for (int column = 0; column < width; ++column) {
            Rgb pixel = card.at((column + 0.5) / width, y);
            out.rgb[at++] = pixel[0];
            out.rgb[at++] = pixel[1];
            out.rgb[at++] = pixel[2];
        }
    }
    return out;
}

}  // namespace vyrn::vms_sim
