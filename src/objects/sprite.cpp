// Sprites facing the camera and HUD sprites: creation and their setters.
#include "platform/scene/sprite.h"
#include "src/engine/state.h"
#include "src/frame/args.h"
#include "src/frame/create.h"
#include "src/frame/guard.h"
#include "torvane.h"

using namespace tv;
using tv::frame::guard;
using tv::frame::toInt;

namespace {

TGLSprite& sprite(double h) { return frame::get<TGLSprite>(h); }

// Creation order: the parent, the truncated size, then the material from the
// library active now. A zero parent means the scene's root, as for every
// other object, so that the sprite is drawn.
template <class T>
double createSprite(const char* materialName, double width, double height, double parent) {
    const std::string name = frame::textIn(materialName);
    T& s = frame::createSceneObject<T>(engine::scene(), parent);
    s.SetSize(static_cast<float>(toInt(width)), static_cast<float>(toInt(height)));
    s.Material.SetLibMaterial(engine::slots().activeMaterialLibrary, name);
    return frame::handleOf(&s);
}

}  // namespace

double TV_CALL HUDSpriteCreate(const char* materialName, double width, double height, double parent) {
    return guard([&] { return createSprite<TGLHUDSprite>(materialName, width, height, parent); });
}

double TV_CALL SpriteCreate(const char* materialName, double width, double height, double parent) {
    return guard([&] { return createSprite<TGLSprite>(materialName, width, height, parent); });
}

double TV_CALL SpriteSetSize(double h, double width, double height) {
    return guard([&] {
        sprite(h).SetSize(static_cast<float>(toInt(width)), static_cast<float>(toInt(height)));
        return 1.0;
    });
}

double TV_CALL SpriteScale(double h, double width, double height) {
    return guard([&] {
        TGLSprite& s = sprite(h);
        s.SetSize(static_cast<float>(double(s.Width()) + width), static_cast<float>(double(s.Height()) + height));
        return 1.0;
    });
}

double TV_CALL SpriteSetRotation(double h, double angle) {
    return guard([&] {
        sprite(h).SetRotation(frame::toSingle(angle));
        return 1.0;
    });
}

double TV_CALL SpriteRotate(double h, double angle) {
    return guard([&] {
        TGLSprite& s = sprite(h);
        s.SetRotation(static_cast<float>(double(s.Rotation()) + angle));
        return 1.0;
    });
}

double TV_CALL SpriteMirror(double h, double u, double v) {
    return guard([&] {
        TGLSprite& s = sprite(h);
        s.MirrorU = frame::toFlag(u);
        s.MirrorV = frame::toFlag(v);
        s.StructureChanged();
        return 1.0;
    });
}

double TV_CALL SpriteNoZWrite(double h, double on) {
    return guard([&] {
        TGLSprite& s = sprite(h);
        s.NoZWrite = frame::toFlag(on);
        s.StructureChanged();
        return 1.0;
    });
}
