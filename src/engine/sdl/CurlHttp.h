#pragma once
// The HTTP exchange on the desktop: libcurl, blocking on the client's worker thread, with
// timeouts so a dead server never holds anything up.
#include "engine/Http.h"

namespace engine::sdl {

class CurlTransport : public HttpTransport {
public:
    CurlTransport(long connect_timeout_ms = 5000, long total_timeout_ms = 15000);
    ~CurlTransport() override;
    HttpResponse perform(const HttpRequest& request) override;

private:
    long connect_timeout_ms_, total_timeout_ms_;
};

}  // namespace engine::sdl
