#pragma once
// Textures: the settings a material draws its texture with, and the image
// that supplies the pixels.
//
// The image is a replaceable part of the texture (a picture loaded from a
// file, a generated noise pattern, ...). It reports changes through a revision
// number, so the texture knows when the GL copy it uploaded is stale without
// the image needing to know its texture.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/core/color.h"
#include "platform/images/picture.h"
#include "platform/render/gl.h"
#include "platform/render/gl_object.h"

namespace tv {

enum class TGLMinFilter {
    miNearest,
    miLinear,
    miNearestMipmapNearest,
    miLinearMipmapNearest,
    miNearestMipmapLinear,
    miLinearMipmapLinear
};
enum class TGLMagFilter { maNearest, maLinear };
enum class TGLTextureMode { tmDecal, tmModulate, tmBlend, tmReplace, tmAdd };
enum class TGLTextureWrap { twBoth, twNone, twVertical, twHorizontal };

// Where a texture's pixels come from.
class TGLTextureImage {
public:
    virtual ~TGLTextureImage() = default;
    virtual const char* ImageClassName() const = 0;

    // The pixels to upload, or null when the image holds none. May build
    // them on demand (a generated image does its work here).
    virtual const TPicture* picture() = 0;

    // Writes the image to a file, replacing it. Images that have nothing to
    // write (no picture, generated content) write nothing.
    virtual void SaveToFile(const std::string& fileName) = 0;

    // Grows whenever the pixels change; the texture re-uploads when it differs
    // from the value it last uploaded.
    uint64_t revision() const { return revision_; }

protected:
    void changed() { ++revision_; }

private:
    uint64_t revision_ = 1;
};

// An image that keeps the picture it loaded in memory and can write it back
// in the format it was decoded from.
class TGLPersistentImage : public TGLTextureImage {
public:
    static constexpr const char* ClassName = "TGLPersistentImage";
    const char* ImageClassName() const override { return ClassName; }

    const TPicture* picture() override { return picture_.empty() ? nullptr : &picture_; }
    // Writes the picture in its SourceFormat whatever the extension of the
    // name says; an image with no picture writes nothing.
    void SaveToFile(const std::string& fileName) override;

    // Reads the picture through the file access layer, replacing the current
    // one; on failure the image keeps no picture.
    void LoadFromFile(const std::string& fileName);
    void SetPicture(TPicture p);
    const TPicture& Picture() const { return picture_; }

private:
    TPicture picture_;
};

// Image kinds by class name, so a texture's ImageClassName can be set by
// name. Each kind registers itself from its own file.
using TextureImageFactory = std::function<std::unique_ptr<TGLTextureImage>()>;
void registerTextureImageClass(const std::string& className, TextureImageFactory factory);
// A new image of that kind, or null for a name nobody registered.
std::unique_ptr<TGLTextureImage> createTextureImage(const std::string& className);

class TGLTexture {
public:
    TGLTexture();
    ~TGLTexture();  // deletes the texture object
    TGLTexture(const TGLTexture&) = delete;
    TGLTexture& operator=(const TGLTexture&) = delete;

    bool Disabled = true;
    TGLMinFilter MinFilter = TGLMinFilter::miLinearMipmapLinear;
    TGLMagFilter MagFilter = TGLMagFilter::maLinear;
    TGLTextureMode TextureMode = TGLTextureMode::tmDecal;
    TGLTextureWrap TextureWrap = TGLTextureWrap::twBoth;
    TColorVector EnvColor{0, 0, 0, 0};  // the constant colour tmBlend mixes in

    bool Enabled() const { return !Disabled; }

    TGLTextureImage& Image() { return *image_; }
    const TGLTextureImage& Image() const { return *image_; }
    const char* ImageClassName() const { return image_->ImageClassName(); }
    // Replaces the image by a new one of the named kind (unchanged when it is
    // already of that kind); fails for a kind nobody registered.
    void SetImageClassName(const std::string& className);
    // Takes ownership of `image` (null is ignored).
    void SetImage(std::unique_ptr<TGLTextureImage> image);
    // The image as a persistent image, or null when it is another kind.
    TGLPersistentImage* persistentImage();

    // --- drawing (a GL context must be current) ---
    // The texture object, uploaded or refreshed from the image when needed;
    // 0 when the image has no pixels.
    GLuint prepareHandle();
    // The texture object as last uploaded (0: none yet).
    GLuint Handle() const { return handle_.name(); }
    // Binds the texture and sets its environment on the active texture unit
    // and enables texturing there. False (nothing changed) when there are no
    // pixels to draw with.
    bool applyToActiveUnit();
    void unApplyFromActiveUnit();

private:
    void upload(const TPicture& p);

    std::unique_ptr<TGLTextureImage> image_;
    gl::Texture handle_;
    uint64_t uploadedRevision_ = 0;
    bool uploadedWithMipmaps_ = false;
};

}  // namespace tv
