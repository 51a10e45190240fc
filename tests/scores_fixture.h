#pragma once
// A launched game with helpers for the score tables: stored tables, rows, server replies.
#include <json/json.h>

#include <chrono>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "engine/Http.h"
#include "engine/Platform.h"
#include "game_fixture.h"

struct ScoresFixture : GameFixture {
    // The rows of a table text, without their separating empty lines.
    static std::vector<std::string> rows(const std::string& text) {
        std::vector<std::string> found;
        size_t start = 0;
        for (size_t end; (end = text.find("\n\n", start)) != std::string::npos; start = end + 2)
            found.push_back(text.substr(start, end - start));
        EXPECT_EQ(start, text.size()) << "text after the last row";
        return found;
    }

    // A stored local table of `count` entries named P<i>, scores falling from `top` by 10.
    static std::string table_of(int count, int top) {
        Json::Value table(Json::arrayValue);
        for (int i = 0; i < count; ++i) {
            Json::Value entry;
            entry["name"] = "P" + std::to_string(i);
            entry["score"] = top - 10 * i;
            entry["level"] = i + 1;
            table.append(entry);
        }
        return Json::StyledWriter().write(table);
    }

    Json::Value stored() const {
        Json::Value table;
        Json::Reader().parse(engine::settings().getString("scores"), table, false);
        return table;
    }

    // The run that just ended.
    void end_run(const std::string& name, int wave_id, int score) {
        node->overlays.name = name;
        level->wave_id = wave_id;
        level->score = score;
    }

    static std::shared_ptr<engine::HttpResponse> reply(long code, const std::string& body) {
        auto response = std::make_shared<engine::HttpResponse>();
        response->code = code;
        response->succeeded = code >= 200 && code < 300;
        response->body = body;
        if (response->succeeded) response->parseJson();  // as the client's worker does
        return response;
    }

    // Answers the start-up configuration request so that later requests reach the transport.
    void answer_config(const std::string& body = "{}") {
        auto& http = *session.platform.http;
        ASSERT_TRUE(http.waitForRequests(1));
        http.answer(200, body);
        wait_until([&] { return printed_has("config received"); });
    }

    // Steps frames (the replies arrive between them) until `done` holds, for at most ~2 s.
    template <typename Done>
    bool wait_until(Done done) {
        for (int i = 0; i < 1000 && !done(); ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            session.frames(1);
        }
        return done();
    }

    bool printed_has(const std::string& part) const { return session.printed().find(part) != std::string::npos; }
};
