// The HTTP client: a worker performs, the main thread hears back during a frame step.
#include <gtest/gtest.h>

#include <thread>

#include "engine/Director.h"
#include "engine/Http.h"
#include "engine/Platform.h"
#include "engine/headless/Headless.h"

using namespace engine;

namespace {

// Notes the thread each exchange runs on, then lets the scripted transport answer it.
class ThreadNotingTransport : public HttpTransport {
public:
    // Shares ownership of the scripted transport, so the test can still answer through
    // platform.http while the client holds only this wrapper.
    explicit ThreadNotingTransport(std::shared_ptr<headless::ScriptedHttp> inner) : inner_(std::move(inner)) {}
    HttpResponse perform(const HttpRequest& request) override {
        // Written without a lock on whichever thread performs the exchange. The test reads it only
        // after waitIdle() and the step that delivers the reply.
        worker = std::this_thread::get_id();
        return inner_->perform(request);
    }
    std::thread::id worker;

private:
    std::shared_ptr<headless::ScriptedHttp> inner_;
};

class HttpTest : public ::testing::Test {
protected:
    // Declared first, so the platform is built before http() is called for the next member and is
    // destroyed after the other members.
    headless::HeadlessPlatform platform{{}};
    HttpClient& client = http();

    // What one callback saw. The request holds a plain pointer to it, so an Outcome must stay
    // alive until its callback has run.
    struct Outcome {
        int calls = 0;
        std::shared_ptr<HttpResponse> response;
        std::thread::id thread;
        bool during_step = false;
    };

    // Builds a request whose callback only takes notes: how often it ran, on which thread, with
    // what response and whether step() was under way. The tests do the checking afterwards on
    // their own thread.
    std::shared_ptr<HttpRequest> request(const std::string& url, Outcome* outcome) {
        auto r = std::make_shared<HttpRequest>();
        r->url = url;
        r->callback = [this, outcome](HttpClient*, std::shared_ptr<HttpResponse> response) {
            ++outcome->calls;
            outcome->response = std::move(response);
            outcome->thread = std::this_thread::get_id();
            outcome->during_step = stepping_;
        };
        return r;
    }

    // The flag is up only while the platform steps, so a callback run from send(), waitIdle() or
    // anywhere else would record during_step as false.
    void step() {
        stepping_ = true;
        platform.step();
        stepping_ = false;
    }

    bool stepping_ = false;
};

// Three threads take part: the client's worker performs, a helper thread answers, and the test's
// thread steps. The callback has to land on the last of them.
TEST_F(HttpTest, CompletionRunsOnTheMainThreadDuringAStepNeverOnTheWorker) {
    auto transport = std::make_shared<ThreadNotingTransport>(platform.http);
    client.setTransport(transport);
    Outcome outcome;
    auto r = request("http://127.0.0.1:1/allscores", &outcome);
    r->type = HttpRequest::Type::POST;
    r->body = "{\"score\":1}";
    client.send(r);
    // Wait until the worker has handed the request over, so that the answer below meets an
    // exchange already in progress.
    ASSERT_TRUE(platform.http->waitForRequests(1));

    // Answering from a separate thread shows that the callback does not simply run wherever the
    // answer was given.
    std::thread answerer([&] { platform.http->answer(200, "[]"); });
    answerer.join();
    client.waitIdle();
    EXPECT_EQ(outcome.calls, 0);  // performed, but nobody has stepped a frame yet

    step();
    ASSERT_EQ(outcome.calls, 1);
    EXPECT_TRUE(outcome.during_step);
    EXPECT_EQ(outcome.thread, std::this_thread::get_id());
    EXPECT_NE(outcome.thread, transport->worker);
    EXPECT_TRUE(outcome.response->succeeded);
    EXPECT_EQ(outcome.response->code, 200);
    EXPECT_EQ(outcome.response->body, "[]");
    // The response points back to the very object that was sent, not to an equal copy.
    EXPECT_EQ(outcome.response->request, r);

    auto seen = platform.http->requests();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].request.type, HttpRequest::Type::POST);
    EXPECT_EQ(seen[0].request.body, "{\"score\":1}");
    EXPECT_TRUE(seen[0].answered);
}

// A URL that starts with a slash is appended to the base address, while a full URL passes through
// unchanged. Scripted answers are matched to requests in sending order.
TEST_F(HttpTest, RelativeUrlsGetTheBaseAddressAndRequestsRunInOrder) {
    client.setBaseUrl("http://scores.example:8080");
    Outcome first, second;
    client.send(request("/config", &first));
    client.send(request("http://elsewhere/x", &second));
    // There is no wait for the requests here: answers may be queued before the worker has picked
    // up what they belong to.
    platform.http->answer(200, "one");
    platform.http->answer(200, "two");
    client.waitIdle();
    // One step is enough to deliver both finished replies.
    step();
    auto seen = platform.http->requests();
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].request.url, "http://scores.example:8080/config");
    EXPECT_EQ(seen[1].request.url, "http://elsewhere/x");
    EXPECT_EQ(first.response->body, "one");
    EXPECT_EQ(second.response->body, "two");
}

// An empty error means the server answered with the given code. Otherwise the transport itself
// fails with that text and the code stays 0.
struct FailureCase {
    const char* what;
    long code;
    std::string error;
};

TEST_F(HttpTest, FailuresReachTheCallbackAsUnsuccessfulResponses) {
    const FailureCase cases[] = {
        {"server error", 500, ""},
        {"not found", 404, ""},
        {"transport error", 0, "connection refused"},
    };
    for (const FailureCase& c : cases) {
        SCOPED_TRACE(c.what);
        Outcome outcome;
        client.send(request("http://127.0.0.1:1/x", &outcome));
        // The two routes differ: answer() gives a status and a body, fail() gives no status at
        // all.
        if (c.error.empty())
            platform.http->answer(c.code, "oops");
        else
            platform.http->fail(c.error);
        client.waitIdle();
        step();
        // A failure still calls back exactly once, so a caller can rely on hearing the result
        // either way.
        ASSERT_EQ(outcome.calls, 1);
        EXPECT_FALSE(outcome.response->succeeded);
        EXPECT_EQ(outcome.response->code, c.code);
        EXPECT_EQ(outcome.response->error, c.error);
    }
}

// A reply the request wants as JSON arrives parsed (the worker did it), or says why it is not;
// a reply past the size limit is a failure whatever transport brought it.
TEST_F(HttpTest, RepliesArriveParsedAndOversizedOnesFail) {
    // Success and parsing are separate results: "<html>" with status 200 is a successful reply
    // whose json_ok is false.
    struct Case {
        const char* what;
        std::string body;
        bool json, succeeded, parsed;
    };
    const Case cases[] = {
        {"JSON", R"({"day": "2026-12-23"})", true, true, true},
        {"not JSON", "<html>", true, true, false},
        {"nested past the reader's depth limit", std::string(5000, '['), true, true, false},
        {"not asked for", R"({"day": "2026-12-23"})", false, true, false},
        {"one byte past the limit", std::string(kMaxReplyBytes + 1, ' '), true, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Outcome outcome;
        auto r = request("http://127.0.0.1:1/config", &outcome);
        // Parsing happens only on request. Without this flag the same valid JSON text arrives with
        // json_ok false.
        r->json = c.json;
        client.send(r);
        platform.http->answer(200, c.body);
        client.waitIdle();
        step();
        ASSERT_EQ(outcome.calls, 1);
        const HttpResponse& response = *outcome.response;
        EXPECT_EQ(response.succeeded, c.succeeded) << response.error;
        EXPECT_EQ(response.json_ok, c.parsed);
        if (c.parsed) {
            EXPECT_EQ(response.json["day"].asString(), "2026-12-23");
        } else if (c.json && c.succeeded) {
            // A reply that was meant to be JSON but could not be read has to give its reasons.
            EXPECT_FALSE(response.json_errors.empty());
        }
        if (!c.succeeded) {
            EXPECT_NE(response.error.find("larger than"), std::string::npos) << response.error;
            // An oversized body is dropped rather than passed on cut short, even though the status
            // was 200.
            EXPECT_TRUE(response.body.empty());
        }
    }
}

// With no transport there is nothing to wait for, so waitIdle() is not needed. The failure still
// takes the usual path: send() does not call back itself, the next step does.
TEST_F(HttpTest, WithoutATransportTheCallbackGetsAFailureOnTheNextStep) {
    client.setTransport(nullptr);
    Outcome outcome;
    client.send(request("http://127.0.0.1:1/x", &outcome));
    EXPECT_EQ(outcome.calls, 0);
    step();
    ASSERT_EQ(outcome.calls, 1);
    EXPECT_TRUE(outcome.during_step);
    EXPECT_FALSE(outcome.response->succeeded);
    EXPECT_FALSE(outcome.response->error.empty());
}

// Ends a platform while one request is in progress and another is queued, then checks that a new
// platform can still use the same client.
TEST(HttpShutdown, AnUnansweredRequestDoesNotHoldUpTheEnd) {
    // Declared outside the inner block because the callbacks refer to it and it is read after the
    // platform has gone.
    int calls = 0;
    {
        headless::HeadlessPlatform platform{{}};
        auto r = std::make_shared<HttpRequest>();
        r->url = "http://127.0.0.1:1/slow";
        r->callback = [&](HttpClient*, std::shared_ptr<HttpResponse>) { ++calls; };
        http().send(r);
        http().send(r);  // still queued behind the first
        // Makes sure the worker is really held inside the first request, otherwise the shutdown
        // might meet an idle worker and prove nothing.
        ASSERT_TRUE(platform.http->waitForRequests(1));
    }  // closes the transport and joins the worker
    // Neither the request in progress nor the queued one calls back during or after the shutdown.
    EXPECT_EQ(calls, 0);
    // The client starts a fresh worker for the next user.
    headless::HeadlessPlatform platform{{}};
    int later = 0;
    auto r = std::make_shared<HttpRequest>();
    r->url = "http://127.0.0.1:1/again";
    // Adds the success flag as 0 or 1, so the final 1 means one call that succeeded.
    r->callback = [&](HttpClient*, std::shared_ptr<HttpResponse> response) { later += response->succeeded; };
    http().send(r);
    // Status 204 with an empty body counts as a success: success is not tied to 200 or to having
    // content.
    platform.http->answer(204, "");
    http().waitIdle();
    platform.step();
    EXPECT_EQ(later, 1);
}

}  // namespace
