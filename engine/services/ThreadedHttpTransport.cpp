// The desktop transport: a worker thread sends the requests one after another, a connection
// each (cpp-httplib's kept-alive client can sit on an answer that has arrived), reads each
// answer up to a size limit and parses it; a watchdog ends a request that outlives its
// deadline (a server that trickles its answer). The frame thread only queues requests and
// collects the results.
#include <httplib.h>

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <optional>
#include <mutex>
#include <thread>

#include "engine/services/BoardsTransport.h"

namespace engine {
namespace {

// A job moves from Send to outbox_, through Work and Perform on the worker, into inbox_, and out
// through Poll, which runs its callback on the polling thread. The two threads live as long as the
// object.
class ThreadedHttpTransport : public BoardsTransport {
public:
    ThreadedHttpTransport(const BoardsUrl& url, TransportLimits limits)
        : client_(url.scheme + "://" + url.host + ":" + std::to_string(url.port)), prefix_(url.prefix), limits_(limits) {
        const auto ms = limits.deadline.count();
        // Connecting gets the whole deadline but at most 2 s. The client takes seconds and
        // microseconds apart: a deadline of 2500 ms gives a connect timeout of 2 s + 0 and a read
        // timeout of 2 s + 500000.
        const auto connect = std::min<long long>(ms, 2000);
        client_.set_connection_timeout(connect / 1000, (connect % 1000) * 1000);
        client_.set_read_timeout(ms / 1000, (ms % 1000) * 1000);
        client_.set_write_timeout(ms / 1000, (ms % 1000) * 1000);
        client_.set_keep_alive(false);
        client_.set_tcp_nodelay(true);
        client_.set_follow_location(false);  // a redirect is not the service's answer
        // The threads start last because they use the client and the queues at once.
        worker_ = std::thread([this] { Work(); });
        watchdog_ = std::thread([this] { Watch(); });
    }

    ~ThreadedHttpTransport() override {
        {
            // The flag is set under the lock so that the worker cannot test it, miss the notify
            // and then sleep on. Requests still queued are dropped without a callback.
            std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        wake_.notify_all();
        watch_.notify_all();
        client_.stop();  // ends a request in flight at once
        worker_.join();
        watchdog_.join();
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
            // The swap lets the callbacks run without the lock, so one may call Send without
            // deadlocking. Answers that arrive meanwhile wait for the next Poll.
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
                if (stopping_) return;
                job = std::move(outbox_.front());
                outbox_.pop_front();
            }
            {
                std::lock_guard lock(mutex_);
                // The deadline counts from here, not from Send, so time spent in the queue does
                // not use it up.
                until_ = std::chrono::steady_clock::now() + limits_.deadline;
            }
            // The lock is not held during the exchange, so Send and Poll do not wait for the
            // network.
            job.response = Perform(job.request);
            if (job.response.status != 0) ParseAnswer(job.response);
            std::lock_guard lock(mutex_);
            until_.reset();
            inbox_.push_back(std::move(job));
        }
    }

    // Ends the request in flight once it is past its deadline.
    void Watch() {
        std::unique_lock lock(mutex_);
        while (!stopping_) {
            // Nothing signals the start of a request; this tick finds until_ set. A request may
            // thus outlive its deadline by about 50 ms.
            watch_.wait_for(lock, std::chrono::milliseconds(50));
            if (until_ && std::chrono::steady_clock::now() > *until_) {
                until_.reset();
                // Stopping the client makes send() fail with a general error; this flag lets
                // Perform report a timeout instead.
                timedOut_ = true;
                client_.stop();
            }
        }
    }

    BoardsResponse Perform(const BoardsRequest& r) {
        httplib::Request req;
        req.method = r.method;
        req.path = prefix_ + r.path;
        if (!r.token.empty()) req.headers.emplace("Authorization", "Bearer " + r.token);
        if (r.method != "GET") {
            req.headers.emplace("Content-Type", r.contentType);
            req.body = r.body;
        }
        std::string body;
        bool tooLong = false;
        req.content_receiver = [&](const char* data, std::size_t n, std::uint64_t, std::uint64_t) {
            // Checked before appending, so the body never grows past the limit. An answer of
            // exactly maxAnswer bytes still passes; one byte more returns false, which aborts the
            // request.
            if (body.size() + n > limits_.maxAnswer) {
                tooLong = true;
                return false;
            }
            body.append(data, n);
            return true;
        };
        httplib::Response res;
        httplib::Error error = httplib::Error::Success;
        const bool ok = client_.send(req, res, error);
        BoardsResponse out;
        bool late = false;
        {
            std::lock_guard lock(mutex_);
            late = timedOut_;
            // Cleared as it is read, so that this timeout is not charged to the next request.
            timedOut_ = false;
        }
        // The order matters: an answer cut off for its length or by the watchdog makes ok false
        // too, and the client's own error would hide the reason.
        if (tooLong) {
            out.error = "the answer is longer than " + std::to_string(limits_.maxAnswer / 1024) + " KiB";
        } else if (late) {
            out.error = "no whole answer within " + std::to_string(limits_.deadline.count()) + " ms";
        } else if (!ok) {
            out.error = httplib::to_string(error);
        } else {
            // Whatever status the server sent counts as an answer here, a 404 as well; only a
            // failed exchange leaves the status unset.
            out.status = res.status;
            out.body = std::move(body);
        }
        return out;
    }

    httplib::Client client_;
    std::string prefix_;
    TransportLimits limits_;
    std::optional<std::chrono::steady_clock::time_point> until_;  // the request in flight's deadline
    bool timedOut_ = false;
    // Guards until_, timedOut_, both queues and stopping_.
    std::mutex mutex_;
    std::condition_variable wake_;   // the worker's
    std::condition_variable watch_;  // the watchdog's
    std::deque<Job> outbox_, inbox_;
    bool stopping_ = false;
    std::thread worker_;
    std::thread watchdog_;
};

}  // namespace

std::unique_ptr<BoardsTransport> MakeDefaultTransport(const BoardsUrl& url, TransportLimits limits) {
    return std::make_unique<ThreadedHttpTransport>(url, limits);
}

}  // namespace engine
