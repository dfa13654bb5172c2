#include "demologo.h"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <stdexcept>
#include <vector>

namespace wifv::samples {

namespace {

constexpr int kWidth = 96, kHeight = 34;
// Samples per pixel side: edges come out smooth.
constexpr int kSamples = 4;

using Rgba = std::array<std::uint8_t, 4>;
constexpr Rgba kSun{0xF5, 0xA6, 0x23, 0xFF};
constexpr Rgba kWhite{0xFF, 0xFF, 0xFF, 0xFF};

// The distance from a point to the segment from (ax, ay) to (bx, by).
double toSegment(double x, double y, double ax, double ay, double bx, double by)
{
    const double dx = bx - ax, dy = by - ay;
    const double t = std::clamp(((x - ax) * dx + (y - ay) * dy) / (dx * dx + dy * dy), 0.0, 1.0);
    return std::hypot(x - (ax + t * dx), y - (ay + t * dy));
}

// What covers a point of the logo; none: the background.
const Rgba *paintAt(double x, double y)
{
    if (std::hypot(x - 17, y - 17) <= 12)
        return &kSun;
    // The chevron, and a bar under the rest of the band.
    if (toSegment(x, y, 38, 7, 50, 27) <= 2.6 || toSegment(x, y, 50, 27, 62, 7) <= 2.6)
        return &kWhite;
    if (x >= 68 && x <= 92 && ((y >= 12 && y <= 15) || (y >= 19 && y <= 22)))
        return &kWhite;
    return nullptr;
}

void appendBigEndian(std::string &out, std::uint32_t value)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        out += char(value >> shift & 0xFF);
}

void appendChunk(std::string &out, const char *type, const std::string &data)
{
    appendBigEndian(out, std::uint32_t(data.size()));
    const std::string typed = std::string(type, 4) + data;
    out += typed;
    appendBigEndian(out, std::uint32_t(crc32(0, reinterpret_cast<const Bytef *>(typed.data()), uInt(typed.size()))));
}

} // namespace

std::string demoLogoPng()
{
    // The rows, each after its filter byte (none), in RGBA with straight alpha.
    std::string raw;
    raw.reserve(size_t(kHeight) * (1 + 4 * kWidth));
    for (int py = 0; py < kHeight; ++py) {
        raw += '\0';
        for (int px = 0; px < kWidth; ++px) {
            std::array<int, 3> sum{};
            int covered = 0;
            for (int sy = 0; sy < kSamples; ++sy)
                for (int sx = 0; sx < kSamples; ++sx)
                    if (const Rgba *paint = paintAt(px + (sx + 0.5) / kSamples, py + (sy + 0.5) / kSamples)) {
                        for (size_t c = 0; c < 3; ++c)
                            sum[c] += (*paint)[c];
                        ++covered;
                    }
            for (size_t c = 0; c < 3; ++c)
                raw += char(covered ? sum[c] / covered : 0);
            raw += char(covered * 255 / (kSamples * kSamples));
        }
    }
    uLongf packedSize = compressBound(uLong(raw.size()));
    std::vector<Bytef> packed(packedSize);
    if (compress(packed.data(), &packedSize, reinterpret_cast<const Bytef *>(raw.data()), uLong(raw.size())) != Z_OK)
        throw std::runtime_error("cannot compress the logo");
    std::string png("\x89PNG\r\n\x1a\n", 8);
    std::string header;
    appendBigEndian(header, kWidth);
    appendBigEndian(header, kHeight);
    header += std::string("\x08\x06\x00\x00\x00", 5); // 8 bits, RGBA, deflate, no filter choice, no interlace
    appendChunk(png, "IHDR", header);
    appendChunk(png, "IDAT", std::string(reinterpret_cast<const char *>(packed.data()), packedSize));
    appendChunk(png, "IEND", std::string());
    return png;
}

} // namespace wifv::samples
