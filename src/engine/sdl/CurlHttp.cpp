#include "engine/sdl/CurlHttp.h"

#include <curl/curl.h>

#include <mutex>

namespace engine::sdl {

namespace {

struct Sink {
    std::string* body;
    bool too_large = false;
};

// Keeps at most kMaxReplyBytes; taking less than was offered makes curl stop the transfer.
size_t appendBody(char* data, size_t size, size_t count, void* user) {
    auto* sink = static_cast<Sink*>(user);
    size_t bytes = size * count;
    if (sink->body->size() + bytes > kMaxReplyBytes) {
        sink->too_large = true;
        return 0;
    }
    sink->body->append(data, bytes);
    return bytes;
}

}  // namespace

CurlTransport::CurlTransport(long connect_timeout_ms, long total_timeout_ms)
    : connect_timeout_ms_(connect_timeout_ms), total_timeout_ms_(total_timeout_ms) {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

CurlTransport::~CurlTransport() = default;

HttpResponse CurlTransport::perform(const HttpRequest& request) {
    HttpResponse response;
    CURL* curl = curl_easy_init();
    if (!curl) {
        response.error = "cannot start a transfer";
        return response;
    }
    char error[CURL_ERROR_SIZE] = {0};
    curl_easy_setopt(curl, CURLOPT_URL, request.url.c_str());
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, error);
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);  // timeouts without SIGALRM on a worker thread
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, connect_timeout_ms_);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, total_timeout_ms_);
    Sink sink{&response.body};
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, appendBody);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &sink);
    // a reply that announces its size is refused before any of it is read
    curl_easy_setopt(curl, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(kMaxReplyBytes));
    curl_easy_setopt(curl, CURLOPT_USERAGENT, "halcyra/1.6.0");
    if (request.type == HttpRequest::Type::POST) {
        curl_easy_setopt(curl, CURLOPT_POST, 1L);
        curl_easy_setopt(curl, CURLOPT_POSTFIELDS, request.body.data());
        curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body.size()));
    }
    CURLcode result = curl_easy_perform(curl);
    if (result == CURLE_OK) {
        curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &response.code);
        response.succeeded = response.code >= 200 && response.code < 300;
        if (!response.succeeded) response.error = "HTTP status " + std::to_string(response.code);
    } else if (sink.too_large || result == CURLE_FILESIZE_EXCEEDED) {
        response.body.clear();
        response.error = "reply larger than " + std::to_string(kMaxReplyBytes) + " bytes";
    } else {
        response.error = error[0] ? error : curl_easy_strerror(result);
    }
    curl_easy_cleanup(curl);
    return response;
}

}  // namespace engine::sdl
