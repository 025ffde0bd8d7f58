/*
 * Runs a loopback HTTP server for tests. An accept thread polls the listening socket and starts
 * one worker thread per connection. Each worker reads the request head, records its target, and
 * answers from routes_ under mutex_, or with 404 for an unknown target. The stop_ flag ends the
 * accept loop and every worker's waits.
 */
#include "local_http_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <stdexcept>

namespace vm::synonyms::testing {

LocalHttpServer::LocalHttpServer() {
    listenFd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    if (listenFd_ < 0) throw std::runtime_error("socket");
    int one = 1;
    ::setsockopt(listenFd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the kernel pick a free port, which getsockname reads back for Base.
    addr.sin_port = 0;
    if (::bind(listenFd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
        ::listen(listenFd_, 16) != 0)
        throw std::runtime_error("bind/listen");
    socklen_t len = sizeof addr;
    ::getsockname(listenFd_, reinterpret_cast<sockaddr*>(&addr), &len);
    port_ = ntohs(addr.sin_port);
    thread_ = std::thread([this] { Run(); });
}

LocalHttpServer::~LocalHttpServer() {
    // Setting stop_ first ends Run within about 50 ms. thread_ is joined before workers_ because
    // Run is the only code that appends to workers_, which no lock guards.
    stop_ = true;
    thread_.join();
    for (auto& w : workers_)
        w.join();
    ::close(listenFd_);
}

void LocalHttpServer::Add(const std::string& target, Route route) {
    std::lock_guard<std::mutex> lock(mutex_);
    // A later Add for the same target replaces the earlier route.
    routes_[target] = std::move(route);
}

std::string LocalHttpServer::Base() const {
    return "http://127.0.0.1:" + std::to_string(port_);
}

std::vector<std::string> LocalHttpServer::Requests() {
    std::lock_guard<std::mutex> lock(mutex_);
    return requests_;
}

void LocalHttpServer::Run() {
    // Bounded in time: the server only lives as long as its test.
    while (!stop_) {
        pollfd p{listenFd_, POLLIN, 0};
        // The 50 ms timeout makes the loop check stop_ at least that often; a timeout or an error
        // just loops again.
        if (::poll(&p, 1, 50) <= 0) continue;
        const int fd = ::accept(listenFd_, nullptr, nullptr);
        if (fd < 0) continue;
        workers_.emplace_back([this, fd] { Serve(fd); });
    }
}

void LocalHttpServer::Serve(int fd) {
    std::string request;
    char buf[4096];
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    // Reading stops at the blank line that ends the headers, so any request body is never read. A
    // client that sends nothing is given up after 5 seconds.
    while (request.find("\r\n\r\n") == std::string::npos && !stop_ &&
           std::chrono::steady_clock::now() < deadline) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, 50) <= 0) continue;
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n <= 0) break;
        request.append(buf, static_cast<std::size_t>(n));
    }
    std::string target;
    // For "GET /search?q=happy HTTP/1.1" the first space is at 3, and the target runs to the next
    // space: "/search?q=happy". Without a second space, find gives npos and substr takes the rest;
    // an empty request gives "".
    if (const auto sp = request.find(' '); sp != std::string::npos)
        target = request.substr(sp + 1, request.find(' ', sp + 1) - sp - 1);
    Route route;
    bool known = false;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        requests_.push_back(target);
        if (const auto it = routes_.find(target); it != routes_.end()) {
            route = it->second;
            known = true;
        }
    }
    if (!known) route = Route{404, "text/html", "<html><body>Not found</body></html>"};
    // Sleeps in 10 ms steps and checks stop_, so the destructor cuts a delay or a never route
    // short.
    const auto wait = [&](int ms) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (!stop_ && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    };
    if (route.never) {
        wait(10000);
        ::close(fd);
        return;
    }
    wait(route.delayMs);
    // With cutShort, Content-Length promises 1000 bytes that never come before the close, so the
    // client sees a body cut short.
    const std::size_t announced = route.cutShort ? route.body.size() + 1000 : route.body.size();
    // The reason phrase is always "X". contentType is inserted as it is, so CRLF inside it adds
    // further header lines.
    std::string response = "HTTP/1.1 " + std::to_string(route.status) +
                           " X\r\nContent-Type: " + route.contentType +
                           "\r\nContent-Length: " + std::to_string(announced) +
                           "\r\nConnection: close\r\n\r\n" + route.body;
    std::size_t sent = 0;
    while (sent < response.size()) {
        // MSG_NOSIGNAL keeps a client that has already closed from raising SIGPIPE; a failed send
        // ends the loop.
        const ssize_t n = ::send(fd, response.data() + sent, response.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) break;
        sent += static_cast<std::size_t>(n);
    }
    ::close(fd);
}

}  // namespace vm::synonyms::testing
