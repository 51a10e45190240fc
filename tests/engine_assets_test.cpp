// Assets: search paths, whole-file reads, PNG textures and sprites, and the two output channels.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "app/GameApplication.h"
#include "engine/BMFont.h"
#include "engine/Clock.h"
#include "engine/Director.h"
#include "engine/DrawList.h"
#include "engine/Files.h"
#include "engine/Http.h"
#include "engine/Log.h"
#include "engine/NativeBridge.h"
#include "engine/Platform.h"
#include "engine/Sprite.h"
#include "engine/headless/Headless.h"
#include "support/Fixtures.h"

using namespace engine;

namespace {

class AssetsTest : public ::testing::Test {
protected:
    support::TempDir first, second;
    headless::HeadlessPlatform platform{{first.path(), second.path()}};

    bool logged(const std::string& part) const {
        auto lines = platform.logLines();
        return std::any_of(lines.begin(), lines.end(),
                           [&](const std::string& l) { return l.find(part) != std::string::npos; });
    }
    void writeImage(const support::TempDir& dir, const std::string& name, int w, int h) {
        std::vector<uint8_t> pixels(static_cast<size_t>(w * h * 4));
        for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<uint8_t>(i * 7);
        ASSERT_TRUE(writePNG(dir.file(name), pixels.data(), w, h));
    }
};

TEST_F(AssetsTest, SearchPathsResolveInOrder) {
    second.write("data/weapons.json", "second");
    EXPECT_EQ(files().fullPathForFilename("data/weapons.json"), second.file("data/weapons.json"));
    first.write("data/weapons.json", "first");
    EXPECT_EQ(files().getStringFromFile("data/weapons.json"), "first");
    EXPECT_EQ(files().fullPathForFilename(second.file("data/weapons.json")),
              second.file("data/weapons.json"));  // absolute names are taken as they are
    EXPECT_EQ(files().fullPathForFilename("data"), "data");  // a directory is not a file
    EXPECT_TRUE(files().isFileExist("data/weapons.json"));
}

TEST_F(AssetsTest, MissingFilesReadEmptyAndAreLogged) {
    EXPECT_EQ(files().fullPathForFilename("fonts/none.fnt"), "fonts/none.fnt");
    EXPECT_FALSE(files().isFileExist("fonts/none.fnt"));
    EXPECT_EQ(files().getStringFromFile("fonts/none.fnt"), "");
    EXPECT_TRUE(files().getDataFromFile("data/none.json").empty());
    EXPECT_TRUE(logged("fonts/none.fnt"));
    EXPECT_TRUE(logged("data/none.json"));
}

TEST_F(AssetsTest, PngRoundTripAndCacheByResolvedPath) {
    writeImage(first, "ship.png", 3, 2);
    auto texture = textures().get("ship.png");
    ASSERT_EQ(texture->width(), 3);
    ASSERT_EQ(texture->height(), 2);
    EXPECT_EQ(texture->name(), "ship.png");
    for (size_t i = 0; i < texture->pixels().size(); ++i) ASSERT_EQ(texture->pixels()[i], static_cast<uint8_t>(i * 7));
    EXPECT_EQ(textures().get(first.file("ship.png")), texture);  // same file, same texture

    uint64_t version = texture->version();
    texture->setAliasTexParameters();
    EXPECT_TRUE(texture->nearest());
    EXPECT_GT(texture->version(), version);
    version = texture->version();
    texture->setAliasTexParameters();  // nothing changes, nothing to upload again
    EXPECT_EQ(texture->version(), version);
    texture->setAntiAliasTexParameters();
    EXPECT_FALSE(texture->nearest());
    EXPECT_GT(texture->version(), version);
}

// Pictures are remembered by the name asked for, but only until the search paths change.
TEST_F(AssetsTest, ANameFollowsTheSearchPathsAndAMissingPictureIsLookedForAgain) {
    auto missing = textures().get("late.png");
    EXPECT_TRUE(missing->empty());
    writeImage(second, "late.png", 2, 2);  // lands under a path searched after the name missed
    files().setSearchPaths({second.path(), first.path()});
    EXPECT_EQ(textures().get("late.png")->width(), 2);

    writeImage(first, "ship.png", 3, 2);
    writeImage(second, "ship.png", 5, 2);
    EXPECT_EQ(textures().get("ship.png")->width(), 5);
    files().setSearchPaths({first.path(), second.path()});
    EXPECT_EQ(textures().get("ship.png")->width(), 3);
}

TEST_F(AssetsTest, PreloadedPicturesAreInTheCacheBeforeTheirFirstUse) {
    writeImage(first, "shop.png", 4, 2);
    first.write("broken.png", "\x89PNG\r\n\x1a\n but then nothing sensible");
    textures().preload({"shop.png", "broken.png", "absent.png"});
    textures().waitForPreload();
    writeImage(first, "shop.png", 6, 2);  // what get() would decode now: the worker's picture answers first
    auto shop = textures().get("shop.png");
    EXPECT_EQ(shop->width(), 4);
    EXPECT_EQ(shop->pixels()[5], 35);
    EXPECT_TRUE(textures().get("broken.png")->empty());
    EXPECT_TRUE(logged("broken.png")) << "a bad picture is still found out, and logged, where it is used";

    // decoded for search paths that have changed since: not taken
    writeImage(first, "menu.png", 4, 2);
    textures().preload({"menu.png"});
    textures().waitForPreload();
    writeImage(first, "menu.png", 6, 2);
    files().setSearchPaths({second.path(), first.path()});
    EXPECT_EQ(textures().get("menu.png")->width(), 6);
}

// A picture whose pixels a backend let go of gets them back from its packed copy, the same to
// the byte, even once its file is gone; one made in memory has nothing to pack and keeps its own.
TEST_F(AssetsTest, DroppedPixelsComeBackFromThePackedCopyWithoutTheFile) {
    constexpr int kWidth = 480, kHeight = 200;  // a screen's band: flat colour with some detail
    std::vector<uint8_t> screen(kWidth * kHeight * 4);
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            uint8_t* p = &screen[(y * kWidth + x) * 4];
            bool star = (x * 31 + y * 17) % 97 == 0;
            p[0] = star ? 250 : 16;
            p[1] = static_cast<uint8_t>(star ? 240 : 20 + y / 8);
            p[2] = static_cast<uint8_t>(49 + x % 3);
            p[3] = x < 40 ? 0 : (x < 440 ? 253 : 222);
        }
    ASSERT_TRUE(writePNG(first.file("screen.png"), screen.data(), kWidth, kHeight));
    auto texture = textures().get("screen.png");
    ASSERT_EQ(texture->pixels(), screen);

    texture->dropPixels();
    EXPECT_TRUE(texture->pixelsDropped());
    EXPECT_EQ(texture->pixels().capacity(), 0u);
    EXPECT_GT(texture->packedBytes(), 0u);
    EXPECT_LT(texture->packedBytes(), screen.size() / 10);
    std::filesystem::remove(first.file("screen.png"));
    ASSERT_TRUE(texture->restorePixels());
    EXPECT_EQ(texture->pixels(), screen);
    EXPECT_FALSE(logged("screen.png"));

    auto generated = Texture::fromRGBA(screen.data(), kWidth, kHeight);
    generated->dropPixels();
    EXPECT_FALSE(generated->pixelsDropped());
    EXPECT_EQ(generated->packedBytes(), 0u);
    EXPECT_EQ(generated->pixels(), screen);

    // the worker packs what it preloads, so the frame that uploads a picture does not
    writeImage(first, "shop.png", 64, 64);
    textures().preload({"shop.png"});
    textures().waitForPreload();
    EXPECT_GT(textures().get("shop.png")->packedBytes(), 0u);
}

// Asked for while the worker still has it queued: the picture comes out whole, and stays the one
// texture for its name once the worker is done (the sanitizer build checks the hand-over's locking).
TEST_F(AssetsTest, APictureAskedForDuringItsPreloadComesOutWhole) {
    std::vector<std::string> names;
    for (int i = 0; i < 8; ++i) {
        names.push_back("big" + std::to_string(i) + ".png");
        writeImage(first, names.back(), 512, 512);
    }
    textures().preload(names);
    auto last = textures().get(names.back());  // most likely still queued behind the others
    textures().waitForPreload();
    for (const auto& name : names) EXPECT_EQ(textures().get(name)->width(), 512) << name;
    EXPECT_EQ(textures().get(names.back()), last);
}

// The desktop build decodes these while its window opens: a name that resolves to nothing
// would quietly bring the decoding back into the first frame.
TEST(GamePictures, TheFirstFramesPicturesAreAllFound) {
    headless::HeadlessPlatform platform{{HALCYRA_ASSETS_DIR}};
    for (const auto& name : GameApplication::firstPictures())
        EXPECT_TRUE(engine::fileExists(engine::files().fullPathForFilename(name))) << name;
}

TEST_F(AssetsTest, RgbaBuffersOfTheWrongSizeGiveEmptyTextures) {
    EXPECT_FALSE(Texture::fromRGBA(std::vector<uint8_t>(16, 0), 2, 2)->empty());
    EXPECT_TRUE(Texture::fromRGBA(std::vector<uint8_t>(15, 0), 2, 2)->empty());
    EXPECT_TRUE(Texture::fromRGBA(std::vector<uint8_t>{}, 0, 0)->empty());
    EXPECT_TRUE(Texture::fromRGBA(std::vector<uint8_t>(16, 0), -2, -2)->empty());
    EXPECT_TRUE(Texture::fromRGBA(nullptr, 2, 2)->empty());
    EXPECT_NE(Texture::fromRGBA(std::vector<uint8_t>(4, 0), 1, 1)->id(),
              Texture::fromRGBA(std::vector<uint8_t>(4, 0), 1, 1)->id());
}

// A PNG file's chunk: length, type, data and the CRC over type and data.
std::string chunk(const std::string& type, const std::string& data) {
    auto be32 = [](uint32_t v) { return std::string{char(v >> 24), char(v >> 16), char(v >> 8), char(v)}; };
    std::string body = type + data;
    auto crc = static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(body.data()), body.size()));
    return be32(static_cast<uint32_t>(data.size())) + body + be32(crc);
}

// A well-formed header claiming `width` x `height` RGBA pixels, and twelve bytes of data.
std::string pngClaiming(uint32_t width, uint32_t height) {
    auto be32 = [](uint32_t v) { return std::string{char(v >> 24), char(v >> 16), char(v >> 8), char(v)}; };
    std::string header = be32(width) + be32(height) + std::string("\x08\x06\x00\x00\x00", 5);
    return std::string("\x89PNG\r\n\x1a\n", 8) + chunk("IHDR", header) +
           chunk("IDAT", std::string("\x78\x9c", 2) + std::string(10, '\0')) + chunk("IEND", "");
}

// Peak memory (kB) a fresh child process gains while it loads `file`; -1 when it failed.
long peakGrowthLoading(const std::string& file) {
    int fds[2];
    if (pipe(fds) != 0) return -1;
    pid_t child = fork();
    if (child == 0) {
        rusage before{}, after{};
        getrusage(RUSAGE_SELF, &before);
        bool empty = textures().get(file)->empty();
        getrusage(RUSAGE_SELF, &after);
        long grown = empty ? after.ru_maxrss - before.ru_maxrss : -1;
        _exit(write(fds[1], &grown, sizeof grown) == sizeof grown ? 0 : 1);
    }
    close(fds[1]);
    long grown = -1;
    if (read(fds[0], &grown, sizeof grown) != sizeof grown) grown = -1;
    close(fds[0]);
    waitpid(child, nullptr, 0);
    return grown;
}

// An image's header is only a claim: 69 bytes claiming 16384 x 16384 cost a 1 GiB buffer. What
// is larger than a texture may be is refused from the header alone, with the reason logged.
TEST_F(AssetsTest, AnImageLargerThanATextureMayBeIsRefusedBeforeDecoding) {
    std::string bomb = pngClaiming(16384, 16384);
    ASSERT_EQ(bomb.size(), 69u);
    first.write("bomb.png", bomb);
    long grown_kb = peakGrowthLoading("bomb.png");
    ASSERT_GE(grown_kb, 0) << "the load ends with an empty texture";
    EXPECT_LT(grown_kb, 16 * 1024);
    EXPECT_TRUE(textures().get("bomb.png")->empty());
    EXPECT_TRUE(logged("16384 x 16384"));

    // the limit itself is fine, one pixel more is not
    writeImage(first, "widest.png", kMaxTextureSide, 1);
    writeImage(first, "too-wide.png", kMaxTextureSide + 1, 1);
    EXPECT_EQ(textures().get("widest.png")->width(), kMaxTextureSide);
    EXPECT_TRUE(textures().get("too-wide.png")->empty());
    EXPECT_TRUE(Texture::fromRGBA(std::vector<uint8_t>(4u * (kMaxTextureSide + 1)), kMaxTextureSide + 1, 1)->empty());
}

// A process that never draws reads its pictures' sizes from their headers: the same sizes the
// decoder finds for every picture the game ships, no pixels, the same refusals, nothing preloaded,
// and a reset platform decodes again.
TEST_F(AssetsTest, ACacheWithoutPixelsReadsTheSizesTheDecoderFinds) {
    files().setSearchPaths({HALCYRA_SOURCE_ROOT "/assets"});
    std::vector<std::string> shipped;
    for (const auto& entry : std::filesystem::directory_iterator(HALCYRA_SOURCE_ROOT "/assets"))
        if (entry.path().extension() == ".png") shipped.push_back(entry.path().filename().string());
    ASSERT_GT(shipped.size(), 10u);
    for (const auto& name : shipped) {
        std::vector<uint8_t> bytes = files().getDataFromFile(name);
        auto decoded = Texture::fromPNG(bytes, name);
        auto sized = Texture::sizeFromPNG(bytes, name);
        ASSERT_FALSE(decoded->empty()) << name;
        EXPECT_EQ(sized->width(), decoded->width()) << name;
        EXPECT_EQ(sized->height(), decoded->height()) << name;
        EXPECT_TRUE(sized->pixels().empty()) << name;
    }

    files().setSearchPaths({first.path()});
    writeImage(first, "shop.png", 6, 3);
    writeImage(first, "too-wide.png", kMaxTextureSide + 1, 1);
    first.write("broken.png", "not a picture at all");
    textures().setPixelsWanted(false);
    textures().preload({"shop.png"});
    auto shop = textures().get("shop.png");
    EXPECT_EQ(shop->width(), 6);
    EXPECT_EQ(shop->height(), 3);
    EXPECT_TRUE(shop->pixels().empty()) << "nothing was preloaded with pixels";
    EXPECT_TRUE(textures().get("too-wide.png")->empty());
    EXPECT_TRUE(logged("larger than 4096 on a side"));
    EXPECT_TRUE(textures().get("broken.png")->empty());

    engine::platform().reset();
    files().setSearchPaths({first.path()});
    EXPECT_EQ(textures().get("shop.png")->pixels().size(), 6u * 3 * 4) << "a reset cache decodes again";
}

TEST_F(AssetsTest, SpritesCutRectanglesAndSwapImages) {
    writeImage(first, "sprites.png", 64, 32);
    writeImage(first, "empty.png", 8, 8);
    auto sprite = Sprite::create("sprites.png", {16, 8, 10, 6});
    EXPECT_EQ(sprite->getContentSize(), (Size{10, 6}));
    EXPECT_EQ(sprite->getTextureRect(), (Rect{16, 8, 10, 6}));
    sprite->setTexture("empty.png");  // the rectangle becomes the whole new image
    EXPECT_EQ(sprite->getTextureRect(), (Rect{0, 0, 8, 8}));
    EXPECT_EQ(sprite->getContentSize(), (Size{8, 8}));
    DrawList list;
    sprite->visit(list, Affine{}, 1.0f);
    ASSERT_EQ(list.commands().size(), 1u);
    EXPECT_EQ(list.commands()[0].texture->name(), "empty.png");
}

TEST_F(AssetsTest, MissingOrMalformedImagesGiveEmptySpritesAndAreLogged) {
    first.write("broken.png", "\x89PNG\r\n\x1a\n but then nothing sensible");
    for (const char* file : {"absent.png", "broken.png"}) {
        SCOPED_TRACE(file);
        auto sprite = Sprite::create(file);
        ASSERT_NE(sprite->getTexture(), nullptr);
        EXPECT_TRUE(sprite->getTexture()->empty());
        EXPECT_EQ(sprite->getContentSize(), (Size{0, 0}));
        DrawList list;
        sprite->visit(list, Affine{}, 1.0f);
        EXPECT_TRUE(list.commands().empty());
        EXPECT_TRUE(logged(file));
    }
}

TEST_F(AssetsTest, LogAndStandardOutputAreSeparateChannels) {
    log("Max paths: %i", 12);
    log("two lines in one call\n");
    out() << "Seed: 42" << std::endl;
    auto lines = platform.logLines();
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[lines.size() - 2], "Max paths: 12");
    EXPECT_EQ(lines.back(), "two lines in one call");
    EXPECT_EQ(platform.printed(), "Seed: 42\n");
}

TEST_F(AssetsTest, NativeBridgeFindsOnlyWhatWasRegistered) {
    int calls = 0;
    bridge().registerStaticMethod("org/halcyra/Activity", "showAd", "()V", [&] { ++calls; });
    std::function<void()> method;
    EXPECT_FALSE(bridge().getStaticMethodInfo("org/halcyra/Activity", "hideAd", "()V", &method));
    EXPECT_FALSE(bridge().getStaticMethodInfo("org/halcyra/Activity", "showAd", "(I)V", &method));
    ASSERT_TRUE(bridge().getStaticMethodInfo("org/halcyra/Activity", "showAd", "()V", &method));
    method();
    EXPECT_EQ(calls, 1);
}

// What every test starts from: silent services from the backend's side, empty ones of the engine's.
TEST_F(AssetsTest, ResetLeavesSilentServicesAndEmptyCaches) {
    writeImage(first, "ship.png", 3, 2);
    files().addSearchPath(HALCYRA_ASSETS_DIR);
    auto texture = textures().get("ship.png");
    auto font = BMFont::load("fonts/score.fnt");
    ASSERT_TRUE(font);
    bridge().registerStaticMethod("org/halcyra/Activity", "showAd", "()V", [] {});
    setWallClock([] { return int64_t{42}; });
    settings().setInt("volume", 2);
    http().setBaseUrl("http://127.0.0.1:1");

    engine::platform().reset();

    EXPECT_EQ(engine::platform().renderer, nullptr);
    EXPECT_NE(engine::platform().audio, platform.audio);
    EXPECT_FALSE(settings().has("volume"));
    EXPECT_TRUE(files().getSearchPaths().empty());
    EXPECT_FALSE(bridge().getStaticMethodInfo("org/halcyra/Activity", "showAd", "()V", nullptr));
    EXPECT_NE(wallClockSeconds(), 42) << "the real clock is back";
    EXPECT_EQ(http().baseUrl(), "");
    files().setSearchPaths({first.path(), HALCYRA_ASSETS_DIR});
    EXPECT_NE(textures().get("ship.png"), texture) << "the cache was emptied, so the file is read again";
    EXPECT_NE(BMFont::load("fonts/score.fnt"), font);

    // the one silent audio engine: handles, no sound, and one line saying so
    int a = audio().play2d("sfx/teleport.mp3", false, 1.0f);
    int b = audio().play2d("sfx/powerup.mp3", false, 1.0f);
    EXPECT_GT(a, 0);
    EXPECT_GT(b, a);
    auto lines = platform.logLines();
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                            [](const std::string& l) { return l.find("sound is off") != std::string::npos; }),
              1);

    // no transport: a request fails, and the game hears so on the main thread
    std::string error;
    auto request = std::make_shared<HttpRequest>();
    request->url = "/config";
    request->callback = [&](HttpClient*, std::shared_ptr<HttpResponse> response) { error = response->error; };
    http().send(request);
    Director::instance().step();
    EXPECT_EQ(error, "no HTTP transport");
    ads().show("placement-1");  // nobody to show it to, and nothing breaks
    EXPECT_STREQ(AdsPlugin::actionName(AdActionType::Closed), "Closed");
}

}  // namespace
