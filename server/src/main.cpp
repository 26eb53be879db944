// tiltball-boards: the game's online leaderboards on PostgreSQL.
#include <pthread.h>
#include <signal.h>

#include <cstdio>
#include <exception>
#include <thread>

#include "BoardsService.h"
#include "Log.h"
#include "Worker.h"

int main(int argc, char** argv) {
    const boards::ParsedConfig parsed = boards::ParseConfig({argv + 1, argv + argc});
    if (parsed.help) {
        std::fputs(boards::ConfigHelp().c_str(), stdout);
        return 0;
    }
    if (!parsed.ok) {
        std::fprintf(stderr, "tiltball-boards: %s\n", parsed.error.c_str());
        return 2;
    }
    // Ctrl-C and SIGTERM stop the service cleanly: a thread of its own waits for them, so no
    // work happens inside a signal handler.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
    signal(SIGPIPE, SIG_IGN);
    boards::SetQuiet(parsed.config.quiet);
    boards::WorkerOptions work;
    work.database = parsed.config.database;
    work.verifiers = parsed.config.verifiers;
    work.limits = parsed.config.limits;
    work.boards = parsed.config.boards;
    work.leaseSeconds = parsed.config.leaseSeconds;
    if (parsed.config.workerOnly) {
        // A worker process: plays back games until stopped, serves nothing.
        boards::Workers workers(work);
        workers.Start(parsed.config.workers);
        std::printf("tiltball-boards: %d playback workers, %zu builds\n", parsed.config.workers,
                    parsed.config.verifiers.Builds().size());
        std::fflush(stdout);
        int sig = 0;
        sigwait(&stopSignals, &sig);
        boards::LogLine("stopping");
        workers.Stop();
        return 0;
    }
    try {
        boards::Workers workers(work);
        workers.Start(parsed.config.workers);
        boards::BoardsService service(parsed.config);
        service.Bind();
        std::printf("tiltball-boards listening on http://%s:%d\n", parsed.config.host.c_str(), service.port());
        std::fflush(stdout);
        std::thread waiter([&] {
            int sig = 0;
            sigwait(&stopSignals, &sig);
            boards::LogLine("stopping");
            service.Stop();
        });
        service.Run();
        // Run returned without a signal (the listening socket failed): let the waiter go.
        pthread_kill(waiter.native_handle(), SIGTERM);
        waiter.join();
        service.Stop();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "tiltball-boards: %s\n", e.what());
        return 1;
    }
    return 0;
}
