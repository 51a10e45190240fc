/*
 * Carries out one HTTP request with libcurl and turns the outcome into an HttpResponse. perform()
 * waits out a hold, loads the library, sets up an easy handle and passes it to run(), which drives
 * it through a multi handle because another thread can wake that. cancel() sets a lasting flag and
 * wakes whichever wait is in progress. The mutex guards the held and cancelled flags and the
 * active handle, and is not kept during network work.
 */
#include "engine/sdl/CurlHttp.h"

#include "engine/sdl/CurlLibrary.h"

#include <algorithm>
#include <cctype>
#include <string_view>

namespace engine::sdl {

namespace {

// Loaded by the first perform(), before any transfer exists.
const CurlLibrary& lib() { return *CurlLibrary::load(); }

// `too_large` tells a reply refused for its size from other write failures, as curl's result code
// alone would not.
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

// Keeps the one reply header the game reads: how long a busy server asks to be left alone.
size_t readHeader(char* data, size_t size, size_t count, void* user) {
    size_t bytes = size * count;
    std::string_view line(data, bytes);
    constexpr std::string_view name = "retry-after:";
    // Only the received character is lowered, so `name` must stay in lower case. The cast is
    // needed because tolower() is undefined for negative char values.
    auto same = [](char a, char b) { return a == std::tolower(static_cast<unsigned char>(b)); };
    if (line.size() >= name.size() && std::equal(name.begin(), name.end(), line.begin(), same)) {
        // For "Retry-After: 120\r\n" the value is " 120\r\n", first is 1 and last is 3, so "120"
        // is kept. At most 64 characters are stored.
        std::string_view value = line.substr(name.size());
        auto first = value.find_first_not_of(" \t");
        auto last = value.find_last_not_of(" \t\r\n");
        auto* retry_after = static_cast<std::string*>(user);
        if (first == std::string_view::npos || last < first)
            retry_after->clear();
        else
            retry_after->assign(value.substr(first, std::min<size_t>(last - first + 1, 64)));
    }
    // Other headers are reported as consumed too, since a smaller count would make curl abort the
    // transfer.
    return bytes;
}

}  // namespace

CurlTransport::CurlTransport(long connect_timeout_ms, long total_timeout_ms)
    : connect_timeout_ms_(connect_timeout_ms), total_timeout_ms_(total_timeout_ms) {}

CurlTransport::~CurlTransport() = default;

void CurlTransport::hold() {
    std::lock_guard<std::mutex> lock(mutex_);
    held_ = true;
}

void CurlTransport::release() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        held_ = false;
    }
    released_.notify_all();
}

HttpResponse CurlTransport::perform(const HttpRequest& request) {
    HttpResponse response;
    {
        std::unique_lock<std::mutex> lock(mutex_);
        // Ends on release, on cancel or after kLongestHold, so a forgotten release() delays a
        // request but does not block it. Only cancelling needs telling apart afterwards.
        released_.wait_for(lock, kLongestHold, [this] { return !held_ || cancelled_; });
        if (cancelled_) {
            response.error = "cancelled";
            return response;
        }
    }
    std::string missing;
    if (!CurlLibrary::load(&missing)) {  // opened here, on the worker, by the first request
        response.error = "no HTTP client: " + missing;
        return response;
    }
    CURL* curl = lib().easy_init();
    if (!curl) {
        response.error = "cannot start a transfer";
        return response;
    }
    // Starts empty so that the failure branch below can tell whether curl wrote a message. Like
    // `sink` and `response`, it must outlive the transfer, which it does as a local of this
    // method.
    char error[CURL_ERROR_SIZE] = {0};
    lib().easy_setopt(curl, CURLOPT_URL, request.url.c_str());
    lib().easy_setopt(curl, CURLOPT_ERRORBUFFER, error);
    lib().easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);  // timeouts without SIGALRM on a worker thread
    lib().easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, connect_timeout_ms_);
    lib().easy_setopt(curl, CURLOPT_TIMEOUT_MS, total_timeout_ms_);
    Sink sink{&response.body};
    lib().easy_setopt(curl, CURLOPT_WRITEFUNCTION, appendBody);
    lib().easy_setopt(curl, CURLOPT_WRITEDATA, &sink);
    lib().easy_setopt(curl, CURLOPT_HEADERFUNCTION, readHeader);
    lib().easy_setopt(curl, CURLOPT_HEADERDATA, &response.retry_after);
    // a reply that announces its size is refused before any of it is read
    lib().easy_setopt(curl, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(kMaxReplyBytes));
    lib().easy_setopt(curl, CURLOPT_USERAGENT, "halcyra/1.6.0");
    if (request.type == HttpRequest::Type::POST) {
        lib().easy_setopt(curl, CURLOPT_POST, 1L);
        // curl does not copy this data; the caller's request stays alive until perform() returns.
        // The explicit size lets a body contain zero bytes.
        lib().easy_setopt(curl, CURLOPT_POSTFIELDS, request.body.data());
        lib().easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body.size()));
    }
    CURLcode result = run(curl);
    if (result == CURLE_OK) {
        lib().easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &response.code);
        // A finished transfer can still fail: 204 succeeds, while 404 sets an error but keeps the
        // body.
        response.succeeded = response.code >= 200 && response.code < 300;
        if (!response.succeeded) response.error = "HTTP status " + std::to_string(response.code);
    } else if (sink.too_large || result == CURLE_FILESIZE_EXCEEDED) {
        // Reached when the announced size was too big or appendBody() hit the limit midway; a
        // partial body is not handed on.
        response.body.clear();
        response.error = "reply larger than " + std::to_string(kMaxReplyBytes) + " bytes";
    } else if (result == CURLE_ABORTED_BY_CALLBACK) {
        response.error = "cancelled";
    } else {
        response.error = error[0] ? error : lib().easy_strerror(result);
    }
    lib().easy_cleanup(curl);
    return response;
}

CURLcode CurlTransport::run(CURL* curl) {
    CURLM* multi = lib().multi_init();
    if (!multi) return CURLE_OUT_OF_MEMORY;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Checked under the same lock that publishes active_. A cancel before this point is seen
        // here, and a later one finds the handle to wake, so none is missed.
        if (cancelled_) {
            lib().multi_cleanup(multi);
            return CURLE_ABORTED_BY_CALLBACK;
        }
        active_ = multi;
    }
    lib().multi_add_handle(multi, curl);
    CURLcode result = CURLE_ABORTED_BY_CALLBACK;  // unless the transfer ends by itself
    int running = 1;
    while (running > 0) {
        if (lib().multi_perform(multi, &running) != CURLM_OK) {
            result = CURLE_RECV_ERROR;
            break;
        }
        // Sleeps up to a second, but returns early on network activity or multi_wakeup(). The lock
        // is taken only afterwards, so cancel() can get in during the sleep.
        if (running > 0) lib().multi_poll(multi, nullptr, 0, 1000, nullptr);
        std::lock_guard<std::mutex> lock(mutex_);
        if (cancelled_) break;
    }
    int left = 0;
    // A transfer that completed just as it was cancelled reports its own result instead of the
    // abort.
    while (CURLMsg* message = lib().multi_info_read(multi, &left))
        if (message->msg == CURLMSG_DONE) result = message->data.result;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Cleared under the lock before the handle is destroyed, so cancel() cannot wake a dead
        // one.
        active_ = nullptr;
    }
    // Detached before the multi handle is destroyed; the easy handle remains perform()'s to clean
    // up.
    lib().multi_remove_handle(multi, curl);
    lib().multi_cleanup(multi);
    return result;
}

void CurlTransport::cancel() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        cancelled_ = true;
        // lib() is usable here because active_ is only set after the library has loaded.
        if (active_) lib().multi_wakeup(active_);
    }
    released_.notify_all();
}

}  // namespace engine::sdl
