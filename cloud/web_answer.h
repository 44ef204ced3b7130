// Answers for browsers: a validator (ETag) so that a page seen before costs a 304, gzip when
// the browser takes it and it pays, and the headers that keep a page from running foreign code.
#pragma once

#include <string>
#include <string_view>

#include "cloud/router.h"

namespace cloud::web {

// The strong validator of `body` as sent: its hash, quoted.
std::string etagOf(std::string_view body);

// True when an If-None-Match header names `etag` (in a list, weak or strong) or is "*".
bool matches(std::string_view ifNoneMatch, std::string_view etag);

// True when an Accept-Encoding header takes gzip (and does not refuse it with q=0).
bool takesGzip(std::string_view acceptEncoding);

// `text` in gzip's format.
std::string gzipped(std::string_view text);

// The CSP source that lets exactly `text` run or style inline: 'sha256-...'.
std::string inlineSource(std::string_view text);

// `body` of type `type` for `request`: 304 when its validator matches, gzipped when that pays,
// with Cache-Control `caching` and the security headers every page carries.
Answer browserAnswer(const Request& request, std::string body, std::string_view type,
                     std::string_view caching, std::string_view vary);

// Gives `answer` the security headers of the page where it has none of its own, and an error
// Cache-Control: no-store, so that no answer of this server is read as something else.
void addPageHeaders(Answer& answer);

}  // namespace cloud::web
