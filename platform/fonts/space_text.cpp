/*
 * Builds letters as triangle meshes from font outlines, optionally extruded, and draws them from
 * client arrays. For each character the outline is flattened into contours, GLU fills these for
 * the front and back faces, and each contour edge becomes a side wall. One em is one unit; the
 * first baseline lies at y = 0, the front at z = 0 and the back at -extrusion. Setters only mark
 * the mesh stale: Mesh() rebuilds it when next asked, which BuildList does, and the bounding
 * radius is known only from then on.
 */
#include "platform/fonts/space_text.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <deque>

#include "platform/fonts/font_face_internal.h"
#include "platform/render/gl.h"
#include "platform/render/render_context.h"
#include "platform/render/render_stats.h"

#include FT_OUTLINE_H

#ifdef _WIN32
// On Windows GLU calls back with the CALLBACK convention; a function compiled with another one
// would corrupt the stack on 32-bit builds.
#define TV_GLU_CALLBACK CALLBACK
#else
#define TV_GLU_CALLBACK
#endif

namespace tv {

namespace {

struct Point2 {
    double x, y;
};
using Contour = std::vector<Point2>;

// Curves are cut into chords no longer than about this (em units).
constexpr double kChord = 1.0 / 48;

// Collects one glyph's outline through FreeType's decompose callbacks. Font units are scaled to
// ems and shifted to the pen as they arrive, so the contours are already in text coordinates. Each
// callback returns 0, since any other value would stop the decomposition.
struct OutlineReader {
    std::vector<Contour> contours;
    double scale = 1, penX = 0, penY = 0;
    Point2 last{0, 0};

    Point2 at(const FT_Vector* v) const { return {penX + v->x * scale, penY + v->y * scale}; }
    void add(Point2 p) {
        Contour& c = contours.back();
        // Repeated points are dropped: they would give edges of no length, which have no normal.
        if (!c.empty() && std::abs(c.back().x - p.x) < 1e-9 && std::abs(c.back().y - p.y) < 1e-9) return;
        c.push_back(p);
        last = p;
    }
    // The length passed in is that of the control polygon, which is never shorter than the curve.
    // A length of 0.25 em gives 0.25 * 48 = 12 chords; 1 em would give 48 and is held to 32.
    static int steps(double length) { return std::clamp(static_cast<int>(std::ceil(length / kChord)), 1, 32); }

    static int moveTo(const FT_Vector* to, void* user) {
        auto* r = static_cast<OutlineReader*>(user);
        r->contours.emplace_back();
        r->add(r->at(to));
        return 0;
    }
    static int lineTo(const FT_Vector* to, void* user) {
        auto* r = static_cast<OutlineReader*>(user);
        // contours.back() in add() needs a contour to exist, even if no move came first.
        if (r->contours.empty()) r->contours.emplace_back();
        r->add(r->at(to));
        return 0;
    }
    static int conicTo(const FT_Vector* control, const FT_Vector* to, void* user) {
        auto* r = static_cast<OutlineReader*>(user);
        if (r->contours.empty()) r->contours.emplace_back();
        const Point2 p0 = r->last, p1 = r->at(control), p2 = r->at(to);
        const int n = steps(std::hypot(p1.x - p0.x, p1.y - p0.y) + std::hypot(p2.x - p1.x, p2.y - p1.y));
        // Starts at 1 because p0 is already in the contour; the last step has t = 1 and lands on
        // the end point.
        for (int i = 1; i <= n; ++i) {
            const double t = double(i) / n, u = 1 - t;
            r->add({u * u * p0.x + 2 * u * t * p1.x + t * t * p2.x, u * u * p0.y + 2 * u * t * p1.y + t * t * p2.y});
        }
        return 0;
    }
    static int cubicTo(const FT_Vector* c1, const FT_Vector* c2, const FT_Vector* to, void* user) {
        auto* r = static_cast<OutlineReader*>(user);
        if (r->contours.empty()) r->contours.emplace_back();
        const Point2 p0 = r->last, p1 = r->at(c1), p2 = r->at(c2), p3 = r->at(to);
        const int n = steps(std::hypot(p1.x - p0.x, p1.y - p0.y) + std::hypot(p2.x - p1.x, p2.y - p1.y) +
                            std::hypot(p3.x - p2.x, p3.y - p2.y));
        for (int i = 1; i <= n; ++i) {
            const double t = double(i) / n, u = 1 - t;
            const double a = u * u * u, b = 3 * u * u * t, c = 3 * u * t * t, d = t * t * t;
            r->add({a * p0.x + b * p1.x + c * p2.x + d * p3.x, a * p0.y + b * p1.y + c * p2.y + d * p3.y});
        }
        return 0;
    }
};

// Writes unshared corners, each with the normal of its own triangle, so faces and side walls meet
// in hard edges.
struct MeshWriter {
    TOutlineMesh& mesh;
    // Appends a triangle facing `n` (its corners reordered if they wind the
    // other way).
    void triangle(TAffineVector a, TAffineVector b, TAffineVector c, const TAffineVector& n) {
        // A negative dot product means the corners run clockwise seen from the side `n` points to;
        // swapping two turns them round. The back faces rely on this, being passed in the front's
        // order.
        if (dot(cross(b - a, c - a), n) < 0) std::swap(b, c);
        for (const TAffineVector& p : {a, b, c}) {
            mesh.positions.insert(mesh.positions.end(), {p.x, p.y, p.z});
            mesh.normals.insert(mesh.normals.end(), {n.x, n.y, n.z});
        }
    }
};

// The faces of one letter from the GLU tessellator: triangles only.
struct Tessellation {
    std::vector<std::array<double, 2>> triangles;  // corners, three a triangle
    // A deque, because push_back leaves the existing elements where they are; a vector would move
    // them and break the pointers GLU keeps until the polygon ends.
    std::deque<std::array<double, 3>> storage;      // vertices GLU holds on to
    std::vector<std::array<double, 2>> pending;
    bool failed = false;

    static void TV_GLU_CALLBACK begin(GLenum, void*) {}
    // Does nothing, but must stay registered: with an edge flag callback set, GLU emits separate
    // triangles only, no fans or strips. The vertex callback relies on it when it simply appends
    // corners.
    static void TV_GLU_CALLBACK edgeFlag(GLboolean, void*) {}
    static void TV_GLU_CALLBACK vertex(void* v, void* self) {
        auto* t = static_cast<Tessellation*>(self);
        const auto* p = static_cast<const double*>(v);
        t->triangles.push_back({p[0], p[1]});
    }
    // Called where edges cross or points merge and GLU needs a vertex that was not supplied. The
    // new one goes into `storage` too, as it must last as long as the others.
    static void TV_GLU_CALLBACK combine(GLdouble coords[3], void*[4], GLfloat[4], void** out, void* self) {
        auto* t = static_cast<Tessellation*>(self);
        t->storage.push_back({coords[0], coords[1], coords[2]});
        *out = t->storage.back().data();
    }
    static void TV_GLU_CALLBACK end(void*) {}
    static void TV_GLU_CALLBACK error(GLenum, void* self) { static_cast<Tessellation*>(self)->failed = true; }
};

using GluCallback = void(TV_GLU_CALLBACK*)();

// GLU takes every callback as one generic function pointer type and calls it with the signature
// its GLU_TESS_ constant stands for, so function and constant must match.
template <class F>
GluCallback gluCallback(F f) {
    return reinterpret_cast<GluCallback>(reinterpret_cast<void (*)()>(f));
}

// Fills the contours into t.triangles, or sets t.failed. The _DATA callbacks get `&t` back as
// their last argument from gluTessBeginPolygon.
void tessellate(const std::vector<Contour>& contours, Tessellation& t) {
    GLUtesselator* tess = gluNewTess();
    if (!tess) {
        t.failed = true;
        return;
    }
    gluTessCallback(tess, GLU_TESS_BEGIN_DATA, gluCallback(&Tessellation::begin));
    gluTessCallback(tess, GLU_TESS_EDGE_FLAG_DATA, gluCallback(&Tessellation::edgeFlag));
    gluTessCallback(tess, GLU_TESS_VERTEX_DATA, gluCallback(&Tessellation::vertex));
    gluTessCallback(tess, GLU_TESS_COMBINE_DATA, gluCallback(&Tessellation::combine));
    gluTessCallback(tess, GLU_TESS_END_DATA, gluCallback(&Tessellation::end));
    gluTessCallback(tess, GLU_TESS_ERROR_DATA, gluCallback(&Tessellation::error));
    // Nonzero winding keeps overlapping strokes of one letter filled, while an inner contour
    // running the opposite way still cuts a hole.
    gluTessProperty(tess, GLU_TESS_WINDING_RULE, GLU_TESS_WINDING_NONZERO);
    gluTessNormal(tess, 0, 0, 1);
    gluTessBeginPolygon(tess, &t);
    for (const Contour& c : contours) {
        if (c.size() < 3) continue;
        gluTessBeginContour(tess);
        for (const Point2& p : c) {
            // The same stored vertex serves as the coordinates and as the data pointer that
            // vertex() receives.
            t.storage.push_back({p.x, p.y, 0});
            gluTessVertex(tess, t.storage.back().data(), t.storage.back().data());
        }
        gluTessEndContour(tess);
    }
    gluTessEndPolygon(tess);
    gluDeleteTess(tess);
}

}  // namespace

// An empty mesh gives a box of no size at the origin.
void TOutlineMesh::bounds(TAffineVector& lo, TAffineVector& hi) const {
    lo = hi = {0, 0, 0};
    for (size_t i = 0; i + 2 < positions.size(); i += 3) {
        const TAffineVector p{positions[i], positions[i + 1], positions[i + 2]};
        if (i == 0) lo = hi = p;
        for (int k = 0; k < 3; ++k) {
            lo[k] = std::min(lo[k], p[k]);
            hi[k] = std::max(hi[k], p[k]);
        }
    }
}

// Replaces the contents of `out` with the whole text; it stays empty for a face without scalable
// outlines.
void buildOutlineText(fonts::TFontFace& font, const std::string& text, float extrusion, TOutlineMesh& out) {
    out.positions.clear();
    out.normals.clear();
    FT_Face face = font.face();
    if (!face || !(face->face_flags & FT_FACE_FLAG_SCALABLE)) return;
    const double upem = face->units_per_EM > 0 ? face->units_per_EM : 2048;
    const double scale = 1 / upem;
    // Line spacing in ems: a height of 2355 at 2048 units per em gives about 1.15.
    const double lineStep = (face->height > 0 ? face->height : face->ascender - face->descender) * scale;
    const float depth = extrusion > 0 && std::isfinite(extrusion) ? extrusion : 0;
    MeshWriter writer{out};
    double penX = 0, penY = 0;
    for (unsigned char c : text) {
        // Code 13 alone starts a new line; the other control codes are skipped, so a CR LF pair
        // moves down once.
        if (c == 13) {
            penX = 0;
            penY -= lineStep;
            continue;
        }
        if (c < 32) continue;
        const FT_UInt gi = font.glyphIndex(c);
        // NO_SCALE leaves outline and advance in font units, so no size has to be set on the
        // shared face and `scale` alone converts to ems.
        if (FT_Load_Glyph(face, gi, FT_LOAD_NO_SCALE | FT_LOAD_NO_BITMAP | FT_LOAD_NO_HINTING) != 0) continue;
        FT_GlyphSlot slot = face->glyph;
        const double advance = slot->advance.x * scale;
        // A glyph without contours, such as a space, only moves the pen.
        if (slot->format != FT_GLYPH_FORMAT_OUTLINE || slot->outline.n_contours <= 0) {
            penX += advance;
            continue;
        }
        OutlineReader reader;
        reader.scale = scale;
        reader.penX = penX;
        reader.penY = penY;
        FT_Outline_Funcs funcs{};
        funcs.move_to = &OutlineReader::moveTo;
        funcs.line_to = &OutlineReader::lineTo;
        funcs.conic_to = &OutlineReader::conicTo;
        funcs.cubic_to = &OutlineReader::cubicTo;
        if (FT_Outline_Decompose(&slot->outline, &funcs, &reader) != 0) {
            penX += advance;
            continue;
        }
        // The closing point repeats the first.
        for (Contour& ct : reader.contours)
            while (ct.size() > 1 && std::abs(ct.front().x - ct.back().x) < 1e-9 &&
                   std::abs(ct.front().y - ct.back().y) < 1e-9)
                ct.pop_back();
        Tessellation t;
        tessellate(reader.contours, t);
        size_t edges = 0;
        for (const Contour& ct : reader.contours) edges += ct.size();
        const size_t faceTriangles = t.triangles.size() / 3;
        // Counted before anything is written, so that a letter goes in whole or not at all. With
        // 10 face triangles and 12 edges, an extruded letter counts 2 * 10 + 2 * 12 = 44, a flat
        // one 10. At the first letter over the limit the text ends.
        const size_t added = depth > 0 ? 2 * faceTriangles + 2 * edges : faceTriangles;
        if (out.triangleCount() + added > kMaxOutlineTriangles) break;
        if (!t.failed) {
            for (size_t i = 0; i + 2 < t.triangles.size(); i += 3) {
                TAffineVector p[3];
                for (int k = 0; k < 3; ++k)
                    p[k] = {float(t.triangles[i + size_t(k)][0]), float(t.triangles[i + size_t(k)][1]), 0};
                writer.triangle(p[0], p[1], p[2], {0, 0, 1});
                if (depth > 0)
                    writer.triangle({p[0].x, p[0].y, -depth}, {p[1].x, p[1].y, -depth}, {p[2].x, p[2].y, -depth},
                                    {0, 0, -1});
            }
        }
        if (depth > 0) {
            // The filled side of each edge: right of the direction of travel
            // for TrueType outlines, left for PostScript ones.
            const bool fillRight = FT_Outline_Get_Orientation(&slot->outline) != FT_ORIENTATION_POSTSCRIPT;
            for (const Contour& ct : reader.contours) {
                if (ct.size() < 2) continue;
                for (size_t i = 0; i < ct.size(); ++i) {
                    // The modulo joins the last point to the first, as the repeated closing point
                    // was removed above.
                    const Point2 a = ct[i], b = ct[(i + 1) % ct.size()];
                    const double dx = b.x - a.x, dy = b.y - a.y, len = std::hypot(dx, dy);
                    if (!(len > 0)) continue;
                    // The normal points away from the filled side. An edge going straight up with
                    // the fill on its right has dx = 0, dy = len, which gives (-1, 0): to the
                    // left, out of the letter.
                    const TAffineVector n = fillRight ? TAffineVector{float(-dy / len), float(dx / len), 0}
                                                      : TAffineVector{float(dy / len), float(-dx / len), 0};
                    const TAffineVector a0{float(a.x), float(a.y), 0}, b0{float(b.x), float(b.y), 0};
                    const TAffineVector a1{a0.x, a0.y, -depth}, b1{b0.x, b0.y, -depth};
                    writer.triangle(a0, b0, b1, n);
                    writer.triangle(a0, b1, a1, n);
                }
            }
        }
        penX += advance;
    }
}

TGLSpaceText::TGLSpaceText(TComponent* owner) : TGLCustomSceneObject(owner) { font_.Name = "Arial"; }

TGLSpaceText::~TGLSpaceText() = default;

// Every setter that affects the mesh ends here. The rebuild waits for Mesh(), so several changes
// in a row cost one build.
void TGLSpaceText::meshChanged() {
    meshValid_ = false;
    StructureChanged();
}

void TGLSpaceText::SetFontName(const std::string& name) {
    font_.Name = name;
    meshChanged();
}

void TGLSpaceText::SetFontHeight(int height) {
    font_.Height = height;
    meshChanged();
}

void TGLSpaceText::SetText(const std::string& text) {
    text_ = text;
    meshChanged();
}

void TGLSpaceText::SetExtrusion(float extrusion) {
    requireFinite(extrusion, "an extrusion");
    // A negative extrusion becomes 0, which gives flat letters with a front face only.
    extrusion_ = std::max(extrusion, 0.0f);
    meshChanged();
}

const TOutlineMesh& TGLSpaceText::Mesh() {
    if (meshValid_) return mesh_;
    // Set before building, so an empty result counts as valid too and is not rebuilt until a
    // setter runs.
    meshValid_ = true;
    mesh_.positions.clear();
    mesh_.normals.clear();
    if (auto face = fonts::findFace(font_.Name).face) buildOutlineText(*face, text_, extrusion_, mesh_);
    mesh_.positions.shrink_to_fit();
    mesh_.normals.shrink_to_fit();
    // Measured from the object's origin, where the text starts, not from the middle of the
    // letters.
    radius_ = 0;
    for (size_t i = 0; i + 2 < mesh_.positions.size(); i += 3)
        radius_ = std::max(radius_, length(TAffineVector{mesh_.positions[i], mesh_.positions[i + 1],
                                                         mesh_.positions[i + 2]}));
    return mesh_;
}

float TGLSpaceText::BoundingSphereRadius() const {
    // Before the first build the size is unknown: never culled.
    return meshValid_ ? radius_ : -1;
}

void TGLSpaceText::BuildList(TGLRenderContextInfo&) {
    const TOutlineMesh& m = Mesh();
    if (m.positions.empty()) return;
    glPushClientAttrib(GL_CLIENT_VERTEX_ARRAY_BIT);
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_NORMAL_ARRAY);
    // Arrays left enabled by earlier drawing would be read through their old pointers, so the
    // unused ones are switched off; the pop restores the caller's setup.
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    glDisableClientState(GL_COLOR_ARRAY);
    glVertexPointer(3, GL_FLOAT, 0, m.positions.data());
    glNormalPointer(GL_FLOAT, 0, m.normals.data());
    glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(m.positions.size() / 3));
    countDraw(GL_TRIANGLES, m.positions.size() / 3);
    glPopClientAttrib();
}

}  // namespace tv
