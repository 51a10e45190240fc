// What a finished run sends to the score server: the check hash, the form, the ship object.
#include <json/json.h>

#include "meta/MD5.h"
#include "meta/ScoreSubmission.h"
#include "scores_fixture.h"
#include "ships/Hardpoint.h"
#include "ships/Weapon.h"

// An input and its digest in lower-case hex. MD5 pads with one byte and an 8-byte length up to a
// multiple of 64: 55 bytes fill one block exactly (55 + 1 + 8), 56 spill into a second, and 64 are
// a full block followed by one of padding alone.
struct Digest {
    std::string text, hex;
};

// RFC 1321's test suite, then the padding boundaries and bytes above 0x7f.
const Digest DIGESTS[] = {
    {"", "d41d8cd98f00b204e9800998ecf8427e"},
    {"a", "0cc175b9c0f1b6a831c399e269772661"},
    {"abc", "900150983cd24fb0d6963f7d28e17f72"},
    {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
    {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
    {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "d174ab98d277d9f5a5611c2c9f419d9f"},
    {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
     "57edf4a22be3c955ac49da2e2107b67a"},
    {std::string(55, 'a'), "ef1772b6dff9a122358552954ad0df65"},
    {std::string(56, 'a'), "3b0c8ac703f828b04c6c197006d17218"},
    {std::string(64, 'a'), "014842d480b571495a4a0363793f7367"},
    {"\xff\x80", "8a72eb04e26e12be58f5dee1e5280efd"},
};

TEST(Md5, MatchesTheReferenceDigests) {
    for (const Digest& digest : DIGESTS) {
        // The free function and the class must agree. A failure names the input by its length,
        // since the last one is not printable text.
        EXPECT_EQ(md5(digest.text), digest.hex) << digest.text.size() << " bytes";
        EXPECT_EQ(MD5(digest.text).hexdigest(), digest.hex);
    }
}

// The run both form tests start from, with no day set. 2.5 has an exact binary form, so it prints
// as 2.500000, and the ship's text ends in a newline that the form must keep.
static RunReport ace_run() {
    RunReport run;
    run.name = "ACE";
    run.level = 3;
    run.score = 1500;
    run.version = "v1.6.0";
    run.time_played = 2.5f;
    run.ship = "{\"player\":{}}\n";
    return run;
}

TEST(ScoreSubmission, TheTimeIsQuotedInTheHashedTextOnly) {
    RunReport run = ace_run();
    // This text is what gets hashed. The body then puts the hash between the version and the time,
    // writes the time without quotes, and adds the ship, which the hash does not cover.
    EXPECT_EQ(score_submission::check_text(run), "name=ACE&level=3&score=1500&version=v1.6.0&time_played=\"2.500000\"");
    EXPECT_EQ(score_submission::body(run),
              "name=ACE&level=3&score=1500&version=v1.6.0&hash=7716dafb295553f58601503958d90f39"
              "&time_played=2.500000&ship={\"player\":{}}\n");
}

TEST(ScoreSubmission, ADailyRunNamesItsDayInBoth) {
    RunReport run = ace_run();
    run.daily = true;
    run.day = "2026-12-23";
    // The day comes last in the hashed text but before the ship in the body. The expected hash is
    // computed with md5, which has its own test against fixed digests.
    std::string check = "name=ACE&level=3&score=1500&version=v1.6.0&time_played=\"2.500000\"&daily=2026-12-23";
    EXPECT_EQ(score_submission::check_text(run), check);
    EXPECT_EQ(score_submission::body(run), "name=ACE&level=3&score=1500&version=v1.6.0&hash=" + md5(check) +
                                               "&time_played=2.500000&daily=2026-12-23&ship={\"player\":{}}\n");
}

using Submission = ScoresFixture;

TEST_F(Submission, TheEndOfARunPostsTheFormWithThePlayersShip) {
    play_with_player();
    node->change_state(STATE_GAME_OVER);
    end_run("ACE", 3, 1500);
    node->run.time_played = 2.5f;
    answer_config();
    node->retrieve_scores(true);
    auto& http = *session.platform.http;
    ASSERT_TRUE(http.waitForRequests(2));
    engine::HttpRequest request = http.requests()[1].request;
    EXPECT_EQ(request.url, "/allscores");
    EXPECT_EQ(request.type, engine::HttpRequest::Type::POST);
    // Name, level, score, version and time equal those of ace_run, and the ship is not hashed, so
    // the same literal hash holds here whatever ship the player flies.
    const std::string head =
        "name=ACE&level=3&score=1500&version=v1.6.0&hash=7716dafb295553f58601503958d90f39"
        "&time_played=2.500000&ship=";
    ASSERT_EQ(request.body.substr(0, head.size()), head);
    std::string ship = request.body.substr(head.size());
    // The sent ship must match a fresh save of the player byte for byte, so nothing may change the
    // player between the submission and this line.
    EXPECT_EQ(ship, Json::FastWriter().write([&] {
        Json::Value document;
        document["player"] = level->player->save();
        return document;
    }()));
    // The comparison above has save() on both sides and would accept whatever it writes; parsing
    // the text checks the single member and a known value on their own.
    Json::Value document;
    ASSERT_TRUE(Json::Reader().parse(ship, document, false));
    EXPECT_EQ(document.getMemberNames(), std::vector<std::string>{"player"});
    EXPECT_EQ(document["player"]["max_hp"].asInt(), 100);
}

TEST_F(Submission, TheTablesFromTheMenuAreOnlyAskedFor) {
    answer_config();
    node->change_state(STATE_SCORES);
    // False means no run is submitted: the same address is asked with GET and an empty body.
    node->retrieve_scores(false);
    auto& http = *session.platform.http;
    ASSERT_TRUE(http.waitForRequests(2));
    engine::HttpRequest request = http.requests()[1].request;
    EXPECT_EQ(request.url, "/allscores");
    EXPECT_EQ(request.type, engine::HttpRequest::Type::GET);
    EXPECT_EQ(request.body, "");
}

using ShipObject = ScoresFixture;

TEST_F(ShipObject, AShipOfItsOwnDesignCarriesTheWholeDesign) {
    auto ship = make_ship(99.5f, 20.25f, 0);
    ship->colors = {Rgba8{1, 2, 3, 255}, Rgba8{}, Rgba8{250, 0, 7, 128}};
    ship->name = "Kestrel";
    // Leaves the one mount below as the ship's only one. It is saved as x, y, weapon type and
    // upgrade level, here [-4,6,5,2].
    ship->hardpoints.clear();
    auto mount = std::make_shared<Hardpoint>();
    mount->x = -4;
    mount->y = 6;
    mount->weapon = std::make_shared<Weapon>();
    mount->weapon->type_id = 5;
    mount->weapon->upgrade_level = 2;
    ship->hardpoints.push_back(mount);
    // Set on the level, not the ship, yet it appears among the ship's saved members.
    level->lives_used = 1;
    session.platform.clearOutput();

    // a distinct value per member, so that no two can trade places unseen
    ship->id = 41;
    ship->activated = 1;
    ship->power = 7;
    ship->vx = 3;
    ship->vy = -2;
    ship->rotation = 180;
    ship->value = 250;
    ship->max_hp = 120;
    ship->hp = 90;
    ship->stagger = 1;
    ship->speed = 14000;
    ship->tier = 2;
    ship->type = 3;
    ship->path_id = 4;
    ship->max_weapons = 6;
    ship->point_index = 5;
    ship->size_x = 12;
    ship->size_y = 10;
    std::string text = Json::FastWriter().write(ship->save());
    // Comparing the whole text catches a missing or an extra member too. Keys come out sorted by
    // name, so the order of the assignments does not matter, and 99.5 and 20.25 are exact in
    // binary, so they print without rounding.
    EXPECT_EQ(text,
              "{\"activated\":1,\"active\":1,\"colors\":[[1,2,3,255],[0,0,0,0],[250,0,7,128]],\"faction\":0,"
              "\"hp\":90,\"id\":41,\"lives_used\":1,\"max_hp\":120,\"max_weapons\":6,\"name\":\"Kestrel\","
              "\"path_id\":4,\"point_index\":5,\"power\":7,\"rotation\":180,\"size_x\":12,\"size_y\":10,"
              "\"speed\":14000,\"stagger\":1,\"tier\":2,\"type\":3,\"value\":250,\"vx\":3,\"vy\":-2,"
              "\"weapons\":[[-4,6,5,2]],\"x\":99.5,\"y\":20.25}\n");
    EXPECT_TRUE(printed_has("Size: 3\n"));
}

TEST_F(ShipObject, AWaveCloneIsNamedByItsTemplate) {
    auto ship = make_ship(10, 700, 1);
    ship->clone_of = 2;
    // Sixteen colours are set so that their absence from the saved object shows the clone leaves
    // them out.
    ship->colors.assign(16, Rgba8{});
    Json::Value object = ship->save();
    // With clone_of set, only the template's number and these few members of the clone itself are
    // saved; design values such as colors, max_hp and weapons are not repeated.
    EXPECT_EQ(object.getMemberNames(),
              (std::vector<std::string>{"activated", "active", "clone_of", "id", "name", "point_index", "x", "y"}));
    EXPECT_EQ(object["clone_of"].asInt(), 2);
    EXPECT_DOUBLE_EQ(object["y"].asDouble(), 700.0);
}
