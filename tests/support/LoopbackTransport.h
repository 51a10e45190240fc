#pragma once
// The game's HTTP exchanges sent for real to a server on 127.0.0.1 through cpp-httplib.
#include <httplib.h>

#include <string>

#include "engine/Http.h"

namespace support {

// The game's exchanges through cpp-httplib, with the form type a desktop client sends.
class LoopbackTransport : public engine::HttpTransport {
public:
    explicit LoopbackTransport(int port) : port_(port) {}
    engine::HttpResponse perform(const engine::HttpRequest& request) override {
        const std::string base = "http://127.0.0.1:" + std::to_string(port_);
        std::string path = request.url.substr(base.size());
        httplib::Client client("127.0.0.1", port_);
        auto result = request.type == engine::HttpRequest::Type::POST
                          ? client.Post(path, request.body, "application/x-www-form-urlencoded")
                          : client.Get(path);
        engine::HttpResponse response;
        if (!result) {
            response.error = httplib::to_string(result.error());
            return response;
        }
        response.code = result->status;
        response.body = result->body;
        response.retry_after = result->get_header_value("Retry-After");
        return response;
    }

private:
    int port_;
};

}  // namespace support
