#pragma once
// A tiny HTTP server on 127.0.0.1 for tests of the page fetcher and the
// lookup: each route answers with a fixed status, type and body, optionally
// after a delay, never, or with a connection cut in the middle.

#include <atomic>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace vm::synonyms::testing {

// How one path is answered.
struct Route {
    int status = 200;                                      // HTTP status
    std::string contentType = "text/html; charset=utf-8";  // Content-Type header
    std::string body;                                      // the body
    int delayMs = 0;                                       // wait before answering
    bool never = false;                                    // accept but never answer
    bool cutShort = false;  // announce more bytes than sent, then close
};

class LocalHttpServer {
  public:
    // Starts listening on an ephemeral port of 127.0.0.1.
    LocalHttpServer();
    // Stops the server and joins its thread.
    ~LocalHttpServer();

    // Answers requests for target (path and query, e.g. "/search?q=happy").
    void Add(const std::string& target, Route route);
    // "http://127.0.0.1:<port>".
    std::string Base() const;
    // Request targets received so far.
    std::vector<std::string> Requests();

  private:
    void Run();
    void Serve(int fd);

    int listenFd_ = -1;
    int port_ = 0;
    std::atomic<bool> stop_{false};
    std::mutex mutex_;
    std::map<std::string, Route> routes_;
    std::vector<std::string> requests_;
    std::vector<std::thread> workers_;
    std::thread thread_;
};

}  // namespace vm::synonyms::testing
