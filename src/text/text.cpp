// Fonts (from a picture and from the system's fonts) and the three kinds of
// text: HUD, flat and extruded.
#include "platform/fonts/bitmap_text.h"
#include "platform/fonts/space_text.h"
#include "platform/fonts/windows_bitmap_font.h"
#include "src/engine/state.h"
#include "src/frame/args.h"
#include "src/frame/create.h"
#include "src/frame/guard.h"
#include "torvane.h"

using namespace tv;
using tv::frame::guard;
using tv::frame::toInt;

namespace {

TGLCustomBitmapFont* fontOrNone(double h) { return frame::getOrNull<TGLCustomBitmapFont>(h); }

// A new colour marks the text's structure changed, as a new font or text
// does.
void setTextColour(TGLBitmapTextBase& t, double colour, double alpha) {
    TColorVector c = frame::toColour(colour);
    frame::applyAlpha(c, alpha);
    t.ModulateColor = c;
    t.StructureChanged();
}

// A zero parent means the scene's root, as for every other object, so that
// the text is drawn.
template <class T>
T& createText(double font, const char* text, double parent) {
    TGLCustomBitmapFont* f = fontOrNone(font);
    const std::string s = frame::textIn(text);
    T& t = frame::createSceneObject<T>(engine::scene(), parent);
    t.SetBitmapFont(f);
    t.SetText(s);
    return t;
}

// A space text takes the system font's name and height, not the font.
void copyFont(TGLSpaceText& t, double font) {
    if (TGLWindowsBitmapFont* f = frame::getOrNull<TGLWindowsBitmapFont>(font)) {
        t.SetFontName(f->Font().Name);
        t.SetFontHeight(f->Font().Height);
    }
}

}  // namespace

// --- fonts -------------------------------------------------------------------

double TV_CALL BmpfontCreate(double charWidth, double charHeight, double hSpace, double vSpace, double intervalX,
                             double intervalY, double first, double last) {
    return guard([&] {
        auto* f = new TGLBitmapFont(&engine::scene());
        f->SetCharWidth(toInt(charWidth));
        f->SetCharHeight(toInt(charHeight));
        f->SetHSpace(toInt(hSpace));
        f->SetVSpace(toInt(vSpace));
        f->SetGlyphsIntervalX(toInt(intervalX));
        f->SetGlyphsIntervalY(toInt(intervalY));
        TBitmapFontRange& r = f->AddRange();
        r.SetStartASCII(toInt(first) & 0xFF);
        r.SetStopASCII(toInt(last) & 0xFF);
        return frame::handleOf(f);
    });
}

double TV_CALL BmpfontLoad(double font, const char* fileName) {
    return guard([&] {
        frame::get<TGLBitmapFont>(font).LoadGlyphsFromFile(frame::textIn(fileName));
        return 1.0;
    });
}

double TV_CALL WindowsBitmapfontCreate(const char* fontName, double height, double first, double last) {
    return guard([&] {
        const std::string name = frame::textIn(fontName);
        auto* f = new TGLWindowsBitmapFont(&engine::scene());
        TBitmapFontRange& r = f->Ranges.front();
        r.SetStartASCII(toInt(first) & 0xFF);
        r.SetStopASCII(toInt(last) & 0xFF);
        f->SetFontHeight(toInt(height));
        const std::string substitute = f->SetFontName(name);
        const double handle = frame::handleOf(f);
        // Not a failure: the font draws with the stand-in, and the host can
        // read why its letters look different.
        if (!substitute.empty())
            frame::setLastError("No font of the family \"" + name + "\" is installed; \"" + substitute +
                                "\" is used instead");
        return handle;
    });
}

// --- HUD text ----------------------------------------------------------------

double TV_CALL HUDTextCreate(double font, const char* text, double parent) {
    return guard([&] { return frame::handleOf(&createText<TGLHUDText>(font, text, parent)); });
}

double TV_CALL HUDTextSetRotation(double h, double angle) {
    return guard([&] {
        frame::get<TGLHUDText>(h).SetRotation(frame::toSingle(angle));
        return 1.0;
    });
}

double TV_CALL HUDTextSetFont(double h, double font) {
    return guard([&] {
        TGLHUDText& t = frame::get<TGLHUDText>(h);
        t.SetBitmapFont(fontOrNone(font));
        return 1.0;
    });
}

double TV_CALL HUDTextSetColor(double h, double colour, double alpha) {
    return guard([&] {
        setTextColour(frame::get<TGLHUDText>(h), colour, alpha);
        return 1.0;
    });
}

double TV_CALL HUDTextSetText(double h, const char* text) {
    return guard([&] {
        frame::get<TGLHUDText>(h).SetText(frame::textIn(text));
        return 1.0;
    });
}

// --- flat text ---------------------------------------------------------------

double TV_CALL FlatTextCreate(double font, const char* text, double parent) {
    return guard([&] { return frame::handleOf(&createText<TGLFlatText>(font, text, parent)); });
}

double TV_CALL FlatTextSetFont(double h, double font) {
    return guard([&] {
        TGLFlatText& t = frame::get<TGLFlatText>(h);
        t.SetBitmapFont(fontOrNone(font));
        return 1.0;
    });
}

double TV_CALL FlatTextSetColor(double h, double colour, double alpha) {
    return guard([&] {
        setTextColour(frame::get<TGLFlatText>(h), colour, alpha);
        return 1.0;
    });
}

double TV_CALL FlatTextSetText(double h, const char* text) {
    return guard([&] {
        frame::get<TGLFlatText>(h).SetText(frame::textIn(text));
        return 1.0;
    });
}

// --- space text --------------------------------------------------------------

double TV_CALL SpaceTextCreate(double font, const char* text, double extrusion, double parent) {
    return guard([&] {
        const float depth = frame::toSingle(extrusion);
        requireFinite(depth, "an extrusion");
        frame::getOrNull<TGLWindowsBitmapFont>(font);  // a wrong handle fails before anything is made
        const std::string s = frame::textIn(text);
        TGLSpaceText& t = frame::createSceneObject<TGLSpaceText>(engine::scene(), parent);
        copyFont(t, font);
        t.SetText(s);
        t.SetExtrusion(depth);
        return frame::handleOf(&t);
    });
}

double TV_CALL SpaceTextSetExtrusion(double h, double extrusion) {
    return guard([&] {
        frame::get<TGLSpaceText>(h).SetExtrusion(frame::toSingle(extrusion));
        return 1.0;
    });
}

double TV_CALL SpaceTextSetFont(double h, double font) {
    return guard([&] {
        TGLSpaceText& t = frame::get<TGLSpaceText>(h);
        frame::get<TGLWindowsBitmapFont>(font);
        copyFont(t, font);
        return 1.0;
    });
}

double TV_CALL SpaceTextSetText(double h, const char* text) {
    return guard([&] {
        frame::get<TGLSpaceText>(h).SetText(frame::textIn(text));
        return 1.0;
    });
}
