// Preloaded into a game to time its first presented frame: the first SDL_GL_SwapWindow to
// return prints "first-swap MONOTONIC_NS" on stderr (and exits the game when FIRST_SWAP_EXIT
// is set), so a launcher that noted the clock before starting it gets the time to first frame.
// With FIRST_SWAP_NTH=N it is the N-th swap instead (the second: the frame after a first frame
// that showed only the opening curtain).
#define _GNU_SOURCE
#include <dlfcn.h>
#include <stdio.h>
#include <stdlib.h>
#include <time.h>

typedef void (*SwapFn)(void*);
static int swapped = 0;

void SDL_GL_SwapWindow(void* window) {
    static SwapFn real = NULL;
    if (!real) real = (SwapFn)dlsym(RTLD_NEXT, "SDL_GL_SwapWindow");
    real(window);
    const char* nth = getenv("FIRST_SWAP_NTH");
    if (++swapped == (nth ? atoi(nth) : 1)) {
        struct timespec ts;
        clock_gettime(CLOCK_MONOTONIC, &ts);
        fprintf(stderr, "first-swap %lld\n", (long long)ts.tv_sec * 1000000000LL + ts.tv_nsec);
        if (getenv("FIRST_SWAP_EXIT")) _Exit(0);
    }
}
