#include "engine/sdl/CurlHttp.h"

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
    CURLcode result = run(curl);
    if (result == CURLE_OK) {
        curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &response.code);
        response.succeeded = response.code >= 200 && response.code < 300;
        if (!response.succeeded) response.error = "HTTP status " + std::to_string(response.code);
    } else if (sink.too_large || result == CURLE_FILESIZE_EXCEEDED) {
        response.body.clear();
        response.error = "reply larger than " + std::to_string(kMaxReplyBytes) + " bytes";
    } else if (result == CURLE_ABORTED_BY_CALLBACK) {
        response.error = "cancelled";
    } else {
        response.error = error[0] ? error : curl_easy_strerror(result);
    }
    curl_easy_cleanup(curl);
    return response;
}

CURLcode CurlTransport::run(CURL* curl) {
    CURLM* multi = curl_multi_init();
    if (!multi) return CURLE_OUT_OF_MEMORY;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (cancelled_) {
            curl_multi_cleanup(multi);
            return CURLE_ABORTED_BY_CALLBACK;
        }
        active_ = multi;
    }
    curl_multi_add_handle(multi, curl);
    CURLcode result = CURLE_ABORTED_BY_CALLBACK;  // unless the transfer ends by itself
    int running = 1;
    while (running > 0) {
        if (curl_multi_perform(multi, &running) != CURLM_OK) {
            result = CURLE_RECV_ERROR;
            break;
        }
        if (running > 0) curl_multi_poll(multi, nullptr, 0, 1000, nullptr);
        std::lock_guard<std::mutex> lock(mutex_);
        if (cancelled_) break;
    }
    int left = 0;
    while (CURLMsg* message = curl_multi_info_read(multi, &left))
        if (message->msg == CURLMSG_DONE) result = message->data.result;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        active_ = nullptr;
    }
    curl_multi_remove_handle(multi, curl);
    curl_multi_cleanup(multi);
    return result;
}

void CurlTransport::cancel() {
    std::lock_guard<std::mutex> lock(mutex_);
    cancelled_ = true;
    if (active_) curl_multi_wakeup(active_);
}

}  // namespace engine::sdl
