#include "HttpServer.h"

#include <sys/socket.h>

#include <array>
#include <atomic>
#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <list>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <thread>
#include <unordered_map>
#include <vector>

namespace boards {
namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;
using Clock = std::chrono::steady_clock;

std::string SizeText(std::size_t bytes) {
    if (bytes >= (1u << 20) && bytes % (1u << 20) == 0) return std::to_string(bytes >> 20) + " MiB";
    if (bytes >= 1024 && bytes % 1024 == 0) return std::to_string(bytes >> 10) + " KiB";
    return std::to_string(bytes) + (bytes == 1 ? " byte" : " bytes");
}

namespace {

constexpr std::size_t kReadSize = 4096;
// After refusing a request the connection is closed only once the client has had time to read
// the refusal: what it still sends is read and dropped, up to this much or this long.
constexpr std::size_t kLingerBytes = 4u << 20;
constexpr auto kLingerTime = std::chrono::seconds(2);

// The answer to a connection past the caps, written straight into the new socket.
const std::string& BusyAnswer() {
    static const std::string body = R"({"error":"too many connections; try again shortly"})";
    static const std::string text = "HTTP/1.1 503 Service Unavailable\r\nContent-Type: application/json\r\n"
                                    "Retry-After: 1\r\nConnection: close\r\nContent-Length: " +
                                    std::to_string(body.size()) + "\r\n\r\n" + body;
    return text;
}

std::string AddressText(const asio::ip::address& a) {
    if (a.is_v6() && a.to_v6().is_v4_mapped()) return asio::ip::make_address_v4(asio::ip::v4_mapped, a.to_v6()).to_string();
    return a.to_string();
}

bool IsHangUp(const beast::error_code& ec) {
    return ec == http::error::end_of_stream || ec == http::error::partial_message || ec == asio::error::eof ||
           ec == asio::error::connection_reset || ec == asio::error::operation_aborted ||
           ec == asio::error::broken_pipe || ec == asio::error::bad_descriptor;
}

using RequestParser = http::request_parser<http::string_body>;

struct Refusal {
    int status = 0;  // 0: none
    std::string message;
};

// After the headers: what the server does not take however the body goes on. `limit` is set
// to the body's limit when there is no refusal.
Refusal CheckHeader(const RequestParser& parser, const HttpLimits& limits, const BodyLimit& bodyLimit,
                    std::size_t* limit) {
    const auto& m = parser.get();
    if (static_cast<std::size_t>(std::distance(m.begin(), m.end())) > limits.headerCount)
        return {431, "the request has more than " + std::to_string(limits.headerCount) + " headers"};
    // One length, told one way: anything else could be read differently by a proxy in front.
    const std::size_t hosts = m.count(http::field::host);
    if (hosts > 1 || (m.version() >= 11 && hosts == 0)) return {400, "malformed request: one Host header is needed"};
    if (m.count(http::field::content_length) > 1 || m[http::field::content_length].find(',') != beast::string_view::npos)
        return {400, "malformed request: more than one Content-Length"};
    if (m.count(http::field::transfer_encoding) > 0 &&
        (m.count(http::field::transfer_encoding) > 1 || m.version() < 11 || !parser.chunked() ||
         !beast::iequals(m[http::field::transfer_encoding], "chunked")))
        return {400, "malformed request: the only transfer coding taken is chunked"};
    const beast::string_view target = m.target();
    *limit = bodyLimit(std::string(m.method_string()), PercentDecode(target.substr(0, target.find('?')), false));
    if (const auto length = parser.content_length(); length && *length > *limit)
        return {413, "the body is larger than " + SizeText(*limit)};
    return {};
}

// A failed read of the headers (`header`) or the body: the refusal, or status 0 when the
// client went away and there is nobody to answer.
Refusal ReadFailure(const beast::error_code& ec, bool header, const HttpLimits& limits, std::size_t bodyLimit) {
    if (header && (ec == http::error::header_limit || ec == http::error::buffer_overflow))
        return {431, "the request's headers are larger than " + SizeText(limits.headerBytes)};
    if (!header && ec == http::error::body_limit) return {413, "the body is larger than " + SizeText(bodyLimit)};
    // Past a deadline the stream has closed the socket already: nobody to answer.
    if (ec == beast::error::timeout) return {};
    if (!header && ec == http::error::buffer_overflow) return {400, "malformed request: a chunk's header is too long"};
    if (IsHangUp(ec)) return {};
    return {400, "malformed request"};
}

HttpRequest TakeRequest(RequestParser& parser, const std::string& address) {
    auto& m = parser.get();
    HttpRequest req;
    req.method = std::string(m.method_string());
    const beast::string_view target = m.target();
    const std::size_t q = target.find('?');
    req.path = PercentDecode(target.substr(0, q), false);
    if (q != beast::string_view::npos) req.query = std::string(target.substr(q + 1));
    req.headers.reserve(static_cast<std::size_t>(std::distance(m.begin(), m.end())));
    for (const auto& f : m) req.headers.emplace_back(std::string(f.name_string()), std::string(f.value()));
    req.body = std::move(m.body());
    req.remoteAddr = address;
    return req;
}

}  // namespace

ParsedRequest ParseRequest(std::string_view bytes, const HttpLimits& limits, const BodyLimit& bodyLimit) {
    ParsedRequest out;
    RequestParser parser;
    parser.header_limit(static_cast<std::uint32_t>(limits.headerBytes));
    parser.body_limit(boost::none);
    beast::error_code ec;
    std::size_t limit = 0;
    bool checked = false;
    // The server reads into a buffer of at most this much; a chunk's header must fit in it.
    const std::size_t window = limits.headerBytes + 2 * kReadSize;
    while (!parser.is_done()) {
        const std::string_view rest = bytes.substr(out.used);
        const std::size_t n = parser.put(asio::buffer(rest.data(), std::min(rest.size(), window)), ec);
        out.used += n;
        if (ec == http::error::need_more) {
            if (rest.size() >= window) ec = http::error::buffer_overflow;
            else return out;  // status 0: more bytes needed
        }
        if (ec) {
            const Refusal r = ReadFailure(ec, !parser.is_header_done(), limits, limit);
            out.status = r.status ? r.status : 400;
            out.message = r.message;
            return out;
        }
        if (parser.is_header_done() && !checked) {
            checked = true;
            const Refusal r = CheckHeader(parser, limits, bodyLimit, &limit);
            if (r.status) {
                out.status = r.status;
                out.message = r.message;
                return out;
            }
            parser.body_limit(limit);
        }
        if (n == 0 && !parser.is_done()) return out;  // nothing more to take
    }
    out.status = 200;
    out.request = TakeRequest(parser, "");
    return out;
}

// The database has a Connection of its own: this one is the HTTP side's, named apart so the
// two never meet in one program.
struct HttpConnection;

struct HttpServer::State {
    State(HttpLimits l, Handlers h) : limits(l), handlers(std::move(h)) {
        for (int i = 0; i < std::max(1, l.threads); ++i) {
            loops.push_back(std::make_unique<asio::io_context>(1));
            keep.emplace_back(loops.back()->get_executor());
        }
    }

    void Accept();
    void Admit(tcp::socket socket);
    // The oldest idle connection (of `address`, or of any when null) is closed and no longer
    // counted. False when there is none. Under `mutex`.
    bool EvictOldestIdle(const std::string* address);

    const HttpLimits limits;
    const Handlers handlers;

    std::mutex mutex;  // guards the counts and the lists
    std::unordered_map<std::string, int> perAddress;
    int total = 0;
    std::list<std::weak_ptr<HttpConnection>> idle;  // oldest first
    std::list<std::weak_ptr<HttpConnection>> all;
    std::atomic<bool> running{false};
    std::atomic<bool> stopping{false};
    std::size_t nextLoop = 0;  // the loop the next connection goes to (the accepting thread's)

    // Destroyed in reverse: the acceptor, then the loops with every connection still waiting
    // in them; the lists above outlive them all, since a connection leaves them when it is
    // destroyed. One thread accepts (and refuses) connections; each of the others runs a loop
    // of its own, which serves its share of the connections and answers their requests.
    std::vector<std::unique_ptr<asio::io_context>> loops;
    std::vector<asio::executor_work_guard<asio::io_context::executor_type>> keep;
    asio::io_context acceptLoop{1};
    tcp::acceptor acceptor{acceptLoop};
    asio::steady_timer acceptPause{acceptLoop};
};

struct HttpConnection : std::enable_shared_from_this<HttpConnection> {
    using State = HttpServer::State;

    HttpConnection(State& s, tcp::socket socket, std::string addr)
        : state(s), stream(std::move(socket)), address(std::move(addr)), buffer(s.limits.headerBytes + 2 * kReadSize) {}

    ~HttpConnection() {
        std::lock_guard lock(state.mutex);
        Uncount();
        if (isIdle) state.idle.erase(idleAt);
        state.all.erase(allAt);
    }

    // Under state.mutex.
    void Uncount() {
        if (!counted) return;
        counted = false;
        --state.total;
        const auto it = state.perAddress.find(address);
        if (it != state.perAddress.end() && --it->second <= 0) state.perAddress.erase(it);
    }

    void SetIdle(bool now) {
        std::lock_guard lock(state.mutex);
        if (now == isIdle) return;
        if (now) {
            state.idle.push_back(weak_from_this());
            idleAt = std::prev(state.idle.end());
        } else {
            state.idle.erase(idleAt);
        }
        isIdle = now;
    }

    void WaitForRequest() {
        parser.reset();
        if (buffer.size() > 0) return ReadHeader();  // the next request came along with the last
        // A connection whose next bytes are already here is not idle: closing it to make room
        // would drop a request that has arrived.
        beast::error_code ec;
        if (stream.socket().available(ec) == 0 || ec) SetIdle(true);
        stream.expires_after(state.limits.idleTime);
        stream.async_read_some(buffer.prepare(kReadSize), [self = shared_from_this()](beast::error_code ec, std::size_t n) {
            self->SetIdle(false);
            if (ec) return self->Close();
            self->buffer.commit(n);
            self->ReadHeader();
        });
    }

    void ReadHeader() {
        parser.emplace();
        parser->header_limit(static_cast<std::uint32_t>(state.limits.headerBytes));
        parser->body_limit(boost::none);  // the route's limit is set once the path is known
        stream.expires_after(state.limits.headerTime);
        http::async_read_header(stream, buffer, *parser,
                                [self = shared_from_this()](beast::error_code ec, std::size_t) { self->OnHeader(ec); });
    }

    void OnHeader(beast::error_code ec) {
        if (ec) return Fail(ReadFailure(ec, true, state.limits, 0));
        std::size_t limit = 0;
        const Refusal r = CheckHeader(*parser, state.limits, state.handlers.bodyLimit, &limit);
        if (r.status) return Refuse(r.status, r.message);
        if (parser->is_done()) return Dispatch();
        parser->body_limit(limit);
        stream.expires_after(state.limits.bodyTime);
        http::async_read(stream, buffer, *parser, [self = shared_from_this(), limit](beast::error_code ec, std::size_t) {
            if (ec) return self->Fail(ReadFailure(ec, false, self->state.limits, limit));
            self->Dispatch();
        });
    }

    void Fail(const Refusal& r) { r.status ? Refuse(r.status, r.message) : Close(); }

    void Dispatch() {
        auto req = std::make_shared<HttpRequest>(TakeRequest(*parser, address));
        const bool keepAlive = parser->get().keep_alive();
        const bool head = parser->get().method() == http::verb::head;
        parser.reset();
        stream.expires_never();
        // Answered on this connection's own loop: a database that is slow to answer delays only
        // the connections of this loop, never the accepting or anyone's bytes elsewhere.
        HttpResponse res = Answer(*req);
        Write(res, keepAlive, head);
    }

    HttpResponse Answer(HttpRequest& req) {
        HttpResponse res;
        try {
            state.handlers.handle(req, res);
        } catch (const std::exception&) {
            res = HttpResponse();
            res.Error(500, "internal error");
        }
        return res;
    }

    void Write(HttpResponse& res, bool keepAlive, bool head) {
        if (state.stopping) keepAlive = false;
        answer.emplace();
        answer->version(11);
        answer->result(res.status > 0 ? static_cast<unsigned>(res.status) : 500u);
        for (auto& [name, value] : res.headers) answer->set(name, value);
        if (!res.contentType.empty()) answer->set(http::field::content_type, res.contentType);
        answer->keep_alive(keepAlive);
        const std::size_t size = res.body.size();
        if (!head) answer->body() = std::move(res.body);
        const int status = answer->result_int();
        if (status >= 200 && status != 204 && status != 304) answer->content_length(size);
        stream.expires_after(state.limits.writeTime);
        http::async_write(stream, *answer, [self = shared_from_this(), keepAlive](beast::error_code ec, std::size_t) {
            self->answer.reset();
            if (ec) return self->Close();
            if (!keepAlive) return self->Linger();
            self->WaitForRequest();
        });
    }

    // Answers and closes: the request cannot be read further, or is refused as it stands.
    void Refuse(int status, const std::string& message) {
        HttpResponse res;
        res.Error(status, message);
        closeAfter = true;
        answer.emplace();
        answer->version(11);
        answer->result(static_cast<unsigned>(status));
        answer->set(http::field::content_type, res.contentType);
        answer->keep_alive(false);
        answer->body() = std::move(res.body);
        answer->prepare_payload();
        stream.expires_after(state.limits.writeTime);
        http::async_write(stream, *answer, [self = shared_from_this()](beast::error_code ec, std::size_t) {
            self->answer.reset();
            if (ec) return self->Close();
            self->Linger();
        });
    }

    void Linger() {
        beast::error_code ec;
        stream.socket().shutdown(tcp::socket::shutdown_send, ec);
        if (ec) return Close();
        buffer.clear();
        lingerUntil = Clock::now() + kLingerTime;
        Drain();
    }

    void Drain() {
        stream.expires_at(lingerUntil);
        stream.async_read_some(asio::buffer(drain), [self = shared_from_this()](beast::error_code ec, std::size_t n) {
            self->drained += n;
            if (ec || self->drained > kLingerBytes) return self->Close();
            self->Drain();
        });
    }

    void Close() {
        beast::error_code ec;
        stream.socket().shutdown(tcp::socket::shutdown_both, ec);
        stream.close();
    }

    State& state;
    beast::tcp_stream stream;
    const std::string address;
    beast::flat_buffer buffer;
    std::optional<http::request_parser<http::string_body>> parser;
    std::optional<http::response<http::string_body>> answer;
    bool closeAfter = false;
    Clock::time_point lingerUntil;
    std::size_t drained = 0;
    std::array<char, 1024> drain{};

    // Under state.mutex.
    bool counted = true;
    bool isIdle = false;
    std::list<std::weak_ptr<HttpConnection>>::iterator idleAt, allAt;
};

void HttpServer::State::Accept() {
    asio::io_context& loop = *loops[nextLoop++ % loops.size()];
    acceptor.async_accept(loop, [this](beast::error_code ec, tcp::socket socket) {
        if (stopping || !acceptor.is_open()) return;
        if (ec) {
            // Out of descriptors, or the like: wait a little rather than spin.
            acceptPause.expires_after(std::chrono::milliseconds(50));
            acceptPause.async_wait([this](beast::error_code) {
                if (!stopping) Accept();
            });
            return;
        }
        Admit(std::move(socket));
        Accept();
    });
}

bool HttpServer::State::EvictOldestIdle(const std::string* address) {
    for (auto it = idle.begin(); it != idle.end(); ++it) {
        std::shared_ptr<HttpConnection> c = it->lock();
        if (!c || (address && c->address != *address)) continue;  // one being destroyed leaves by itself
        idle.erase(it);
        c->isIdle = false;
        c->Uncount();
        asio::post(c->stream.get_executor(), [c] { c->Close(); });
        return true;
    }
    return false;
}

void HttpServer::State::Admit(tcp::socket socket) {
    beast::error_code ec;
    const tcp::endpoint peer = socket.remote_endpoint(ec);
    if (ec) return;
    socket.set_option(tcp::no_delay(true), ec);
    const std::string address = AddressText(peer.address());
    std::shared_ptr<HttpConnection> c;
    {
        std::lock_guard lock(mutex);
        const auto mine = perAddress.find(address);
        bool room = true;
        if (mine != perAddress.end() && mine->second >= limits.perAddress) room = EvictOldestIdle(&address);
        if (room && total >= limits.total) room = EvictOldestIdle(nullptr);
        if (!room) {
            const std::string& busy = BusyAnswer();
            (void)::send(socket.native_handle(), busy.data(), busy.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
            socket.shutdown(tcp::socket::shutdown_both, ec);
            socket.close(ec);
            return;
        }
        c = std::make_shared<HttpConnection>(*this, std::move(socket), address);
        ++perAddress[address];
        ++total;
        all.push_back(c);
        c->allAt = std::prev(all.end());
    }
    asio::post(c->stream.get_executor(), [c] { c->WaitForRequest(); });
}

HttpServer::HttpServer(HttpLimits limits, Handlers handlers)
    : state_(std::make_shared<State>(limits, std::move(handlers))) {}

HttpServer::~HttpServer() { Stop(); }

int HttpServer::Bind(const std::string& host, int port) {
    beast::error_code ec;
    const asio::ip::address address = asio::ip::make_address(host, ec);
    auto fail = [&](const std::string& why) {
        return std::runtime_error("cannot listen on " + host + ":" + std::to_string(port) + " (" + why + ")");
    };
    if (ec) throw fail("not an address");
    tcp::acceptor& a = state_->acceptor;
    const tcp::endpoint endpoint(address, static_cast<unsigned short>(port));
    a.open(endpoint.protocol(), ec);
    if (!ec) a.set_option(asio::socket_base::reuse_address(true), ec);
    if (!ec) a.bind(endpoint, ec);
    if (!ec) a.listen(asio::socket_base::max_listen_connections, ec);
    if (ec) throw fail(ec == asio::error::address_in_use ? "in use" : ec.message());
    state_->Accept();
    return a.local_endpoint().port();
}

void HttpServer::Run() {
    State& s = *state_;
    std::vector<std::thread> threads;
    for (auto& loop : s.loops) threads.emplace_back([&loop] { loop->run(); });
    s.running = true;
    s.acceptLoop.run();
    for (auto& t : threads) t.join();
    s.running = false;
}

bool HttpServer::Running() const { return state_->running; }

void HttpServer::Stop() {
    State& s = *state_;
    if (s.stopping.exchange(true)) return;
    asio::post(s.acceptLoop, [&s] {
        beast::error_code ec;
        s.acceptor.close(ec);
        s.acceptPause.cancel();
        std::lock_guard lock(s.mutex);
        for (auto& w : s.all)
            if (auto c = w.lock()) asio::post(c->stream.get_executor(), [c] { c->Close(); });
    });
    for (auto& k : s.keep) k.reset();
    // Run returns once the closed connections are gone; whatever is still pending after a
    // moment ends with the loops.
    const auto until = Clock::now() + std::chrono::seconds(2);
    while (s.running && Clock::now() < until) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    s.acceptLoop.stop();
    for (auto& loop : s.loops) loop->stop();
}

int HttpServer::Connections() const {
    std::lock_guard lock(state_->mutex);
    return state_->total;
}

int HttpServer::IdleConnections() const {
    std::lock_guard lock(state_->mutex);
    return static_cast<int>(state_->idle.size());
}

}  // namespace boards
