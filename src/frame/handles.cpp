#include "src/frame/handles.h"

#include <vector>

#include "src/frame/args.h"

namespace tv::frame {

namespace {
struct Registry {
    // Index = handle id; slot 0 is never used. Freed slots stay null forever.
    std::vector<TComponent*> slots{nullptr};
    size_t live = 0;
};

Registry& registry() {
    static Registry r;
    return r;
}

void onFreed(TComponent* c) {
    Registry& r = registry();
    if (c->handleId < r.slots.size() && r.slots[c->handleId] == c) {
        r.slots[c->handleId] = nullptr;
        --r.live;
    }
    c->handleId = 0;
}

std::string handleText(double h) { return std::to_string(toInt(h)); }

std::string withArticle(const std::string& kind) {
    bool vowel = !kind.empty() && std::string("aeiouAEIOU").find(kind[0]) != std::string::npos;
    return (vowel ? "an " : "a ") + kind;
}
}  // namespace

double handleOf(TComponent* c) {
    if (!c) return 0;
    Registry& r = registry();
    if (c->handleId == 0) {
        if (r.slots.size() > 0x7FFFFFFF) fail("too many objects: no handle is left");
        TComponent::freeHook = &onFreed;
        c->handleId = static_cast<uint32_t>(r.slots.size());
        r.slots.push_back(c);
        ++r.live;
    }
    return static_cast<double>(c->handleId);
}

TComponent* resolve(double handle) {
    int32_t id = toInt(handle);
    const Registry& r = registry();
    if (id <= 0 || static_cast<uint32_t>(id) >= r.slots.size()) return nullptr;
    return r.slots[static_cast<uint32_t>(id)];
}

void badHandle(double handle, const char* expectedKind, TComponent* found) {
    int32_t id = toInt(handle);
    std::string want = withArticle(expectedKind);
    if (id == 0) fail("handle 0 names no object: " + want + " is needed");
    if (found) fail("handle " + handleText(handle) + " is " + withArticle(found->KindName()) + ", not " + want);
    const Registry& r = registry();
    if (id > 0 && static_cast<uint32_t>(id) < r.slots.size())
        fail("handle " + handleText(handle) + " names an object that has been freed");
    fail("handle " + handleText(handle) + " names no object");
}

size_t liveHandleCount() { return registry().live; }

}  // namespace tv::frame
