// Stanford PLY files: an ASCII header, then the elements in ASCII or in
// binary of either byte order. The "vertex" and "face" elements are read by
// property name (positions, normals, colours, texture coordinates, the
// polygon index lists); every other element is skipped record by record.
// Polygons become fans in one triangle face group; a file with no faces
// (a point cloud) gives a mesh object with vertices and no face groups.
#include <cmath>
#include <cstring>

#include "platform/files/byte_reader.h"
#include "platform/meshes/readers/reader_support.h"
#include "platform/meshes/readers/text_tokenizer.h"
#include "platform/meshes/vector_file.h"

namespace tv {

namespace {

enum class Type { i8, u8, i16, u16, i32, u32, f32, f64 };
enum class Format { ascii, littleEndian, bigEndian };

struct Property {
    std::string name;
    Type type = Type::f32;
    bool list = false;
    Type countType = Type::u8;
};

struct Element {
    std::string name;
    uint64_t count = 0;
    std::vector<Property> properties;
};

bool typeFromName(std::string_view n, Type& t) {
    static const struct {
        const char* name;
        Type type;
    } kTypes[] = {{"char", Type::i8},    {"int8", Type::i8},     {"uchar", Type::u8},  {"uint8", Type::u8},
                  {"short", Type::i16},  {"int16", Type::i16},   {"ushort", Type::u16}, {"uint16", Type::u16},
                  {"int", Type::i32},    {"int32", Type::i32},   {"uint", Type::u32},  {"uint32", Type::u32},
                  {"float", Type::f32},  {"float32", Type::f32}, {"double", Type::f64}, {"float64", Type::f64}};
    for (const auto& k : kTypes)
        if (n == k.name) {
            t = k.type;
            return true;
        }
    return false;
}

size_t typeSize(Type t) {
    switch (t) {
        case Type::i8: case Type::u8: return 1;
        case Type::i16: case Type::u16: return 2;
        case Type::i32: case Type::u32: case Type::f32: return 4;
        case Type::f64: return 8;
    }
    return 1;
}

bool isInteger(Type t) { return t != Type::f32 && t != Type::f64; }

// Where the element data comes from: text tokens or binary in one byte order.
class ValueSource {
public:
    ValueSource(Format f, TextTokenizer& text, ByteReader& bin) : format_(f), text_(text), bin_(bin) {}

    double read(Type t) {
        if (format_ == Format::ascii) return isInteger(t) ? static_cast<double>(text_.nextInt("a value"))
                                                          : text_.nextDouble("a value");
        bool le = format_ == Format::littleEndian;
        switch (t) {
            case Type::i8: return static_cast<int8_t>(bin_.u8());
            case Type::u8: return bin_.u8();
            case Type::i16: return le ? bin_.le<int16_t>() : bin_.be<int16_t>();
            case Type::u16: return le ? bin_.le<uint16_t>() : bin_.be<uint16_t>();
            case Type::i32: return le ? bin_.le<int32_t>() : bin_.be<int32_t>();
            case Type::u32: return le ? bin_.le<uint32_t>() : bin_.be<uint32_t>();
            case Type::f32: return le ? bin_.le<float>() : bin_.be<float>();
            case Type::f64: return le ? bin_.le<double>() : bin_.be<double>();
        }
        return 0;
    }
    // A list's length: a whole number the rest of the data can hold.
    uint64_t readCount(Type t, Type itemType) {
        double n = read(t);
        if (!(n >= 0) || n != std::floor(n)) error("a list length is negative or not whole");
        uint64_t count = static_cast<uint64_t>(n);
        // Each item takes at least its size in binary, two characters in text.
        uint64_t each = format_ == Format::ascii ? 2 : typeSize(itemType);
        uint64_t left = format_ == Format::ascii ? text_.remaining() : bin_.remaining();
        if (count > left / each + 1) error("a list promises " + std::to_string(count) + " items, more than the file holds");
        return count;
    }
    void checkRecords(uint64_t count, uint64_t minBytes, const std::string& what) {
        if (format_ == Format::ascii) text_.checkCount(count, minBytes, what.c_str());
        else if (minBytes && count > bin_.remaining() / minBytes)
            bin_.error(what + " promises " + std::to_string(count) + " records but only " +
                       std::to_string(bin_.remaining()) + " bytes remain");
    }
    [[noreturn]] void error(const std::string& what) {
        if (format_ == Format::ascii) text_.error(what);
        bin_.error(what);
    }

private:
    Format format_;
    TextTokenizer& text_;
    ByteReader& bin_;
};

// Property roles in the vertex element.
enum Role { X, Y, Z, NX, NY, NZ, R, G, B, A, S, T, kRoles };

int roleOf(const std::string& n) {
    static const struct {
        const char* name;
        int role;
    } kRolesByName[] = {{"x", X}, {"y", Y}, {"z", Z}, {"nx", NX}, {"ny", NY}, {"nz", NZ},
                        {"red", R}, {"green", G}, {"blue", B}, {"alpha", A},
                        {"diffuse_red", R}, {"diffuse_green", G}, {"diffuse_blue", B}, {"diffuse_alpha", A},
                        {"s", S}, {"t", T}, {"u", S}, {"v", T}, {"texture_u", S}, {"texture_v", T},
                        {"texture_s", S}, {"texture_t", T}};
    for (const auto& k : kRolesByName)
        if (n == k.name) return k.role;
    return -1;
}

void readPly(const std::vector<uint8_t>& bytes, const std::string& fileName, TMeshModel& out) {
    TextTokenizer t(bytes, fileName);
    if (!t.nextLine() || t.word() != "ply") t.error("not a PLY file: the first line is not \"ply\"");
    Format format = Format::ascii;
    bool haveFormat = false;
    std::vector<Element> elements;
    std::string textureFile;
    for (;;) {
        if (!t.nextLine()) t.error("the header has no \"end_header\"");
        std::string_view key = t.word();
        if (key == "end_header") break;
        if (key == "format") {
            std::string_view f = t.word();
            if (f == "ascii") format = Format::ascii;
            else if (f == "binary_little_endian") format = Format::littleEndian;
            else if (f == "binary_big_endian") format = Format::bigEndian;
            else t.error("unknown format \"" + std::string(f.substr(0, 40)) + "\"");
            haveFormat = true;
        } else if (key == "element") {
            Element& e = elements.emplace_back();
            e.name = std::string(t.word());
            int64_t n = t.wordInt("element count");
            if (n < 0) t.error("element \"" + e.name + "\" has a negative count");
            e.count = static_cast<uint64_t>(n);
        } else if (key == "property") {
            if (elements.empty()) t.error("a property comes before any element");
            Property p;
            std::string_view type = t.word();
            if (type == "list") {
                p.list = true;
                if (!typeFromName(t.word(), p.countType) || !typeFromName(t.word(), p.type))
                    t.error("unknown list property type");
                if (!isInteger(p.countType)) t.error("a list length type must be an integer type");
            } else if (!typeFromName(type, p.type)) {
                t.error("unknown property type \"" + std::string(type.substr(0, 40)) + "\"");
            }
            p.name = std::string(t.word());
            elements.back().properties.push_back(std::move(p));
        } else if (key == "comment") {
            // MeshLab names the texture picture this way.
            std::string_view w = t.word();
            if (w == "TextureFile") textureFile = std::string(t.rest());
        }
        // obj_info and anything else carry nothing we use.
    }
    if (!haveFormat) t.error("the header has no \"format\" line");
    t.skipLineEnd();
    size_t dataStart = t.offset();
    ByteReader bin(bytes.data() + dataStart, bytes.size() - dataStart, fileName);
    ValueSource src(format, t, bin);

    TMeshObject& mesh = out.MeshObjects.emplace_back();
    mesh.Mode = TMeshObjectMode::momFaceGroups;
    uint64_t vertexCount = 0;
    bool haveVertices = false;
    std::vector<uint32_t> polygon;
    TFaceGroup* faces = nullptr;

    for (const Element& e : elements) {
        uint64_t minBytes = 0;
        for (const Property& p : e.properties)
            minBytes += format == Format::ascii ? 2 : (p.list ? typeSize(p.countType) : typeSize(p.type));
        src.checkRecords(e.count, minBytes, "element \"" + e.name + "\"");

        if (e.name == "vertex" && !haveVertices) {
            haveVertices = true;
            int roles[kRoles];
            std::fill(std::begin(roles), std::end(roles), -1);
            for (size_t i = 0; i < e.properties.size(); ++i) {
                int r = roleOf(e.properties[i].name);
                if (r >= 0 && !e.properties[i].list && roles[r] < 0) roles[r] = static_cast<int>(i);
            }
            if (roles[X] < 0 || roles[Y] < 0 || roles[Z] < 0) src.error("the vertex element lacks x, y or z");
            bool normals = roles[NX] >= 0 && roles[NY] >= 0 && roles[NZ] >= 0;
            bool colours = roles[R] >= 0 && roles[G] >= 0 && roles[B] >= 0;
            bool uvs = roles[S] >= 0 && roles[T] >= 0;
            double colourScale = colours && isInteger(e.properties[static_cast<size_t>(roles[R])].type) ? 1.0 / 255 : 1.0;
            vertexCount = e.count;
            mesh.Vertices.reserve(e.count);
            std::vector<double> value(e.properties.size());
            for (uint64_t i = 0; i < e.count; ++i) {
                for (size_t k = 0; k < e.properties.size(); ++k) {
                    const Property& p = e.properties[k];
                    if (p.list) {
                        uint64_t n = src.readCount(p.countType, p.type);
                        for (uint64_t j = 0; j < n; ++j) src.read(p.type);
                        value[k] = 0;
                    } else {
                        value[k] = src.read(p.type);
                    }
                }
                auto f = [&](int role) { return static_cast<float>(value[static_cast<size_t>(roles[role])]); };
                TAffineVector v{f(X), f(Y), f(Z)};
                if (!std::isfinite(v.x) || !std::isfinite(v.y) || !std::isfinite(v.z))
                    src.error("vertex " + std::to_string(i) + " is not finite");
                mesh.Vertices.push_back(v);
                if (normals) mesh.Normals.push_back({f(NX), f(NY), f(NZ)});
                if (colours) {
                    auto c = [&](int role) {
                        return static_cast<float>(value[static_cast<size_t>(roles[role])] * colourScale);
                    };
                    mesh.Colors.push_back({c(R), c(G), c(B), roles[A] >= 0 ? c(A) : 1.0f});
                }
                if (uvs) mesh.TexCoords.push_back({f(S), f(T), 0});
            }
        } else if (e.name == "face" && !faces) {
            if (!haveVertices) src.error("the face element comes before the vertex element");
            int listIndex = -1;
            for (size_t i = 0; i < e.properties.size(); ++i)
                if (e.properties[i].list && (e.properties[i].name == "vertex_indices" ||
                                             e.properties[i].name == "vertex_index"))
                    listIndex = static_cast<int>(i);
            if (listIndex < 0 && e.count > 0) src.error("the face element has no vertex_indices list");
            faces = &mesh.FaceGroups.emplace_back();
            if (!textureFile.empty()) {
                faces->MaterialName = textureFile;
                TMeshMaterial& m = out.Materials.emplace_back();
                m.Name = textureFile;
                m.TextureFile = textureFile;
            }
            for (uint64_t i = 0; i < e.count; ++i) {
                for (size_t k = 0; k < e.properties.size(); ++k) {
                    const Property& p = e.properties[k];
                    if (!p.list) {
                        src.read(p.type);
                        continue;
                    }
                    uint64_t n = src.readCount(p.countType, p.type);
                    if (static_cast<int>(k) != listIndex) {
                        for (uint64_t j = 0; j < n; ++j) src.read(p.type);
                        continue;
                    }
                    polygon.clear();
                    for (uint64_t j = 0; j < n; ++j) {
                        double idx = src.read(p.type);
                        if (!(idx >= 0) || idx >= static_cast<double>(vertexCount) || idx != std::floor(idx))
                            src.error("face " + std::to_string(i) + " refers to vertex " + std::to_string(idx) +
                                      " but the file has " + std::to_string(vertexCount));
                        polygon.push_back(static_cast<uint32_t>(idx));
                    }
                    readers::appendFan(faces->VertexIndices, polygon.data(), polygon.size());
                }
            }
        } else if (!e.properties.empty()) {
            // An element without properties holds nothing to skip, however
            // many records it claims (its count can exceed any file).
            for (uint64_t i = 0; i < e.count; ++i)
                for (const Property& p : e.properties) {
                    uint64_t n = p.list ? src.readCount(p.countType, p.type) : 1;
                    for (uint64_t j = 0; j < n; ++j) src.read(p.type);
                }
        }
    }
    if (!haveVertices) fail(fileName + ": the file has no vertex element");
}

const bool registered = registerVectorFileFormat({"ply", "Stanford triangle format", &readPly});

}  // namespace

}  // namespace tv
