#pragma once
// Reading the head of an HTTP request as the web service takes it: a request line
// ("METHOD /path?query ...") and header lines, each ending with CR LF or LF, up to an empty
// line. The reader is fed one byte at a time, so the connection keeps any bytes after the
// head for the body and the next request.
//
// Limits, so that hostile input neither grows memory nor turns into another request:
// a line over 1023 bytes (its CR LF or LF not counted), a head of more than 100 lines (the
// request line and its header lines) or 32768 bytes (every byte from the head's first to
// the end of its empty line, line ends and blank lines before the request line counted),
// a body length over 1023, negative or not a number, body lengths that disagree
// (Content-Length given twice, or as a list, with different numbers; the same number
// repeated is that length), a body in chunks, or a header line that is not a name
// followed directly by a colon (a blank before the colon, a line folded onto the one
// before, a line without a colon), or a CR that is not followed by its LF (inside a line,
// or ending lines on its own) refuse the request (the connection answers why and closes,
// since the bytes that follow cannot be told from the next request); a method over 19 or
// a target over 63 characters is kept as too long (answered 404) rather than cut to
// another name.
//
// A request asks to close its connection after the answer with "Connection: close", or
// by being HTTP/1.0 without "Connection: keep-alive"; every other request keeps it open.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace web {

inline constexpr std::size_t kMaxRequestLine = 1023;
inline constexpr std::size_t kMaxHeadLines = 100;
inline constexpr std::size_t kMaxHeadBytes = 32768;
inline constexpr std::size_t kMaxMethod = 19;
inline constexpr std::size_t kMaxTarget = 63;
inline constexpr std::size_t kMaxBody = 1023;

struct HttpRequest {
  std::string method;
  std::string path;   // the target before any '?'
  std::string query;  // the target after the first '?'
  bool tooLong = false;  // the method or the target was over its limit; both are empty then
  std::size_t bodyLength = 0;
  bool closeAfter = false;  // the client asks that the connection close after the answer
};

// Why a request was refused.
enum class Refusal {
  LineTooLong,             // the request line or a header line is over kMaxRequestLine
  HeadTooLarge,            // the head is over kMaxHeadLines lines or kMaxHeadBytes bytes
  BodyTooLong,             // Content-Length is over kMaxBody
  BadBodyLength,           // Content-Length is not one number
  ConflictingBodyLengths,  // Content-Length gives different numbers
  ChunkedBody,             // the body comes in chunks (Transfer-Encoding)
  MalformedHeader,         // a header line is not a name directly followed by a colon
  BareCarriageReturn,      // a CR in the head is not followed by LF
};

class RequestHeadReader {
 public:
  enum class Step {
    More,     // feed the next byte
    Done,     // the head is complete: request() holds it, bodyLength bytes follow
    Refused,  // the request breaks a limit (refusal() says which): answer it and close
  };

  Step Feed(char byte);
  const HttpRequest& request() const { return request_; }
  // Why the request was refused, once Feed said so.
  Refusal refusal() const { return refusal_; }
  // Ready for the next request of the connection.
  void Reset() { *this = RequestHeadReader(); }

 private:
  Step EndOfLine();
  Step Refuse(Refusal refusal);
  void TakeRequestLine(std::string_view line);
  std::optional<Refusal> TakeHeaderLine(std::string_view line);
  std::optional<Refusal> TakeBodyLength(std::string_view lengths);
  void TakeConnectionOptions(std::string_view options);

  std::string line_;
  std::size_t headBytes_ = 0;  // bytes fed since the head's first
  std::size_t headLines_ = 0;  // the request line and the header lines so far
  bool haveRequestLine_ = false;
  HttpRequest request_;
  bool haveBodyLength_ = false;
  bool http10_ = false;          // the request line says HTTP/1.0
  bool askedClose_ = false;      // a Connection header names "close"
  bool askedKeepAlive_ = false;  // a Connection header names "keep-alive"
  Refusal refusal_ = Refusal::LineTooLong;
};

}  // namespace web
