// An LD_PRELOAD shim for the soak script: counts the viewer's buffer swaps,
// one per drawn frame of each window, from outside the viewer. It forwards
// every glXSwapBuffers to the real one and keeps a count per drawable; every
// 64 swaps (PENWICK_SWAP_COUNT_EVERY, for a test that counts single frames),
// and when the process ends, it rewrites the file named by
// PENWICK_SWAP_COUNT_FILE with one line per drawable: "DRAWABLE SWAPS", in
// the order the drawables first swapped.
#include <GL/glx.h>
#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>

namespace {

constexpr int kDrawables = 8;
GLXDrawable drawables[kDrawables];
unsigned long long swaps[kDrawables];
int known = 0;
unsigned long long total = 0;

void write_counts() {
    const char* path = std::getenv("PENWICK_SWAP_COUNT_FILE");
    if (!path) return;
    // Written beside and renamed over, so a reader never sees half a file.
    char temp[4096];
    std::snprintf(temp, sizeof temp, "%s.part", path);
    std::FILE* f = std::fopen(temp, "w");
    if (!f) return;
    for (int i = 0; i < known; ++i) std::fprintf(f, "%lu %llu\n", static_cast<unsigned long>(drawables[i]), swaps[i]);
    std::fclose(f);
    std::rename(temp, path);
}

struct AtExit {
    ~AtExit() { write_counts(); }
} at_exit;

}  // namespace

extern "C" void glXSwapBuffers(Display* display, GLXDrawable drawable) {
    using Swap = void (*)(Display*, GLXDrawable);
    static Swap real = reinterpret_cast<Swap>(dlsym(RTLD_NEXT, "glXSwapBuffers"));
    if (real) real(display, drawable);
    int i = 0;
    while (i < known && drawables[i] != drawable) ++i;
    if (i == known && known < kDrawables) drawables[known++] = drawable;
    if (i < known) ++swaps[i];
    static const unsigned long long every = [] {
        const char* text = std::getenv("PENWICK_SWAP_COUNT_EVERY");
        const unsigned long long n = text ? std::strtoull(text, nullptr, 10) : 0;
        return n > 0 ? n : 64;
    }();
    if (++total % every == 0) write_counts();
}
