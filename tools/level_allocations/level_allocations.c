// Which allocations made during a level outlive it. Preloaded into a host that
// rebuilds its scene level after level (the soak): every EngineCreate starts a
// level; from level LEVEL_ALLOCS_FROM on, every block is recorded with its
// level and call stack, and after each EngineDestroy from level
// LEVEL_ALLOCS_DUMP on, the blocks still live that were made in a recorded
// level are written to LEVEL_ALLOCS_OUT.<level> ("B level size address stack"
// lines, then "S stack module+offset..." lines). report.py groups them.
//
// A few such blocks a level, scattered among the level's freed ones, keep
// whole pages resident although the heap in use barely grows; this finds them
// and says whose they are (ours, the driver's, the font libraries').
//
// Built and run by scripts/soak_allocations.sh; not part of the library.
#define _GNU_SOURCE
#include <dlfcn.h>
#include <execinfo.h>
#include <pthread.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>
#include <unistd.h>

extern void* __libc_malloc(size_t);
extern void __libc_free(void*);
extern void* __libc_calloc(size_t, size_t);
extern void* __libc_realloc(void*, size_t);
extern void* __libc_memalign(size_t, size_t);

// Deep enough to reach the engine's frames from inside the driver's compiler.
#define DEPTH 90
#define NSLOT (1u << 23)
#define NSTACK (1u << 19)
#define TOMB ((uintptr_t)1)

typedef struct {
    uintptr_t p;
    size_t size;
    int level;
    uint32_t stack;
} Slot;

typedef struct {
    uint64_t hash;
    int n;
    void* f[DEPTH];
} Stack;

// Tables live in pages of their own, so the tracker neither allocates through
// what it tracks nor moves the heap it measures.
static Slot* slots;
static Slot* spare;
static Stack* stacks;
static size_t nlive, nused, nstacks = 1;
static pthread_mutex_t lock = PTHREAD_MUTEX_INITIALIZER;
static __thread int busy __attribute__((tls_model("initial-exec")));
static int level, from = 1 << 30, dumpFrom = 1 << 30, ready;
static const char* out = "/tmp/level_allocs";

static uint64_t mix(uint64_t x) {
    x ^= x >> 33;
    x *= 0xff51afd7ed558ccdULL;
    x ^= x >> 33;
    x *= 0xc4ceb9fe1a85ec53ULL;
    x ^= x >> 33;
    return x;
}

static uint32_t internStack(void** f, int n) {
    uint64_t h = 1469598103934665603ULL;
    for (int i = 0; i < n; ++i) h = mix(h ^ (uintptr_t)f[i]);
    if (nstacks > NSTACK / 4 * 3) return 0;  // full: stack 0 says "unknown"
    for (uint32_t i = (uint32_t)h & (NSTACK - 1);; i = (i + 1) & (NSTACK - 1)) {
        if (stacks[i].n == 0) {
            stacks[i].hash = h;
            stacks[i].n = n;
            memcpy(stacks[i].f, f, sizeof(void*) * (size_t)n);
            ++nstacks;
            return i;
        }
        if (stacks[i].hash == h && stacks[i].n == n && !memcmp(stacks[i].f, f, sizeof(void*) * (size_t)n)) return i;
    }
}

// Open addressing with tombstones; rebuilt once half the slots are used.
static void rehash(void) {
    memset(spare, 0, sizeof(Slot) * NSLOT);
    for (uint32_t k = 0; k < NSLOT; ++k) {
        if (slots[k].p <= TOMB) continue;
        uint32_t i = (uint32_t)mix(slots[k].p) & (NSLOT - 1);
        while (spare[i].p) i = (i + 1) & (NSLOT - 1);
        spare[i] = slots[k];
    }
    Slot* t = slots;
    slots = spare;
    spare = t;
    nused = nlive;
    if (nlive > NSLOT / 3) {
        static const char m[] = "level_allocations: too many live blocks\n";
        (void)!write(2, m, sizeof m - 1);
        abort();
    }
}

static void record(void* p, size_t size) {
    if (!p || !ready || busy || level < from) return;
    busy = 1;
    void* f[DEPTH + 2];
    int n = backtrace(f, DEPTH + 2) - 2;  // without record() and the hook
    if (n < 0) n = 0;
    pthread_mutex_lock(&lock);
    const uint32_t st = internStack(f + 2, n);
    if (nused > NSLOT / 2) rehash();
    uint32_t i = (uint32_t)mix((uintptr_t)p) & (NSLOT - 1);
    while (slots[i].p > TOMB) i = (i + 1) & (NSLOT - 1);
    if (slots[i].p == 0) ++nused;
    ++nlive;
    slots[i] = (Slot){(uintptr_t)p, size, level, st};
    pthread_mutex_unlock(&lock);
    busy = 0;
}

static void forget(void* p) {
    // The tracker's own frees (the dump's stream) are of blocks it never
    // recorded, and come while it holds the lock.
    if (!p || !ready || busy) return;
    pthread_mutex_lock(&lock);
    for (uint32_t i = (uint32_t)mix((uintptr_t)p) & (NSLOT - 1); slots[i].p != 0; i = (i + 1) & (NSLOT - 1))
        if (slots[i].p == (uintptr_t)p) {
            slots[i].p = TOMB;
            --nlive;
            break;
        }
    pthread_mutex_unlock(&lock);
}

void* malloc(size_t n) {
    void* p = __libc_malloc(n);
    record(p, n);
    return p;
}
void free(void* p) {
    forget(p);
    __libc_free(p);
}
void* calloc(size_t a, size_t b) {
    void* p = __libc_calloc(a, b);
    record(p, a * b);
    return p;
}
void* realloc(void* o, size_t n) {
    forget(o);
    void* p = __libc_realloc(o, n);
    if (p) record(p, n);
    return p;
}
void* memalign(size_t a, size_t n) {
    void* p = __libc_memalign(a, n);
    record(p, n);
    return p;
}
void* aligned_alloc(size_t a, size_t n) { return memalign(a, n); }
void* valloc(size_t n) { return memalign(4096, n); }
int posix_memalign(void** r, size_t a, size_t n) {
    void* p = __libc_memalign(a, n);
    if (!p) return 12;  // ENOMEM
    record(p, n);
    *r = p;
    return 0;
}

static void dump(void) {
    char name[512];
    snprintf(name, sizeof name, "%s.%d", out, level);
    busy = 1;
    pthread_mutex_lock(&lock);
    FILE* fp = fopen(name, "w");
    if (fp) {
        static unsigned char* used;
        if (!used) used = mmap(0, NSTACK, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        memset(used, 0, NSTACK);
        for (uint32_t i = 0; i < NSLOT; ++i)
            if (slots[i].p > TOMB) {
                used[slots[i].stack] = 1;
                fprintf(fp, "B %d %zu %lx %u\n", slots[i].level, slots[i].size, (unsigned long)slots[i].p,
                        slots[i].stack);
            }
        for (uint32_t i = 0; i < NSTACK; ++i) {
            if (!stacks[i].n || !used[i]) continue;
            fprintf(fp, "S %u", i);
            for (int k = 0; k < stacks[i].n; ++k) {
                Dl_info info;
                if (dladdr(stacks[i].f[k], &info) && info.dli_fname)
                    // A return address minus one lies inside the call.
                    fprintf(fp, " %s+%lx", info.dli_fname,
                            (unsigned long)((uintptr_t)stacks[i].f[k] - (uintptr_t)info.dli_fbase - 1));
                else
                    fprintf(fp, " ?%p", stacks[i].f[k]);
            }
            fprintf(fp, "\n");
        }
        fclose(fp);
    }
    pthread_mutex_unlock(&lock);
    busy = 0;
}

double EngineCreate(void) {
    static double (*real)(void);
    if (!real) real = (double (*)(void))dlsym(RTLD_NEXT, "EngineCreate");
    ++level;
    return real();
}

double EngineDestroy(void) {
    static double (*real)(void);
    if (!real) real = (double (*)(void))dlsym(RTLD_NEXT, "EngineDestroy");
    const double r = real();
    if (level >= dumpFrom) dump();
    return r;
}

__attribute__((constructor)) static void init(void) {
    busy = 1;
    void* f[4];
    backtrace(f, 4);  // loads the unwinder now, not inside a hook
    const char* e;
    if ((e = getenv("LEVEL_ALLOCS_FROM"))) from = atoi(e);
    if ((e = getenv("LEVEL_ALLOCS_DUMP"))) dumpFrom = atoi(e);
    if ((e = getenv("LEVEL_ALLOCS_OUT"))) out = e;
    const int prot = PROT_READ | PROT_WRITE, flags = MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE;
    slots = mmap(0, sizeof(Slot) * NSLOT, prot, flags, -1, 0);
    spare = mmap(0, sizeof(Slot) * NSLOT, prot, flags, -1, 0);
    stacks = mmap(0, sizeof(Stack) * NSTACK, prot, flags, -1, 0);
    ready = slots != MAP_FAILED && spare != MAP_FAILED && stacks != MAP_FAILED;
    busy = 0;
}
