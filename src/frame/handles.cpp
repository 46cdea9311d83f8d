#include "src/frame/handles.h"

#include <memory>

#include "src/frame/args.h"

namespace tv::frame {

namespace {
// Live components by id, in an open-addressed table (linear probing, an id's
// home slot its low bits). Ids are handed out in order and never reused, so
// an id at or past `next` was never given and one below it that is not here
// has been freed. The table only holds what is alive: a host that rebuilds
// its scene level after level keeps it the same size, where a slot per id
// ever given would grow with every level and, reallocated, leave its old
// copies among the level's blocks.
struct Registry {
    struct Entry {
        uint32_t id = 0;  // 0: empty
        TComponent* c = nullptr;
    };
    static constexpr uint32_t kFirstCapacity = 1024;
    std::unique_ptr<Entry[]> table = std::make_unique<Entry[]>(kFirstCapacity);
    uint32_t mask = kFirstCapacity - 1;  // capacity - 1; capacity a power of two
    uint32_t next = 1;  // the next id to hand out; 0 is never one
    size_t live = 0;

    Entry* find(uint32_t id) const {
        // Ids come in order, so nearly every one sits in its home slot.
        if (Entry& home = table[id & mask]; home.id == id) return &home;
        for (uint32_t i = id & mask;; i = (i + 1) & mask) {
            if (table[i].id == id) return &table[i];
            if (table[i].id == 0) return nullptr;
        }
    }

    void place(std::unique_ptr<Entry[]>& into, uint32_t intoMask, Entry e) {
        uint32_t i = e.id & intoMask;
        while (into[i].id != 0) i = (i + 1) & intoMask;
        into[i] = e;
    }

    void insert(uint32_t id, TComponent* c) {
        // At most half full, so that probes stay short.
        if ((live + 1) * 2 > size_t(mask) + 1) {
            const uint32_t capacity = (mask + 1) * 2;
            auto grown = std::make_unique<Entry[]>(capacity);
            for (uint32_t i = 0; i <= mask; ++i)
                if (table[i].id) place(grown, capacity - 1, table[i]);
            table = std::move(grown);
            mask = capacity - 1;
        }
        place(table, mask, {id, c});
        ++live;
    }

    // Empties `e`'s slot and moves later entries of its run back, so that
    // no probe ever stops early at a gap.
    void erase(Entry* e) {
        uint32_t hole = uint32_t(e - table.get());
        table[hole] = {};
        --live;
        for (uint32_t j = (hole + 1) & mask; table[j].id != 0; j = (j + 1) & mask) {
            const uint32_t home = table[j].id & mask;
            // The entry at j may fill the hole only if its home is not in
            // the cyclic range (hole, j].
            const bool homeAfterHole = hole <= j ? (home > hole && home <= j) : (home > hole || home <= j);
            if (homeAfterHole) continue;
            table[hole] = table[j];
            table[j] = {};
            hole = j;
        }
    }
};

Registry& registry() {
    static Registry r;
    return r;
}

void onFreed(TComponent* c) {
    Registry& r = registry();
    if (Registry::Entry* e = r.find(c->handleId); e && e->c == c) r.erase(e);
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
        if (r.next > 0x7FFFFFFF) fail("too many objects: no handle is left");
        TComponent::freeHook = &onFreed;
        r.insert(r.next, c);
        c->handleId = r.next++;
    }
    return static_cast<double>(c->handleId);
}

TComponent* resolve(double handle) {
    const int32_t id = toInt(handle);
    const Registry& r = registry();
    if (id <= 0 || static_cast<uint32_t>(id) >= r.next) return nullptr;
    const Registry::Entry* e = r.find(static_cast<uint32_t>(id));
    return e ? e->c : nullptr;
}

void badHandle(double handle, const char* expectedKind, TComponent* found) {
    int32_t id = toInt(handle);
    std::string want = withArticle(expectedKind);
    if (id == 0) fail("handle 0 names no object: " + want + " is needed");
    if (found) fail("handle " + handleText(handle) + " is " + withArticle(found->KindName()) + ", not " + want);
    if (id > 0 && static_cast<uint32_t>(id) < registry().next)
        fail("handle " + handleText(handle) + " names an object that has been freed");
    fail("handle " + handleText(handle) + " names no object");
}

size_t liveHandleCount() { return registry().live; }

}  // namespace tv::frame
