// The desktop's controls on the real game through the SDL backend: the keyboard through the
// menus and in play, typing a name, the mouse (hover, no finger lift, the click that only
// brings the window back), a virtual gamepad plugged in and out, and the window losing focus.
#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "engine/Director.h"
#include "engine/DrawList.h"
#include "engine/Files.h"
#include "engine/Label.h"
#include "engine/Settings.h"
#include "engine/Sprite.h"
#include "engine/TextField.h"
#include "fx/Audio.h"
#include "fx/Particle.h"
#include "ships/Bullet.h"
#include "ships/Ship.h"
#include "ships/Weapon.h"
#include "support/SdlGame.h"
#include "support/VirtualPad.h"

using namespace sdltest;
using Kind = engine::headless::RecordingAudio::Call::Kind;

namespace {

// These are points in the 480 by 800 scene, with y counted from the bottom. The tests pass the
// same points to click, mouse and widget_at, so a menu entry that moves must be moved here too.
const Vec2f kNewGame{240, 445}, kNextPage{440, 444}, kPreviousPage{40, 444}, kHelp{240, 356}, kSettings{240, 278},
    kExit{240, 86}, kMenuContinue{240, 512}, kAbout{240, 208};

// The tests drive the game through simulated input from SdlGame and read the result back from live
// state. These helpers look up the focused widget, the player and the audio log anew on each call,
// so they stay right when a screen or a run is replaced. player() needs a run to exist.
class SdlControls : public SdlGame {
protected:
    std::shared_ptr<Button> focused() { return node().input.focus.focused(); }
    Ship& player() { return *app_.level->player; }
    // Menu → quick help → play, with the keyboard.
    void start_with_keys() {
        press(SDLK_DOWN);  // shows the cursor on NEW GAME
        // The ASSERT macros need a function that returns void, and a failure here ends only this
        // helper, not the test that called it.
        ASSERT_EQ(focused(), widget_at(kNewGame));
        press(SDLK_RETURN);
        ASSERT_EQ(state(), STATE_HELP);
        press(SDLK_RETURN);  // the quick help's Continue
        ASSERT_EQ(state(), STATE_PLAYING);
    }
    // Returns the signed distance covered while the key is held for 20 frames, plus one frame in
    // which the release takes effect. y grows upwards, so a move up is positive. Each call starts
    // where the last one left the ship.
    float moved_by(SDL_Keycode sym, bool horizontal) {
        float before = horizontal ? player().x : player().y;
        key(SDL_KEYDOWN, sym);
        frames(20);
        key(SDL_KEYUP, sym);
        frames(1);
        return (horizontal ? player().x : player().y) - before;
    }
    // An empty log answers Play, which keeps back() off an empty list and still fails a comparison
    // with PauseAll or ResumeAll.
    Kind last_audio_call() { return audio_->calls.empty() ? Kind::Play : audio_->calls.back().kind; }
};

// Pixels of the cursor's gold line in the band just outside a widget's picture.
int gold_around(const engine::Texture& shot, const Button& button) {
    int gold = 0;
    // The picture's rows count from the top and the scene's y from the bottom, hence 800 - y. A
    // 100 by 40 button at (240, 356) gives left 190 and top 800 - 356 - 20 = 424. This holds only
    // for a shot at one pixel per scene unit.
    int left = static_cast<int>(button.position.x - button.size.x / 2),
        top = static_cast<int>(800 - button.position.y - button.size.y / 2);
    for (int y = top - 10; y < top + button.size.y + 10; ++y)
        for (int x = left - 10; x < left + button.size.x + 10; ++x) {
            // The button's own rectangle is left out, so gold in its artwork can't pass for the
            // cursor. Only the 10-pixel band around it counts.
            bool inside = x >= left && x < left + button.size.x && y >= top && y < top + button.size.y;
            if (!inside && near(pixel(shot, x, y), {255, 214, 90, 255}, 10)) ++gold;
        }
    return gold;
}

}  // namespace

TEST_F(SdlControls, TheKeyboardWalksTheMenuStartsARunSteersAndPauses) {
    press(SDLK_DOWN);
    EXPECT_EQ(focused(), widget_at(kNewGame)) << "the first key shows the cursor on the first entry";
    press(SDLK_DOWN);
    // The page arrows lie one unit lower than NEW GAME (444 against 445), yet Down must pass them
    // by and reach HELP.
    ASSERT_EQ(focused(), widget_at(kHelp));
    auto picture = shot("menu-cursor.png");
    EXPECT_GT(gold_around(*picture, *focused()), 300) << "the cursor is drawn around HELP";
    // Zero, not merely few: nothing of the cursor may stay behind on the entry it has left.
    EXPECT_EQ(gold_around(*picture, *widget_at(kNewGame)), 0);

    press(SDLK_UP);
    press(SDLK_RIGHT);
    ASSERT_EQ(focused(), widget_at(kNextPage));
    press(SDLK_SPACE);
    EXPECT_EQ(node().menu.menu_page, 1);
    EXPECT_EQ(focused(), widget_at(kNextPage)) << "the cursor stays on the arrow while the page changes";
    // A step back and a step forward must cancel out, whichever widget lies between.
    press(SDLK_TAB, KMOD_SHIFT);
    press(SDLK_TAB);
    EXPECT_EQ(focused(), widget_at(kNextPage));
    // The first Left leaves the arrow for the middle of the menu, and the second reaches the arrow
    // on the other side.
    press(SDLK_LEFT);
    press(SDLK_LEFT);
    ASSERT_EQ(focused(), widget_at(kPreviousPage));
    press(SDLK_RETURN);
    EXPECT_EQ(node().menu.menu_page, 0);
    press(SDLK_RIGHT);
    ASSERT_EQ(focused(), widget_at(kNewGame));
    press(SDLK_RETURN);
    ASSERT_EQ(state(), STATE_HELP);
    // Three widgets have been activated by now, two page arrows and NEW GAME, but the sound may
    // have played only once.
    EXPECT_EQ(plays_of("sfx/confirm.mp3"), 1);
    press(SDLK_RETURN);
    ASSERT_EQ(state(), STATE_PLAYING);

    EXPECT_GT(moved_by(SDLK_d, true), 20);
    EXPECT_LT(moved_by(SDLK_a, true), -20);
    EXPECT_GT(moved_by(SDLK_w, false), 20);
    EXPECT_LT(moved_by(SDLK_s, false), -20);
    // The arrow key that moved the cursor on the menu must steer the ship once play has begun.
    EXPECT_GT(moved_by(SDLK_RIGHT, true), 20);

    press(SDLK_ESCAPE);
    EXPECT_EQ(state(), STATE_PAUSED);
    EXPECT_EQ(focused(), widget_at({240, 128})) << "the pause screen opens with the cursor on Continue";
    press(SDLK_ESCAPE);
    EXPECT_EQ(state(), STATE_PLAYING);
}

TEST_F(SdlControls, EscapeOnTheMenuOnlyPointsAtExit) {
    press(SDLK_ESCAPE);
    EXPECT_EQ(state(), STATE_MENU);
    EXPECT_EQ(focused(), widget_at(kExit));
    EXPECT_FALSE(engine::Director::instance().hasEnded());
    // The cursor is already on EXIT here, so this key must not choose the entry it stands on.
    press(SDLK_BACKSPACE);
    EXPECT_FALSE(engine::Director::instance().hasEnded());
}

TEST_F(SdlControls, TypingOpensTheNameFieldEnterKeepsTheNameEscapeDropsIt) {
    click(kSettings.x, kSettings.y);
    ASSERT_EQ(state(), STATE_CONFIG);
    // This reference serves only until Enter closes the screen. After the settings are opened
    // again, the test reads name_field anew, so it doesn't depend on the old field living on.
    auto& field = *node().overlays.name_field;
    EXPECT_FALSE(field.hasFocus());
    // SDL reports a key and the text it makes as separate events, so each letter is sent as key
    // down, text, key up. D also steers in play, and here it must only type. The first element
    // names std::pair and so sets the type for the others.
    for (auto [sym, text] : {std::pair{SDLK_z, "Z"}, {SDLK_e, "E"}, {SDLK_d, "D"}}) {
        key(SDL_KEYDOWN, sym);
        type(text);
        key(SDL_KEYUP, sym);
    }
    EXPECT_TRUE(field.hasFocus()) << "typing without a click";
    EXPECT_EQ(field.getString(), "ZED");
    press(SDLK_RETURN);
    EXPECT_EQ(state(), STATE_MENU) << "Enter keeps the name and closes the settings";
    EXPECT_EQ(node().overlays.name, "ZED");
    EXPECT_EQ(platform_->settings()->getString("name"), "ZED");

    click(kSettings.x, kSettings.y);
    // Text alone, with no key event, must be enough to open the field. The result is "Q" and not
    // "ZEDQ", so the field starts empty although a name is kept.
    type("Q");
    EXPECT_EQ(node().overlays.name_field->getString(), "Q");
    press(SDLK_ESCAPE);
    EXPECT_EQ(state(), STATE_CONFIG) << "the first Escape only abandons the typing";
    EXPECT_EQ(node().overlays.name_field->getString(), "");
    press(SDLK_ESCAPE);
    EXPECT_EQ(state(), STATE_MENU);
    EXPECT_EQ(node().overlays.name, "ZED");
}

TEST_F(SdlControls, TheSettingsScreenSetsMusicAndEffectsLevelsByMouseAndKeys) {
    const Vec2f kMusicUp{400, 462}, kEffectsDown{300, 402};
    click(kSettings.x, kSettings.y);
    ASSERT_EQ(state(), STATE_CONFIG);
    // Three steps down from 10 make 7.
    for (int i = 0; i < 3; ++i) click(kEffectsDown.x, kEffectsDown.y);
    EXPECT_EQ(node().overlays.effects_level, 7);
    EXPECT_EQ(node().overlays.effects_label->getString(), "7");
    // The default of -1 is no valid level, so a setting that was never written can't pass for a
    // stored one.
    EXPECT_EQ(platform_->settings()->getInt("effects_level", -1), 7);
    // the next press is heard at the new level: switch volume 0.3, master 0.5, effects 0.7
    audio_->calls.clear();
    click(kEffectsDown.x, kEffectsDown.y);
    ASSERT_FALSE(audio_->plays().empty());
    // The press sounds at the level it finds, 7, before its own step down to 6: 0.3 * 0.5 * 0.7 =
    // 0.105.
    EXPECT_FLOAT_EQ(audio_->plays().back().volume, 0.3f * 0.5f * 0.7f);
    EXPECT_EQ(node().overlays.effects_level, 6);

    // the keyboard reaches the arrows like any other widget; the top step holds
    for (int i = 0; i < 12 && focused() != widget_at(kMusicUp); ++i) press(SDLK_TAB);
    // The loop gives up after 12 Tabs, so an arrow that can't be reached fails here instead of
    // hanging the test.
    ASSERT_EQ(focused(), widget_at(kMusicUp));
    press(SDLK_RETURN);
    EXPECT_EQ(node().overlays.music_level, 10);
    // Up is now pressed a second time at the top. If presses beyond 10 were counted unseen, the
    // four steps down would end at 8, not 6.
    click(kMusicUp.x, kMusicUp.y);
    for (int i = 0; i < 4; ++i) click(kMusicUp.x - 100, kMusicUp.y);
    EXPECT_EQ(node().overlays.music_level, 6);
    EXPECT_EQ(node().overlays.music_label->getString(), "6");
    EXPECT_EQ(platform_->settings()->getInt("music_level", -1), 6);
    EXPECT_FLOAT_EQ(app_.node()->audio->music_mix, 0.6f);
    shot("settings-levels.png");
}

TEST_F(SdlControls, TheHelpPagesShowTheControlsOfTheDeviceInUse) {
    // Reads the texture's name from the panel on each call, so it follows the page as it changes.
    // The checks search within the name because it may carry a folder.
    auto page = [&] { return node().hud.panel->getTexture()->name(); };
    click(kHelp.x, kHelp.y);
    ASSERT_EQ(state(), STATE_HELP);
    // The click that opened the page makes the mouse the device in use.
    EXPECT_NE(page().find("help-mouse.png"), std::string::npos) << page();
    press(SDLK_DOWN);
    EXPECT_NE(page().find("help-keys.png"), std::string::npos) << "a key turns the open page: " << page();
    shot("help-keys.png");
    press(SDLK_ESCAPE);
    ASSERT_EQ(state(), STATE_MENU);

    ASSERT_EQ(focused(), widget_at(kNewGame)) << "back on the menu, the cursor starts on its first entry";
    press(SDLK_RETURN);  // the first run opens on the quick help
    ASSERT_EQ(state(), STATE_HELP);
    EXPECT_NE(page().find("quickhelp-keys.png"), std::string::npos) << page();
}

TEST_F(SdlControls, OverlaysCoverTheWorldWhichIsDimmedBehindThem) {
    start_with_keys();
    frames(400);  // mid-wave: enemies and bullets on screen

    // Both lambdas share this list by reference: index_of searches whatever collectScene put there
    // last, so the scene must be collected before any index is asked for.
    engine::DrawList list;
    auto index_of = [&](const engine::Node* node) {
        for (size_t i = 0; i < list.commands().size(); ++i)
            if (list.commands()[i].node == node) return static_cast<long>(i);
        // The long suffix matters: every return in a lambda without a stated return type must have
        // the same type, and the other one gives a long.
        return -1L;
    };
    auto expect_covered = [&](const char* picture) {
        SCOPED_TRACE(picture);
        // the world as it stands now, held, so no address of a gone sprite can come back as a widget's
        std::set<std::shared_ptr<engine::Node>> held;
        std::set<const engine::Node*> world;
        auto& level = *app_.level;
        for (auto& ship : level.ships) held.insert(ship->sprite);
        for (auto& bullet : level.bullets) held.insert(bullet->sprite);
        for (auto& particle : level.particles) held.insert(particle->sprite);
        for (auto& node : held)
            if (node) world.insert(node.get());
        ASSERT_GT(world.size(), 5u) << "the wave is under way";
        engine::collectScene(engine::Director::instance().getRunningScene(), list);
        // A node's place in the list stands for its drawing order, later over earlier. The veil
        // must come after the world and the panel after the veil.
        long veil = index_of(node().hud.veil.get()), panel = index_of(node().hud.panel.get());
        ASSERT_GE(veil, 0) << "the world is dimmed";
        EXPECT_GT(panel, veil);
        // Finds the topmost piece of the world. With the world at 0 to 40, the veil at 41 and the
        // panel at 42, this is 40 and passes; a bullet at 43 would make it 43 and fail.
        long last_world = -1;
        for (size_t i = 0; i < list.commands().size(); ++i)
            if (world.count(list.commands()[i].node)) last_world = static_cast<long>(i);
        EXPECT_GE(last_world, 0) << "the world is still there, behind";
        EXPECT_LT(last_world, veil) << "nothing of the world is drawn over the panel: z "
                                    << (last_world >= 0 ? list.commands()[last_world].node->getLocalZOrder() : 0);
        shot(picture);
    };
    press(SDLK_ESCAPE);
    ASSERT_EQ(state(), STATE_PAUSED);
    expect_covered("pause-mid-wave.png");
    click(240, 277);  // SETTINGS
    ASSERT_EQ(state(), STATE_CONFIG);
    expect_covered("settings-from-pause.png");
    press(SDLK_ESCAPE);  // as the settings' Continue does, back to play
    ASSERT_EQ(state(), STATE_PLAYING);
    engine::collectScene(engine::Director::instance().getRunningScene(), list);
    // This relies on collectScene refilling the list rather than adding to it, or the veil
    // collected for the last screen would still be found.
    EXPECT_EQ(index_of(node().hud.veil.get()), -1) << "play is not dimmed";

    press(SDLK_ESCAPE);
    click(240, 399);  // MENU
    ASSERT_EQ(state(), STATE_MENU);
    // The run must outlive the return to the menu: expect_covered still reads app_.level and
    // expects its sprites behind the panel.
    expect_covered("menu-from-pause.png");
}

TEST_F(SdlControls, ThePlayersShotsAreHeardAtAnEvenPaceAndEverySoundPlayedIsShipped) {
    start_with_keys();
    frames(300);
    int shots = plays_of(kShotSound);
    EXPECT_GT(shots, 10) << "the guns fire by themselves";
    // One sound may come at the start and one more after each full gap. If the gap were 10 frames,
    // 300 frames would allow 300 / 10 + 1 = 31.
    EXPECT_LE(shots, 300 / static_cast<int>(LevelNode::kShotSoundGap) + 1) << "several guns, one chirp at a time";
    for (auto& call : audio_->plays())
        EXPECT_TRUE(engine::files().isFileExist(call.file)) << call.file << " is played but not among the assets";
    EXPECT_GT(plays_of("sfx/confirm.mp3") + plays_of("sfx/press.mp3"), 0) << "the menu's keys were heard";
}

TEST_F(SdlControls, TheMouseHoversSteersFromUnderThePointerAndAFocusingClickIsFree) {
    mouse(SDL_MOUSEMOTION, kAbout.x, kAbout.y);
    auto about = widget_at(kAbout);
    EXPECT_EQ(about->highlighted, 1);
    EXPECT_EQ(about->sprite->getColor(), about->hover_colour);
    mouse(SDL_MOUSEMOTION, 100, 600);
    EXPECT_EQ(about->highlighted, 0);

    click(kMenuContinue.x, kMenuContinue.y);  // no run to continue: refused
    EXPECT_EQ(plays_of("sfx/deny.mp3"), 1);
    click(kNewGame.x, kNewGame.y);
    click(240, 48);  // the quick help's Continue
    ASSERT_EQ(state(), STATE_PLAYING);

    // pressed on the ship and dragged to the bottom edge: it follows all the way, for free
    int hp = player().hp;
    // The press lands on the ship itself, so there is no distance to jump and no hit points are
    // lost.
    mouse(SDL_MOUSEBUTTONDOWN, player().x, player().y);
    // The pointer goes down 10 units a frame, giving the ship a frame to follow each step. The
    // loop stops above 2, and the last move, to 1, comes after it.
    for (float y = player().y; y > 2; y -= 10) {
        mouse(SDL_MOUSEMOTION, 240, y);
        frames(1);
    }
    mouse(SDL_MOUSEMOTION, 240, 1);
    frames(2);
    EXPECT_LT(player().y, 40) << "the ship reaches the bottom of the field";
    EXPECT_NEAR(player().x, 240, 1);
    mouse(SDL_MOUSEBUTTONUP, 240, 1);
    EXPECT_EQ(player().hp, hp);

    // the window goes away and comes back: play waits, and the click that focuses it is nobody's
    window(SDL_WINDOWEVENT_FOCUS_LOST, 1000);
    EXPECT_EQ(state(), STATE_PAUSED);
    window(SDL_WINDOWEVENT_FOCUS_GAINED, 2000);
    // The last argument is the event's time in milliseconds. This click comes 50 ms after the
    // focus returned and is swallowed; the one at 3000 comes a full second after and counts. The
    // limit lies somewhere between.
    click(240, 400, 2050);  // the pause screen's MENU lies there
    EXPECT_EQ(state(), STATE_PAUSED);
    click(240, 128, 3000);  // Continue, deliberately
    ASSERT_EQ(state(), STATE_PLAYING);
    EXPECT_EQ(player().hp, hp);

    // a deliberate far click during play still jumps the ship there, at its cost
    click(440, 700, 4000);
    // hp still holds the value from before the drag, so the drag and the pause cost nothing and
    // this jump alone accounts for the loss.
    EXPECT_LT(player().hp, hp);
    EXPECT_NEAR(player().x, 440, 1);
}

TEST_F(SdlControls, LeavingTheWindowPausesPlayAndItsSound) {
    start_with_keys();
    int wave = app_.level->wave_id;
    window(SDL_WINDOWEVENT_FOCUS_LOST, 100);
    EXPECT_EQ(state(), STATE_PAUSED);
    EXPECT_EQ(last_audio_call(), Kind::PauseAll);
    frames(600);
    EXPECT_EQ(app_.level->wave_id, wave) << "no wave goes by while the player is away";
    window(SDL_WINDOWEVENT_FOCUS_GAINED, 20000);
    // Sound and play come back separately: the focus resumes the audio, while the game stays
    // paused until a key is pressed.
    EXPECT_EQ(last_audio_call(), Kind::ResumeAll);
    EXPECT_EQ(state(), STATE_PAUSED) << "back, the game waits for the player";

    press(SDLK_ESCAPE);
    ASSERT_EQ(state(), STATE_PLAYING);
    // No focus event is sent this time, so minimizing must pause the game by itself.
    window(SDL_WINDOWEVENT_MINIMIZED, 30000);
    EXPECT_EQ(state(), STATE_PAUSED);
    EXPECT_EQ(last_audio_call(), Kind::PauseAll);
    window(SDL_WINDOWEVENT_RESTORED, 40000);
    frames(1);
    EXPECT_EQ(state(), STATE_PAUSED);
    EXPECT_EQ(last_audio_call(), Kind::ResumeAll);
}

TEST_F(SdlControls, AGamepadPluggedInLaterWalksTheMenuSteersByHowFarTheStickIsPushedAndPauses) {
    EXPECT_EQ(platform_->input().gamepads().connected(), 0);
    VirtualPad pad;
    ASSERT_TRUE(pad.ready()) << SDL_GetError();
    // The backend learns of the new pad while frames run, so the count is read only after them.
    frames(2);
    ASSERT_EQ(platform_->input().gamepads().connected(), 1);
    // The button is held for two frames and released for two, so the game sees both the press and
    // the release before the next tap.
    auto tap = [&](SDL_GameControllerButton button) {
        pad.set(button, true);
        frames(2);
        pad.set(button, false);
        frames(2);
    };
    tap(SDL_CONTROLLER_BUTTON_DPAD_DOWN);
    EXPECT_EQ(focused(), widget_at(kNewGame));
    tap(SDL_CONTROLLER_BUTTON_DPAD_DOWN);
    EXPECT_EQ(focused(), widget_at(kHelp));
    tap(SDL_CONTROLLER_BUTTON_DPAD_UP);
    tap(SDL_CONTROLLER_BUTTON_A);
    ASSERT_EQ(state(), STATE_HELP);
    tap(SDL_CONTROLLER_BUTTON_A);
    ASSERT_EQ(state(), STATE_PLAYING);

    // half way past the dead zone is half speed; all the way is full speed
    const float dead = engine::sdl::SdlGamepads::kDeadZone;
    // Speed is measured from the edge of the dead zone, not from the centre. Were the dead zone
    // 0.2, the stick would go to 0.2 + 0.8 * 0.5 = 0.6, and (0.6 - 0.2) / 0.8 is half speed.
    pad.axis(SDL_CONTROLLER_AXIS_LEFTX, static_cast<Sint16>((dead + (1 - dead) * 0.5f) * 32767));
    frames(30);
    EXPECT_NEAR(player().vx, player().speed / 2, player().speed / 20);
    pad.axis(SDL_CONTROLLER_AXIS_LEFTX, 32767);
    frames(30);
    EXPECT_NEAR(player().vx, player().speed, player().speed / 20);
    // The axis reaches one step further to the left than to the right, -32768 against 32767, and
    // must still mean full speed.
    pad.axis(SDL_CONTROLLER_AXIS_LEFTX, -32768);
    frames(30);
    EXPECT_NEAR(player().vx, -player().speed, player().speed / 20);
    pad.axis(SDL_CONTROLLER_AXIS_LEFTX, 3000);  // inside the dead zone: the ship comes to rest
    frames(30);
    // 3000 / 32767 is about 0.09 of the full push. The speed must be exactly 0, with no slow drift
    // left over.
    EXPECT_EQ(player().vx, 0);

    tap(SDL_CONTROLLER_BUTTON_START);
    EXPECT_EQ(state(), STATE_PAUSED);
    tap(SDL_CONTROLLER_BUTTON_START);
    EXPECT_EQ(state(), STATE_PLAYING);
    // B does the same as Start here: it pauses play and also leaves the pause.
    tap(SDL_CONTROLLER_BUTTON_B);
    EXPECT_EQ(state(), STATE_PAUSED);
    tap(SDL_CONTROLLER_BUTTON_B);
    EXPECT_EQ(state(), STATE_PLAYING);

    pad.axis(SDL_CONTROLLER_AXIS_LEFTY, -32768);  // up, held while the pad is pulled out
    frames(2);
    // SDL's vertical axis is negative upwards, while the game's stick is positive upwards, so the
    // sign is turned on the way.
    EXPECT_GT(node().input.stick.y, 0.9f);
    // The axis is never brought back to the centre, so the stick has to be cleared because the pad
    // is gone.
    pad.unplug();
    frames(2);
    EXPECT_EQ(platform_->input().gamepads().connected(), 0);
    EXPECT_EQ(node().input.stick, Vec2f(0, 0)) << "an unplugged pad stops steering";
}

// Whole-number scaling is a row of the settings screen like the sound levels: the mouse, the
// keys and the pad each switch it, the picture follows at once and the settings file keeps it.
TEST_F(SdlControls, TheSettingsScreenSwitchesIntegerScalingByMouseKeysAndPad) {
    const Vec2f kOff{300, 192}, kOn{400, 192};
    // -1 tells a setting that was never written from a stored 0, which means off.
    auto stored = [&] { return platform_->settings()->getInt(engine::sdl::SdlPlatform::kIntegerScaleKey, -1); };
    auto shown = [&] { return node().overlays.scale_label->getString(); };
    click(kSettings.x, kSettings.y);
    ASSERT_EQ(state(), STATE_CONFIG);
    // shown() goes through this label, so a missing one must end the test here.
    ASSERT_TRUE(node().overlays.scale_label);
    EXPECT_EQ(shown(), "OFF");
    shot("settings-integer-scale.png");

    click(kOn.x, kOn.y);
    EXPECT_EQ(shown(), "ON");
    EXPECT_TRUE(engine::Director::instance().integerScale());
    EXPECT_EQ(stored(), 1);

    for (int i = 0; i < 12 && focused() != widget_at(kOff); ++i) press(SDLK_TAB);
    ASSERT_EQ(focused(), widget_at(kOff));
    press(SDLK_RETURN);
    EXPECT_EQ(shown(), "OFF");
    EXPECT_EQ(stored(), 0);

    VirtualPad pad;
    ASSERT_TRUE(pad.ready()) << SDL_GetError();
    frames(2);
    pad.set(SDL_CONTROLLER_BUTTON_DPAD_RIGHT, true);
    frames(2);
    pad.set(SDL_CONTROLLER_BUTTON_DPAD_RIGHT, false);
    frames(2);
    // The pad takes the cursor over where the keyboard left it, on OFF, and one step right reaches
    // ON.
    ASSERT_EQ(focused(), widget_at(kOn)) << "the pad moves the cursor along the row";
    pad.set(SDL_CONTROLLER_BUTTON_A, true);
    frames(2);
    pad.set(SDL_CONTROLLER_BUTTON_A, false);
    frames(2);
    EXPECT_EQ(shown(), "ON");
    EXPECT_EQ(stored(), 1);

    press(SDLK_ESCAPE);  // closing the screen keeps the choice
    ASSERT_EQ(state(), STATE_MENU);
    click(kSettings.x, kSettings.y);
    // shown() asks for the label again, so this reads the reopened screen and not the one that was
    // closed.
    EXPECT_EQ(shown(), "ON");
}
