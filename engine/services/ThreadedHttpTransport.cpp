// The desktop transport: a worker thread sends the requests one after another, a connection
// each (cpp-httplib's kept-alive client can sit on an answer that has arrived); the frame
// thread only queues requests and collects answers.
#include <httplib.h>

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

#include "engine/services/BoardsTransport.h"

namespace engine {
namespace {

// Two queues under one mutex carry each job across: Send appends to outbox_, the worker takes from
// its front and appends the answered job to inbox_, and Poll empties that. Every Done therefore
// runs on the thread that calls Poll, in the order the requests were queued.
class ThreadedHttpTransport : public BoardsTransport {
public:
    explicit ThreadedHttpTransport(const BoardsUrl& url)
        : client_(url.scheme + "://" + url.host + ":" + std::to_string(url.port)), prefix_(url.prefix) {
        client_.set_connection_timeout(2, 0);
        client_.set_read_timeout(5, 0);
        client_.set_write_timeout(5, 0);
        client_.set_keep_alive(false);
        client_.set_tcp_nodelay(true);
        // Started in the constructor body, when all members exist, because Work uses the mutex,
        // the queues and stopping_ at once.
        worker_ = std::thread([this] { Work(); });
    }

    ~ThreadedHttpTransport() override {
        {
            // Setting the flag under the lock keeps the worker from testing it, missing the change
            // and then sleeping through the notify.
            std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        wake_.notify_all();
        client_.stop();  // ends a request in flight at once
        worker_.join();
    }

    void Send(BoardsRequest request, Done done) override {
        {
            std::lock_guard lock(mutex_);
            outbox_.push_back({std::move(request), std::move(done), {}});
        }
        wake_.notify_one();
    }

    void Poll() override {
        std::deque<Job> done;
        {
            std::lock_guard lock(mutex_);
            // Swapping lets the callbacks run without the lock, so one may call Send without
            // deadlock. Answers arriving meanwhile wait for the next Poll.
            done.swap(inbox_);
        }
        for (Job& j : done)
            if (j.done) j.done(j.response);
    }

private:
    struct Job {
        BoardsRequest request;
        Done done;
        BoardsResponse response;
    };

    void Work() {
        for (;;) {
            Job job;
            {
                std::unique_lock lock(mutex_);
                wake_.wait(lock, [&] { return stopping_ || !outbox_.empty(); });
                // Tested before the outbox is read, so requests still queued at shutdown are
                // dropped and their Done is not called.
                if (stopping_) return;
                job = std::move(outbox_.front());
                outbox_.pop_front();
            }
            // Runs without the lock, so Send and Poll do not wait for the network.
            job.response = Perform(job.request);
            std::lock_guard lock(mutex_);
            inbox_.push_back(std::move(job));
        }
    }

    BoardsResponse Perform(const BoardsRequest& r) {
        httplib::Headers headers;
        if (!r.token.empty()) headers.emplace("Authorization", "Bearer " + r.token);
        const std::string path = prefix_ + r.path;
        httplib::Result res = r.method == "GET"   ? client_.Get(path, headers)
                              : r.method == "PUT" ? client_.Put(path, headers, r.body, "application/json")
                                                  : client_.Post(path, headers, r.body, "application/json");
        BoardsResponse out;
        // Only a failure to get an answer sets error; an HTTP status such as 404 is still a result
        // and goes through status and body.
        if (!res) {
            out.error = httplib::to_string(res.error());
            return out;
        }
        out.status = res->status;
        out.body = res->body;
        return out;
    }

    httplib::Client client_;
    std::string prefix_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<Job> outbox_, inbox_;
    bool stopping_ = false;
    std::thread worker_;
};

}  // namespace

std::unique_ptr<BoardsTransport> MakeDefaultTransport(const BoardsUrl& url) {
    return std::make_unique<ThreadedHttpTransport>(url);
}

}  // namespace engine
