#pragma once
// Bump mapping: the material's texture is a normal map (red, green and blue
// hold a normal's x, y and z scaled from -1..1 to 0..1; alpha a height for
// parallax), lit per pixel by the scene's lights.
//
//   BumpMethod     bmDot3TexCombiner: the first enabled light only, diffuse,
//                  its direction taken per vertex (what a dot-product
//                  combiner gives); bmBasicARBFP: every enabled light per
//                  pixel, with the specular mode.
//   BumpSpace      bsObject: the map holds object-space normals;
//                  bsTangentExternal: tangent-space normals, the tangent and
//                  binormal given per vertex as texture coordinates 1 and 2;
//                  bsTangentQuaternion: tangent-space normals, the tangent
//                  frame derived from the surface and its texture
//                  coordinates. A surface without tangents falls back to the
//                  derived frame.
//   BumpOptions    boDiffuseTexture2: the diffuse colour from the second
//                  texture (unit 1); boUseSecondaryTexCoords: that texture
//                  read with texture coordinates 1; boLightAttenuation: the
//                  lights' attenuation applies; boParallaxMapping: the map's
//                  coordinates shift by ParallaxOffset x height toward the
//                  eye (tangent spaces only); boSpecularTexture3 is kept
//                  but changes nothing (no material binds a third texture
//                  for it).
//   SpecularMode   smOff, smBlinn (half vector), smPhong (reflection).
#include <cstdint>
#include <initializer_list>
#include <map>
#include <memory>
#include <set>

#include "platform/materials/shader.h"
#include "platform/materials/shader_support.h"

namespace tv {

enum class TBumpMethod { bmDot3TexCombiner, bmBasicARBFP };
enum class TBumpSpace { bsObject, bsTangentExternal, bsTangentQuaternion };
enum class TBumpOption { boDiffuseTexture2, boSpecularTexture3, boUseSecondaryTexCoords, boLightAttenuation,
                         boParallaxMapping };
enum class TSpecularMode { smOff, smBlinn, smPhong };

class TBumpOptions {
public:
    constexpr TBumpOptions() = default;
    constexpr TBumpOptions(std::initializer_list<TBumpOption> options) {
        for (TBumpOption o : options) bits_ |= bit(o);
    }
    // This set with `o` added.
    constexpr TBumpOptions(TBumpOptions set, TBumpOption o) : bits_(set.bits_ | bit(o)) {}
    constexpr bool contains(TBumpOption o) const { return (bits_ & bit(o)) != 0; }
    constexpr bool empty() const { return bits_ == 0; }
    constexpr unsigned bits() const { return bits_; }
    constexpr bool operator==(const TBumpOptions&) const = default;

private:
    static constexpr unsigned bit(TBumpOption o) { return 1u << static_cast<unsigned>(o); }
    unsigned bits_ = 0;
};

class TGLBumpShader : public TGLShader {
public:
    using TGLShader::TGLShader;
    TV_KIND("bump shader")

    TBumpMethod BumpMethod = TBumpMethod::bmDot3TexCombiner;
    TBumpSpace BumpSpace = TBumpSpace::bsObject;
    TBumpOptions BumpOptions;
    TSpecularMode SpecularMode = TSpecularMode::smOff;
    float ParallaxOffset = 0.04f;

    // The texture-unit rule: the failure text for `units` units with the
    // current settings, or null when they suffice.
    const char* unitShortage(int units) const;

protected:
    void DoApply(TGLRenderContextInfo& rci, TGLLibMaterial& material) override;
    bool DoUnApply(TGLRenderContextInfo& rci) override;

private:
    // The settings a program was built for; a change builds another.
    uint32_t settingsKey() const;
    static constexpr size_t kMaxPrograms = 32;
    std::map<uint32_t, std::unique_ptr<TGLSLProgram>> programs_;
    std::set<uint32_t> refused_;  // settings whose program the driver refused
    TProgramUse use_;
};

}  // namespace tv
