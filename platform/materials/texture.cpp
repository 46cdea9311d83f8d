/*
 * Keeps a GL texture object in step with a replaceable image and sets it up for drawing.
 * applyToActiveUnit() asks prepareHandle() for the object; that compares the image's revision with
 * the last one uploaded and calls upload() when they differ, when there is no object yet, or when
 * the filter now needs mipmaps. upload() flips the picture and, where needed, shrinks it before
 * handing it to GL. Image kinds come from a registry of factories by class name, which holds the
 * persistent kind from the start.
 */
#include "platform/materials/texture.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>

#include "platform/core/error.h"
#include "platform/render/share_root_work.h"

namespace tv {

// --- images ------------------------------------------------------------------

void TGLPersistentImage::SaveToFile(const std::string& fileName) {
    if (picture_.empty()) return;
    savePicture(picture_, fileName);  // in the format it was decoded from
}

void TGLPersistentImage::LoadFromFile(const std::string& fileName) {
    // Emptied and marked changed before reading: if loadPicture() throws, the image already counts
    // as holding nothing, and the texture drops its old pixels at the next use.
    picture_ = TPicture{};
    changed();
    picture_ = loadPicture(fileName);
    changed();
}

void TGLPersistentImage::SetPicture(TPicture p) {
    picture_ = std::move(p);
    changed();
}

namespace {
// A function-local static is built on first use, so kinds registered by static initialisers of
// other files find the map ready whatever order those run in.
std::map<std::string, TextureImageFactory>& imageClasses() {
    static std::map<std::string, TextureImageFactory> classes{
        {TGLPersistentImage::ClassName, [] { return std::make_unique<TGLPersistentImage>(); }},
    };
    return classes;
}
}  // namespace

void registerTextureImageClass(const std::string& className, TextureImageFactory factory) {
    // Registering a name again replaces its factory.
    imageClasses()[className] = std::move(factory);
}

std::unique_ptr<TGLTextureImage> createTextureImage(const std::string& className) {
    auto& classes = imageClasses();
    auto it = classes.find(className);
    return it == classes.end() ? nullptr : it->second();
}

// --- the texture ---------------------------------------------------------------

TGLTexture::TGLTexture() : image_(std::make_unique<TGLPersistentImage>()) {}

TGLTexture::~TGLTexture() = default;

void TGLTexture::SetImageClassName(const std::string& className) {
    if (className == image_->ImageClassName()) return;
    std::unique_ptr<TGLTextureImage> image = createTextureImage(className);
    // Failing before SetImage() keeps the present image.
    if (!image) fail("unknown texture image kind \"" + className + "\"");
    SetImage(std::move(image));
}

void TGLTexture::SetImage(std::unique_ptr<TGLTextureImage> image) {
    if (!image) return;
    image_ = std::move(image);
    // Revisions start at 1, so 0 matches no image. Without this, a new image at revision 3 could
    // pass for an old one uploaded at revision 3.
    uploadedRevision_ = 0;  // a new image: whatever was uploaded is stale
}

TGLPersistentImage* TGLTexture::persistentImage() { return dynamic_cast<TGLPersistentImage*>(image_.get()); }

namespace {

bool usesMipmaps(TGLMinFilter f) { return f != TGLMinFilter::miNearest && f != TGLMinFilter::miLinear; }

GLint glMinFilter(TGLMinFilter f) {
    switch (f) {
        case TGLMinFilter::miNearest: return GL_NEAREST;
        case TGLMinFilter::miLinear: return GL_LINEAR;
        case TGLMinFilter::miNearestMipmapNearest: return GL_NEAREST_MIPMAP_NEAREST;
        case TGLMinFilter::miLinearMipmapNearest: return GL_LINEAR_MIPMAP_NEAREST;
        case TGLMinFilter::miNearestMipmapLinear: return GL_NEAREST_MIPMAP_LINEAR;
        case TGLMinFilter::miLinearMipmapLinear: return GL_LINEAR_MIPMAP_LINEAR;
    }
    return GL_LINEAR;
}

GLint glEnvMode(TGLTextureMode m) {
    switch (m) {
        case TGLTextureMode::tmDecal: return GL_DECAL;
        case TGLTextureMode::tmModulate: return GL_MODULATE;
        case TGLTextureMode::tmBlend: return GL_BLEND;
        case TGLTextureMode::tmReplace: return GL_REPLACE;
        case TGLTextureMode::tmAdd: return GL_ADD;
    }
    return GL_MODULATE;
}

// The context's OpenGL version as major * 10 + minor (0 when unknown).
int glVersion() {
    const char* v = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    int major = 0, minor = 0;
    // A string starting with "2.1" gives 21. No string, or one that does not start with two
    // numbers, gives 0, which upload() treats like the oldest OpenGL.
    if (!v || std::sscanf(v, "%d.%d", &major, &minor) != 2) return 0;
    return major * 10 + minor;
}

bool isPowerOfTwo(int n) { return n > 0 && (n & (n - 1)) == 0; }
// For n of 1 or more: 300 gives 256, and 256 gives 256.
int powerOfTwoAtMost(int n) {
    int p = 1;
    while (p * 2 <= n) p *= 2;
    return p;
}

}  // namespace

void TGLTexture::upload(const TPicture& p) {
    // GL wants the bottom row first; pictures are kept top-down.
    const size_t rowBytes = static_cast<size_t>(p.Width) * 4;
    std::vector<uint8_t> pixels(p.RGBA.size());
    for (int y = 0; y < p.Height; ++y)
        std::memcpy(pixels.data() + static_cast<size_t>(y) * rowBytes,
                    p.RGBA.data() + static_cast<size_t>(p.Height - 1 - y) * rowBytes, rowBytes);

    int width = p.Width, height = p.Height;
    GLint maxSize = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSize);
    if (maxSize <= 0) maxSize = 64;
    const int version = glVersion();
    int targetW = width, targetH = height;
    // Before OpenGL 2.0 both sides must be powers of two. They are rounded down: 300 by 200
    // becomes 256 by 128.
    if (version < 20 && (!isPowerOfTwo(width) || !isPowerOfTwo(height))) {
        targetW = powerOfTwoAtMost(width);
        targetH = powerOfTwoAtMost(height);
    }
    // Each side is clamped on its own, so a very long picture is squeezed, not cut.
    targetW = std::min(targetW, static_cast<int>(maxSize));
    targetH = std::min(targetH, static_cast<int>(maxSize));
    if (targetW != width || targetH != height) {
        std::vector<uint8_t> scaled(static_cast<size_t>(targetW) * targetH * 4);
        gluScaleImage(GL_RGBA, width, height, GL_UNSIGNED_BYTE, pixels.data(), targetW, targetH, GL_UNSIGNED_BYTE,
                      scaled.data());
        pixels.swap(scaled);
        width = targetW;
        height = targetH;
    }

    const bool mipmaps = usesMipmaps(MinFilter);
    const auto bind = [&] {
        glBindTexture(GL_TEXTURE_2D, handle_.create());
        // Rows are whole 4-byte pixels, so an alignment of 4 adds no padding.
        glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    };
    const auto generated = [&] {
        // Set before glTexImage2D(), since GL builds the mipmaps when level 0 is specified.
        glTexParameteri(GL_TEXTURE_2D, GL_GENERATE_MIPMAP, GL_TRUE);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    };
    // The driver's mipmaps of a new texture are made in the share root
    // (share_root_work.h), done before the asking context samples them, and
    // the root lets go of the texture again. A texture that has a name
    // already may be in a frame that context has not finished, so it is
    // refreshed where it is asked for.
    if (mipmaps && version >= 14 && !handle_ && workGoesToShareRoot() && inShareRoot([&] {
            bind();
            generated();
            glBindTexture(GL_TEXTURE_2D, 0);
            glFinish();
        })) {
        // The root made the object; the asking context still has to bind it to draw with it and to
        // see its contents.
        glBindTexture(GL_TEXTURE_2D, handle_.name());
        uploadedWithMipmaps_ = true;
        return;
    }
    bind();
    if (mipmaps && version >= 14) {
        generated();
    } else if (mipmaps) {
        gluBuild2DMipmaps(GL_TEXTURE_2D, GL_RGBA8, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    } else {
        // An object uploaded with mipmaps earlier still has generation on; it is turned off so
        // that this upload makes level 0 alone.
        if (version >= 14) glTexParameteri(GL_TEXTURE_2D, GL_GENERATE_MIPMAP, GL_FALSE);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    }
    uploadedWithMipmaps_ = mipmaps;
}

GLuint TGLTexture::prepareHandle() {
    // Going from a mipmap filter to a plain one does not make the object stale, as level 0 is
    // there already; the other way round needs the missing levels.
    const bool stale =
        uploadedRevision_ != image_->revision() || !handle_ || (usesMipmaps(MinFilter) && !uploadedWithMipmaps_);
    if (stale) {
        const TPicture* p = image_->picture();
        // The size test protects upload(), which copies Height rows of Width * 4 bytes without
        // checking.
        if (!p || p->empty() || p->RGBA.size() != static_cast<size_t>(p->Width) * p->Height * 4) {
            // Nothing to draw with: drop what an earlier picture left.
            handle_.reset();
            uploadedRevision_ = image_->revision();
            return 0;
        }
        upload(*p);
        // Inside a display list being compiled the upload is only recorded,
        // not done: the texture still counts as stale, so the first use
        // outside a list uploads it for real.
        GLint compiling = 0;
        glGetIntegerv(GL_LIST_INDEX, &compiling);
        if (compiling == 0) uploadedRevision_ = image_->revision();
    }
    return handle_.name();
}

bool TGLTexture::applyToActiveUnit() {
    GLuint h = prepareHandle();
    if (!h) return false;
    glBindTexture(GL_TEXTURE_2D, h);
    // Filter and wrap belong to the texture object but are set at each use, so a changed wrap
    // takes effect without a new upload.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, glMinFilter(MinFilter));
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER,
                    MagFilter == TGLMagFilter::maNearest ? GL_NEAREST : GL_LINEAR);
    const bool repeatS = TextureWrap == TGLTextureWrap::twBoth || TextureWrap == TGLTextureWrap::twHorizontal;
    const bool repeatT = TextureWrap == TGLTextureWrap::twBoth || TextureWrap == TGLTextureWrap::twVertical;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, repeatS ? GL_REPEAT : GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, repeatT ? GL_REPEAT : GL_CLAMP_TO_EDGE);
    // The environment belongs to the texture unit, not to the texture object, so it has to be set
    // wherever the texture is bound.
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, glEnvMode(TextureMode));
    glTexEnvfv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_COLOR, &EnvColor.x);
    glEnable(GL_TEXTURE_2D);
    return true;
}

void TGLTexture::unApplyFromActiveUnit() {
    glDisable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, 0);
}

}  // namespace tv
