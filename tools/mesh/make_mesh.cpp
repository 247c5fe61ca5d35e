// make_mesh OUT.mesh: a (2, 3) torus knot as a smooth closed tube, written in
// the packed quantised mesh format: scale, counts, 16-bit indices, then per
// vertex eight 16-bit words (position, normal, texture coordinates).
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <vector>

namespace {
constexpr int kAlong = 360;  // segments along the knot
constexpr int kAround = 20;  // segments around the tube
constexpr double kPi = 3.14159265358979323846;

struct V3 {
    double x, y, z;
};
V3 operator+(V3 a, V3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
V3 operator-(V3 a, V3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
V3 operator*(V3 a, double s) { return {a.x * s, a.y * s, a.z * s}; }
V3 cross(V3 a, V3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
V3 normalized(V3 a) { return a * (1.0 / std::sqrt(a.x * a.x + a.y * a.y + a.z * a.z)); }

V3 knot(double t) {
    const double r = 2 + std::cos(3 * t);
    return {r * std::cos(2 * t) * 115, r * std::sin(2 * t) * 115, -std::sin(3 * t) * 115};
}

void put16(std::vector<uint8_t>& out, int value) {
    out.push_back(static_cast<uint8_t>(value));
    out.push_back(static_cast<uint8_t>(value >> 8));
}

int quantise(double value) { return static_cast<int>(std::lround(std::clamp(value, -1.0, 1.0) * 32767)); }
}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_mesh OUT.mesh\n");
        return 2;
    }
    const double tube = 40;
    struct Vertex {
        V3 position, normal;
        double u, v;
    };
    std::vector<Vertex> vertices;
    // Seam vertices are repeated so texture coordinates run on without a jump;
    // both ends of each range are whole numbers, so the wrap repeats the texture.
    for (int i = 0; i <= kAlong; ++i) {
        const double t = 2 * kPi * i / kAlong;
        const V3 centre = knot(t);
        const V3 tangent = normalized(knot(t + 1e-4) - knot(t - 1e-4));
        const V3 side = normalized(cross(tangent, normalized(centre)));
        const V3 out = cross(side, tangent);
        for (int j = 0; j <= kAround; ++j) {
            const double a = 2 * kPi * j / kAround;
            const V3 normal = out * std::cos(a) + side * std::sin(a);
            vertices.push_back({centre + normal * tube, normal, 12.0 * i / kAlong - 6, 2.0 * j / kAround - 1});
        }
    }
    std::vector<int> indices;
    for (int i = 0; i < kAlong; ++i) {
        for (int j = 0; j < kAround; ++j) {
            const int a = i * (kAround + 1) + j, b = a + kAround + 1;
            // Wound so that the outside faces the viewer as front faces.
            indices.insert(indices.end(), {a, a + 1, b, a + 1, b + 1, b});
        }
    }
    double scale = 0;
    for (const Vertex& v : vertices) scale = std::max({scale, std::fabs(v.position.x), std::fabs(v.position.y),
                                                       std::fabs(v.position.z)});
    std::vector<uint8_t> out;
    const auto scale_f = static_cast<float>(scale);
    uint32_t bits;
    static_assert(sizeof bits == sizeof scale_f);
    std::memcpy(&bits, &scale_f, 4);
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(bits >> (8 * i)));
    put16(out, static_cast<int>(vertices.size()));
    put16(out, static_cast<int>(indices.size()));
    for (int index : indices) put16(out, index);
    for (const Vertex& v : vertices) {
        put16(out, quantise(v.position.x / scale));
        put16(out, quantise(v.position.y / scale));
        put16(out, quantise(v.position.z / scale));
        put16(out, quantise(v.normal.x));
        put16(out, quantise(v.normal.y));
        put16(out, quantise(v.normal.z));
        put16(out, static_cast<int>(std::lround(v.u * 32767 / 8)));
        put16(out, static_cast<int>(std::lround(v.v * 32767 / 8)));
    }
    std::ofstream file(argv[1], std::ios::binary);
    file.write(reinterpret_cast<const char*>(out.data()), static_cast<std::streamsize>(out.size()));
    std::printf("mesh: %zu vertices, %zu triangles, %zu bytes, scale %.3f\n", vertices.size(), indices.size() / 3,
                out.size(), scale);
    return file ? 0 : 1;
}
