#pragma once
// Small animated model files made field by field for the actor tests: a
// Quake II model whose frames move a unit square, Half-Life SMD reference
// and animation files with a two-bone skeleton, an MD3 file holding only
// tags, and a Quake 3 animation configuration text.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace tvtest {

struct ByteWriter {
    std::vector<uint8_t> b;
    void i32(int32_t v) { raw(&v, 4); }
    void u16(uint16_t v) { raw(&v, 2); }
    void i16(int16_t v) { raw(&v, 2); }
    void u8(uint8_t v) { b.push_back(v); }
    void f32(float v) { raw(&v, 4); }
    void raw(const void* p, size_t n) {
        const auto* c = static_cast<const uint8_t*>(p);
        b.insert(b.end(), c, c + n);
    }
    void fixed(const std::string& s, size_t n) {
        std::string f = s.substr(0, n);
        f.resize(n, '\0');
        raw(f.data(), n);
    }
};

// One frame of the square model: the square's lower left corner and its
// side, in the z = 0 plane.
struct SquareFrame {
    std::string name;
    float x = 0, y = 0, side = 1;
};

// A Quake II model of one unit square (two triangles, facing +z) whose
// frames place it as `frames` say.
inline std::vector<uint8_t> md2Square(const std::vector<SquareFrame>& frames) {
    ByteWriter w;
    const int32_t nv = 4, nst = 4, ntri = 2, nf = static_cast<int32_t>(frames.size());
    const int32_t frameSize = 40 + 4 * nv;
    const int32_t ofsSt = 68, ofsTri = ofsSt + 4 * nst, ofsFrames = ofsTri + 12 * ntri;
    const int32_t ofsEnd = ofsFrames + frameSize * nf;
    for (int32_t v : {0x32504449, 8, 64, 64, frameSize, 0, nv, nst, ntri, 0, nf, 68, ofsSt, ofsTri, ofsFrames, ofsEnd,
                      ofsEnd})
        w.i32(v);
    for (int16_t st : {0, 64, 64, 64, 64, 0, 0, 0}) w.i16(st);
    // Written clockwise as Quake stores them; the reader turns them round.
    for (uint16_t i : {0, 2, 1, 0, 2, 1}) w.u16(i);
    for (uint16_t i : {0, 3, 2, 0, 3, 2}) w.u16(i);
    for (const SquareFrame& f : frames) {
        for (int k = 0; k < 2; ++k) w.f32(f.side / 255.0f);
        w.f32(1);
        w.f32(f.x), w.f32(f.y), w.f32(0);
        w.fixed(f.name, 16);
        const uint8_t corners[4][2] = {{0, 0}, {255, 0}, {255, 255}, {0, 255}};
        for (const auto& c : corners) w.u8(c[0]), w.u8(c[1]), w.u8(0), w.u8(0);
    }
    return w.b;
}

// The nodes block of the two-bone skeleton: "root" (id 0) and its child
// "arm" (id 1).
inline std::string smdNodes() { return "version 1\nnodes\n0 \"root\" -1\n1 \"arm\" 0\nend\n"; }

// A reference SMD: the bind pose puts both bones at the origin; a unit
// square at x from -2 to -1 hangs on "arm".
inline std::string smdReference() {
    std::string s = smdNodes();
    s += "skeleton\ntime 0\n0 0 0 0 0 0 0\n1 0 0 0 0 0 0\nend\ntriangles\n";
    auto tri = [&](const char* a, const char* b, const char* c) {
        s += "skin.bmp\n";
        for (const char* v : {a, b, c}) s += std::string("1 ") + v + " 0 0 1 0 0\n";
    };
    tri("-2 -0.5 0", "-1 -0.5 0", "-1 0.5 0");
    tri("-2 -0.5 0", "-1 0.5 0", "-2 0.5 0");
    s += "end\n";
    return s;
}

// An animation SMD of the same bones: in frame k "arm" stands at
// (armX[k], 0, 0) and the root turns by rootTurn[k] radians about z.
inline std::string smdAnimation(const std::vector<float>& armX, const std::vector<float>& rootTurn = {}) {
    std::string s = smdNodes() + "skeleton\n";
    for (size_t k = 0; k < armX.size(); ++k) {
        const float turn = k < rootTurn.size() ? rootTurn[k] : 0.0f;
        s += "time " + std::to_string(k) + "\n";
        s += "0 0 0 0 0 0 " + std::to_string(turn) + "\n";
        s += "1 " + std::to_string(armX[k]) + " 0 0 0 0 0\n";
    }
    return s + "end\n";
}

// A tube of 16 rings of 24 vertices along x from 0 to 4, skinned to a chain
// of four bones ("b0" to "b3", one unit apart), each vertex weighted
// between the two bones nearest it.
inline std::string smdTubeNodes() { return "version 1\nnodes\n0 \"b0\" -1\n1 \"b1\" 0\n2 \"b2\" 1\n3 \"b3\" 2\nend\n"; }
inline std::string smdTube() {
    std::string s = smdTubeNodes() + "skeleton\ntime 0\n0 0 0 0 0 0 0\n1 1 0 0 0 0 0\n2 1 0 0 0 0 0\n3 1 0 0 0 0 0\nend\ntriangles\n";
    const int rings = 16, around = 24;
    auto vertex = [&](int r, int a) {
        const float x = 4.0f * float(r) / float(rings - 1), t = 6.2831853f * float(a) / float(around);
        const int b0 = std::min(3, int(x)), b1 = std::min(3, b0 + 1);
        const float w1 = std::clamp(x - float(b0), 0.0f, 1.0f);
        char line[256];
        std::snprintf(line, sizeof line, "%d %f %f %f %f %f %f 0 0 2 %d %f %d %f\n", b0, x, 0.3f * std::cos(t),
                      0.3f * std::sin(t), 0.0f, std::cos(t), std::sin(t), b0, 1 - w1, b1, w1);
        return std::string(line);
    };
    for (int r = 0; r + 1 < rings; ++r)
        for (int a = 0; a < around; ++a) {
            const int a1 = (a + 1) % around;
            s += "skin\n" + vertex(r, a) + vertex(r + 1, a) + vertex(r + 1, a1);
            s += "skin\n" + vertex(r, a) + vertex(r + 1, a1) + vertex(r, a1);
        }
    return s + "end\n";
}
// An animation of the tube's bones bending the chain back and forth about
// z over `frames` frames.
inline std::string smdTubeBend(int frames) {
    std::string s = smdTubeNodes() + "skeleton\n";
    for (int f = 0; f < frames; ++f) {
        const float bend = 0.5f * std::sin(6.2831853f * float(f) / float(frames));
        char buf[512];
        std::snprintf(buf, sizeof buf, "time %d\n0 0 0 0 0 0 0\n1 1 0 0 0 0 %f\n2 1 0 0 0 0 %f\n3 1 0 0 0 0 %f\n", f,
                      bend, bend, bend);
        s += buf;
    }
    return s + "end\n";
}

struct TagFrame {
    float origin[3];
    float axis[3][3];
};

// An MD3 file holding tags only: `names` per frame, `frames[f * T + t]`.
inline std::vector<uint8_t> md3Tags(const std::vector<std::string>& names, const std::vector<TagFrame>& tags,
                                    int32_t version = 15, const char* ident = "IDP3") {
    ByteWriter w;
    const int32_t t = static_cast<int32_t>(names.size());
    const int32_t f = t ? static_cast<int32_t>(tags.size()) / t : 0;
    w.raw(ident, 4);
    w.i32(version);
    w.fixed("tags", 64);
    w.i32(0);           // flags
    w.i32(f), w.i32(t), w.i32(0), w.i32(0);  // frames, tags, surfaces, skins
    w.i32(108), w.i32(108), w.i32(108 + 112 * f * t), w.i32(108 + 112 * f * t);
    for (int32_t i = 0; i < f * t; ++i) {
        w.fixed(names[static_cast<size_t>(i % t)], 64);
        for (float v : tags[static_cast<size_t>(i)].origin) w.f32(v);
        for (const auto& row : tags[static_cast<size_t>(i)].axis)
            for (float v : row) w.f32(v);
    }
    return w.b;
}

}  // namespace tvtest
