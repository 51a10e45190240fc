// The public leaderboard page as a browser shows it: headless Chromium at a phone's size takes a
// screenshot of the page the server serves, and the table's rows are counted in the picture.
#include <gtest/gtest.h>
#include <httplib.h>
#include <png.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <memory>
#include <thread>
#include <vector>

#include "server/ScoreServer.h"
#include "server/ScoreStore.h"
#include "server_fixture.h"
#include "support/TempDir.h"

using namespace server_test;

namespace {

struct Picture {
    int width = 0, height = 0;
    std::vector<unsigned char> rgb;
    bool is(int x, int y, int r, int g, int b) const {
        const unsigned char* p = &rgb[(static_cast<size_t>(y) * width + x) * 3];
        return std::abs(p[0] - r) <= 2 && std::abs(p[1] - g) <= 2 && std::abs(p[2] - b) <= 2;
    }
};

Picture readPng(const std::string& path) {
    Picture picture;
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) return picture;
    image.format = PNG_FORMAT_RGB;
    picture.rgb.resize(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, picture.rgb.data(), 0, nullptr)) return picture;
    picture.width = static_cast<int>(image.width);
    picture.height = static_cast<int>(image.height);
    return picture;
}

// Bands at least `tall` pixels high of either row colour down the column `x`, alternating.
int rowBands(const Picture& p, int x, int tall) {
    int bands = 0, run = 0, last = -1;
    for (int y = 0; y < p.height; ++y) {
        int colour = p.is(x, y, 0x23, 0x2c, 0x63) ? 0 : p.is(x, y, 0x1a, 0x21, 0x50) ? 1 : -1;
        run = colour >= 0 && colour == last ? run + 1 : 1;
        last = colour;
        if (colour >= 0 && run == tall) ++bands;
    }
    return bands;
}

// Headless Chromium's screenshot of `url` at 390 x 844 CSS pixels; the exit code.
int screenshot(const std::string& url, const support::TempDir& dir, const std::string& file) {
    std::string command =
        "chromium --headless --disable-gpu --disable-quic --no-first-run "
        "--disable-background-networking --disable-component-update --disable-sync "
        "--hide-scrollbars --window-size=390,844 --user-data-dir=" +
        dir.file("profile") + (geteuid() == 0 ? " --no-sandbox" : "") + " --screenshot=" + file + " " + url + " >" +
        dir.file("chromium.log") + " 2>&1";
    return std::system(command.c_str());
}

}  // namespace

TEST(ServerPage, ThePhoneSizedScreenshotShowsEveryRowOfTheWeeklyTable) {
    support::TempDir dir;
    std::string error;
    auto store = server::ScoreStore::open(dir.file("s.sqlite"), &error);
    ASSERT_TRUE(store) << error;
    server::ServerSettings settings;
    settings.log_requests = false;
    settings.submit_rate = 0;
    std::atomic<std::int64_t> now{kNoon};
    server::ScoreServer http(*store, settings, [&] { return now.load(); });
    int port = http.bind("127.0.0.1", 0);
    ASSERT_GT(port, 0);
    std::thread serving([&] { http.run(); });

    httplib::Client client("127.0.0.1", port);
    const int runs = 12;
    for (int i = 0; i < runs; ++i) {
        Played run;
        run.name = i % 2 ? "PILOT" + std::to_string(i) : "<b>" + std::to_string(i) + "</b>";
        run.score = 1000 + 100 * i;
        auto res = client.Post("/allscores", body(run), "text/plain");
        ASSERT_TRUE(res && res->status == 200);
    }
    // An old run: on the all-time tab only, which the page does not show first.
    now = kNoon + 8 * kDay;

    std::string file = dir.file("page.png");
    int code = screenshot("http://127.0.0.1:" + std::to_string(port) + "/", dir, file);
    http.stop();
    serving.join();
    ASSERT_EQ(code, 0) << "chromium failed; see its log";
    Picture picture = readPng(file);
    ASSERT_GT(picture.width, 0) << "no screenshot at " << file;
    EXPECT_EQ(picture.width, 390);
    // The runs are eight days old now: the weekly tab, shown first, is empty.
    EXPECT_EQ(rowBands(picture, 230, 20), 0);

    now = kNoon + kDay;
    server::ScoreServer again(*store, settings, [&] { return now.load(); });
    port = again.bind("127.0.0.1", 0);
    ASSERT_GT(port, 0);
    std::thread serving_again([&] { again.run(); });
    code = screenshot("http://127.0.0.1:" + std::to_string(port) + "/", dir, file);
    again.stop();
    serving_again.join();
    ASSERT_EQ(code, 0);
    picture = readPng(file);
    ASSERT_GT(picture.width, 0);
    EXPECT_EQ(rowBands(picture, 230, 20), runs) << "screenshot: " << file;
    // The selected tab is drawn in the game's yellow.
    EXPECT_TRUE(picture.is(25, 140, 0xff, 0xd3, 0x4d));
}
