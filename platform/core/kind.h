#pragma once
// Each component class names its kind once, for the host-facing messages of
// handle checks ("handle 12 is a cube, not a light source").
#define TV_KIND(text)                                                   \
    static constexpr const char* StaticKindName = text;                 \
    const char* KindName() const override { return StaticKindName; }
