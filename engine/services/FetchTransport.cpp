// The browser's transport: the page's fetch, through emscripten's fetch API. Its callbacks come
// from the page's event loop between frames; their answers wait for the next Poll like the
// desktop's do.
#include <emscripten/fetch.h>

#include <cstring>
#include <deque>
#include <memory>
#include <vector>

#include "engine/services/BoardsTransport.h"

namespace engine {
namespace {

// Each Send makes a Job that owns all the request needs; Finished takes it back, turns the fetch
// into a BoardsResponse and puts it in the inbox, and Poll hands it to the caller's callback.
class FetchTransport : public BoardsTransport {
public:
    FetchTransport(const BoardsUrl& url, TransportLimits limits)
        : base_(url.scheme + "://" + url.host + ":" + std::to_string(url.port) + url.prefix),
          limits_(limits),
          alive_(std::make_shared<Inbox>(Inbox{false, limits.maxAnswer, {}})) {}

    ~FetchTransport() override {
        // Answers still on their way land in an inbox nobody reads.
        alive_->closed = true;
    }

    void Send(BoardsRequest request, Done done) override {
        // Held by a raw pointer while the browser works; Finished deletes it. The header and body
        // pointers set below point into this job's own strings, so those must not change after
        // this.
        auto* job = new Job{std::move(request), std::move(done), {}, alive_, {}};
        job->headers = {"Content-Type", job->request.contentType.c_str()};
        if (!job->request.token.empty()) {
            job->authorization = "Bearer " + job->request.token;
            job->headers.push_back("Authorization");
            job->headers.push_back(job->authorization.c_str());
        }
        // The list is name and value in turn, ended by a null pointer.
        job->headers.push_back(nullptr);
        emscripten_fetch_attr_t attr;
        emscripten_fetch_attr_init(&attr);
        // The attributes were zeroed by the init call, so copying one byte less than the array
        // holds keeps the terminator.
        std::strncpy(attr.requestMethod, job->request.method.c_str(), sizeof attr.requestMethod - 1);
        attr.attributes = EMSCRIPTEN_FETCH_LOAD_TO_MEMORY;
        attr.timeoutMSecs = static_cast<unsigned>(limits_.deadline.count());
        attr.requestHeaders = job->headers.data();
        if (!job->request.body.empty()) {
            attr.requestData = job->request.body.data();
            attr.requestDataSize = job->request.body.size();
        }
        attr.userData = job;
        // One handler serves both outcomes, because an HTTP error such as 404 arrives through
        // onerror and still has a status and perhaps a body.
        attr.onsuccess = Finished;
        attr.onerror = Finished;
        emscripten_fetch(&attr, (base_ + job->request.path).c_str());
    }

    void Poll() override {
        std::deque<std::pair<Done, BoardsResponse>> ready;
        // Emptied by a swap before any callback runs, so a callback may call Send, and answers
        // added meanwhile wait for the next Poll.
        ready.swap(alive_->answers);
        for (auto& [done, response] : ready)
            if (done) done(response);
    }

private:
    // Shared by the transport and its jobs, so it outlives the transport for as long as a request
    // is under way.
    struct Inbox {
        bool closed = false;
        std::size_t maxAnswer = 0;
        std::deque<std::pair<Done, BoardsResponse>> answers;
    };
    struct Job {
        BoardsRequest request;
        Done done;
        std::string authorization;
        std::shared_ptr<Inbox> inbox;
        std::vector<const char*> headers;
    };

    static void Finished(emscripten_fetch_t* fetch) {
        // Owns the job from here on, so it is freed however the function ends.
        std::unique_ptr<Job> job(static_cast<Job*>(fetch->userData));
        BoardsResponse r;
        r.status = fetch->status;
        // An answer over the limit counts as none: its status becomes 0 and its body is dropped.
        // One of exactly maxAnswer bytes is accepted.
        if (fetch->numBytes > job->inbox->maxAnswer) {
            r.status = 0;
            r.error = "the answer is too long";
        } else if (fetch->data && fetch->numBytes > 0) {
            r.body.assign(fetch->data, static_cast<std::size_t>(fetch->numBytes));
        }
        if (r.status == 0 && r.error.empty())
            r.error = fetch->statusText[0] ? fetch->statusText : "the request did not reach the service";
        if (r.status != 0) ParseAnswer(r);
        // Releases the fetch with its data and status text, so it comes after both have been
        // copied into `r`.
        emscripten_fetch_close(fetch);
        // After the transport is gone the answer is dropped here and its callback never runs.
        if (!job->inbox->closed) job->inbox->answers.emplace_back(std::move(job->done), std::move(r));
    }

    std::string base_;
    TransportLimits limits_;
    std::shared_ptr<Inbox> alive_;
};

}  // namespace

std::unique_ptr<BoardsTransport> MakeDefaultTransport(const BoardsUrl& url, TransportLimits limits) {
    return std::make_unique<FetchTransport>(url, limits);
}

}  // namespace engine
