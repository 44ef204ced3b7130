// Requests as the cloud reads them off a connection: HTTP/1.0 and 1.1, read strictly, so that
// every request has one framing only and a malformed one is refused at once with a status that
// says what is wrong with it.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace cloud {

struct HttpLimits {
    size_t headBytes = 16 * 1024;  // the request line and headers together
    int headerLines = 100;
    size_t targetBytes = 8 * 1024;  // a path and query; the game's are far shorter
    size_t chunkLineBytes = 1024;   // a chunk's size line with its extensions
};

struct HttpRequest {
    std::string method;
    std::string target;  // as sent: the path and query still percent-encoded
    bool http11 = true;
    std::vector<std::pair<std::string, std::string>> headers;  // names in lower case
    std::string body;
    bool keepAlive = true;         // the connection may carry another request after this one
    bool expectsContinue = false;  // the client waits for "100 Continue" before its body
    bool hasBody = false;          // framed by a Content-Length or chunked

    // The value of the first header `name` (lower case), empty when there is none.
    std::string_view header(std::string_view name) const;
};

// Reads one request after another from the bytes of a connection.
class RequestReader {
  public:
    enum class Step {
        More,     // every byte given was taken; more are needed
        Head,     // the head is whole: the caller says how large a body it takes
        Whole,    // the request is whole
        Refused,  // malformed: answer `status()` and close the connection
    };

    explicit RequestReader(HttpLimits limits = {}) : limits_(limits) {}

    // Reads on from `bytes` (what came after what was taken before) and says how many of them
    // it took; what is left belongs to the next request.
    Step read(std::string_view bytes, size_t& taken);
    // After Head: the largest body the request may have (413 beyond it).
    void allowBody(size_t cap);
    // The reason of a 413 for a body over `cap` bytes.
    static std::string tooLarge(size_t cap);
    // The request read so far (its head once Head has been reached).
    HttpRequest& request() { return request_; }
    int status() const { return status_; }
    const std::string& reason() const { return reason_; }
    // Starts on the next request.
    void reset();

  private:
    enum class Stage { Head, LengthBody, ChunkLine, ChunkData, ChunkEnd, Trailer, Whole, Refused };
    Step refuse(int status, std::string reason);
    Step readHead(std::string_view bytes, size_t& taken);
    Step parseHead(std::string_view head);
    Step frame();
    Step readChunked(std::string_view bytes, size_t& taken);
    // A line ending in CRLF at the start of `bytes`: its length without the CRLF, npos while
    // it is not whole; refuses a bare LF or CR.
    size_t line(std::string_view bytes, size_t longest, int tooLong, const char* what);

    HttpLimits limits_;
    HttpRequest request_;
    Stage stage_ = Stage::Head;
    size_t scanned_ = 0;      // bytes of an unfinished head or line already looked at
    bool lineEnded_ = false;  // the request line of an unfinished head has come whole
    size_t remaining_ = 0;    // of the body, or of the chunk being read
    size_t cap_ = 0;
    size_t trailerBytes_ = 0;
    bool chunked_ = false;
    int status_ = 0;
    std::string reason_;
};

}  // namespace cloud
