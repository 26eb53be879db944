/* Frame timer for a game's real window, loaded with LD_PRELOAD (bench/window_frames.sh builds and runs it).
 * It wraps SDL_GL_SwapWindow: after SWAP_WARMUP frames it times SWAP_FRAMES frames at the
 * buffer swap (the process's CPU time, all threads, and the wall clock), prints one line
 *   swap_timer frames=N cpu_ms_per_frame=X wall_ms_per_frame=Y
 * to stderr and ends the process. With SWAP_TILT=1 it also sends a mouse movement before every
 * swap, swinging left and right, so a game steered by the mouse keeps tilting its floor. */
#define _GNU_SOURCE
#include <SDL.h>
#include <dlfcn.h>
#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <time.h>
#include <unistd.h>

static double Now(clockid_t id) {
    struct timespec t;
    clock_gettime(id, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

static long Env(const char* name, long fallback) {
    const char* v = getenv(name);
    return v && *v ? atol(v) : fallback;
}

void SDL_GL_SwapWindow(SDL_Window* window) {
    static void (*real)(SDL_Window*) = NULL;
    static long frame = 0;
    static double cpu0 = 0, wall0 = 0;
    if (!real) real = (void (*)(SDL_Window*))dlsym(RTLD_NEXT, "SDL_GL_SwapWindow");
    const long warmup = Env("SWAP_WARMUP", 120), frames = Env("SWAP_FRAMES", 300);
    if (Env("SWAP_TILT", 0)) {
        SDL_Event e;
        SDL_zero(e);
        e.type = SDL_MOUSEMOTION;
        e.motion.windowID = SDL_GetWindowID(window);
        e.motion.xrel = (Sint32)(6.0 * sin(frame * 0.05));
        e.motion.yrel = (Sint32)(6.0 * cos(frame * 0.037));
        SDL_PushEvent(&e);
    }
    real(window);
    ++frame;
    if (frame == warmup) {
        cpu0 = Now(CLOCK_PROCESS_CPUTIME_ID);
        wall0 = Now(CLOCK_MONOTONIC);
    } else if (frame == warmup + frames) {
        double cpu = Now(CLOCK_PROCESS_CPUTIME_ID) - cpu0, wall = Now(CLOCK_MONOTONIC) - wall0;
        fprintf(stderr, "swap_timer frames=%ld cpu_ms_per_frame=%.2f wall_ms_per_frame=%.2f\n", frames,
                cpu / frames, wall / frames);
        fflush(stderr);
        _exit(0);
    }
}
