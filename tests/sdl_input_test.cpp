// Desktop input: mouse and fingers in window pixels of a scaled, letterboxed window become
// touches in design units (presses in the bars are ignored); keys, typing and the wheel.
#include <gtest/gtest.h>

#include "engine/Events.h"
#include "engine/Platform.h"
#include "engine/ScrollView.h"
#include "engine/TextField.h"
#include "engine/headless/Headless.h"
#include "support/SdlTestSupport.h"

using namespace engine;
using namespace sdltest;

namespace {

// Queues hand-made SDL events and then runs a platform frame, so the whole way from SDL's queue to
// the engine's listeners and widgets is exercised. The helpers before the fixture each fill in and
// push events, which wait until the next frame handles them. open() builds the window and a scene
// whose listeners append what arrives to seen_, pressed_ and released_; the tests compare those
// records, or a widget's state, with what was pushed. A test that needs a widget sets extra_
// before open(), because the scene is built during that call. One test skips the window and calls
// the coordinate mapping directly.
struct Seen {
    char kind;  // 'b'egan, 'm'oved, 'e'nded
    Vec2f at;
};

// SDL copies the event into its queue, so the by-value parameter may go out of scope as soon as
// this returns.
void push(SDL_Event event) { SDL_PushEvent(&event); }

// SDL gives finger positions as fractions of the window from 0 to 1, not as pixels, so callers
// divide: pixel 185 of a 720-pixel window is passed as 185 / 720.
void finger(Uint32 type, SDL_FingerID id, float x, float y) {
    SDL_Event e{};
    e.type = type;
    e.tfinger.touchId = 1;
    e.tfinger.fingerId = id;
    e.tfinger.x = x;
    e.tfinger.y = y;
    push(e);
}

// The state follows from the type so that the two agree. The repeat field keeps the zero of the
// initialiser, which makes each event sent from here a fresh press or release; a repeat has to be
// built by hand.
void key(Uint32 type, SDL_Keycode sym, Uint16 mod = 0) {
    SDL_Event e{};
    e.type = type;
    e.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
    e.key.keysym.sym = sym;
    e.key.keysym.mod = mod;
    push(e);
}

void tap(Uint32 type_down, SDL_Keycode sym) {
    key(type_down, sym);
    key(SDL_KEYUP, sym);
}

// SDL_strlcpy cuts text that is longer than the event's fixed buffer and terminates it, so pass
// short strings.
void typed(const char* text) {
    SDL_Event e{};
    e.type = SDL_TEXTINPUT;
    SDL_strlcpy(e.text.text, text, sizeof e.text.text);
    push(e);
}

// A positive count turns the wheel up and a negative one down. The pointer position travels in the
// event itself, in window pixels from the top left, so no mouse motion has to be pushed first.
void wheel(int notches, int x, int y) {
    SDL_Event e{};
    e.type = SDL_MOUSEWHEEL;
    e.wheel.y = notches;
    e.wheel.direction = SDL_MOUSEWHEEL_NORMAL;
    e.wheel.mouseX = x;
    e.wheel.mouseY = y;
    push(e);
}

class SdlInputTest : public ::testing::Test {
protected:
    void SetUp() override { useOffscreenSdl(); }

    // A window of the given size; the scene records every touch and key that reaches it.
    void open(int width, int height, bool integer_scale = false) {
        auto options = testOptions(dir_.path(), width, height);
        options.integer_scale = integer_scale;
        platform_ = std::make_unique<sdl::SdlPlatform>(options, std::vector<std::string>{dir_.path()});
        ASSERT_TRUE(platform_->init());
        // The callback has to be in place before the launch below, which runs it: tests use the
        // widgets made by extra_ as soon as open() returns.
        app_.build = [this](Scene& scene) {
            auto touches = EventListenerTouchOneByOne::create();
            touches->onTouchBegan = [this](Touch* t) {
                seen_.push_back({'b', t->location});
                return true;
            };
            touches->onTouchMoved = [this](Touch* t) { seen_.push_back({'m', t->location}); };
            touches->onTouchEnded = [this](Touch* t) { seen_.push_back({'e', t->location}); };
            auto keys = EventListenerKeyboard::create();
            keys->onKeyPressed = [this](KeyCode code) { pressed_.push_back(code); };
            keys->onKeyReleased = [this](KeyCode code) { released_.push_back(code); };
            auto& events = Director::instance().getEventDispatcher();
            events.addEventListenerWithFixedPriority(touches, 1);
            events.addEventListenerWithFixedPriority(keys, 1);
            if (extra_) extra_(scene);
        };
        ASSERT_TRUE(app_.applicationDidFinishLaunching());
    }
    // For frames after which the game goes on. A frame expected to end it returns false and must
    // be called on platform_ directly.
    void frame() { ASSERT_TRUE(platform_->frame(app_)); }

    // Declared first, so destroyed last: the platform was given this folder's path and goes before
    // it.
    TempDir dir_;
    TestApp app_;
    std::unique_ptr<sdl::SdlPlatform> platform_;
    std::function<void(Scene&)> extra_;
    std::vector<Seen> seen_;
    std::vector<KeyCode> pressed_, released_;
};

// Each case is one press. For 720 x 1000 the scale is min(720 / 480, 1000 / 800) = 1.25 and the
// picture is 600 wide, leaving 60 pixels a side. Pixel (185, 125) is then x = (185 - 60) / 1.25 =
// 100 and, as design y grows upwards, y = 800 - 125 / 1.25 = 700.
TEST_F(SdlInputTest, MousePressesMapToDesignUnitsAndBarsAreIgnored) {
    struct Case {
        const char* window;
        int width, height;
        bool integer_scale;
        int x, y;
        // When false, no touch at all may arrive and the design point is not looked at.
        bool inside;
        Vec2f design;
    };
    const Case cases[] = {
        // 1.25x, 60-pixel bars left and right
        {"720x1000", 720, 1000, false, 185, 125, true, {100, 700}},
        {"720x1000", 720, 1000, false, 60, 999, true, {0, 0.8f}},
        {"720x1000", 720, 1000, false, 30, 500, false, {}},
        {"720x1000", 720, 1000, false, 700, 500, false, {}},
        // 1x, 100-pixel bars above and below
        {"480x1000", 480, 1000, false, 240, 500, true, {240, 400}},
        {"480x1000", 480, 1000, false, 240, 50, false, {}},
        {"480x1000", 480, 1000, false, 240, 960, false, {}},
        // integer scaling: 2x (not 2.08x), the picture centred at (20, 50)
        {"1000x1700 integer", 1000, 1700, true, 220, 250, true, {100, 700}},
        {"1000x1700 integer", 1000, 1700, true, 10, 800, false, {}},
        {"1000x1700 integer", 1000, 1700, true, 500, 1660, false, {}},
        {"1000x1700", 1000, 1700, false, 220, 250, true, {105.6f, 688}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.window) + " at " + std::to_string(c.x) + "," + std::to_string(c.y));
        // open() makes the new platform before its assignment would destroy the old one, so the
        // last case's window is torn down here first.
        platform_.reset();
        seen_.clear();
        // One pixel shows what integer scaling changes: (220, 250) in 1000 x 1700 gives (100, 700)
        // at 2x, but (105.6, 688) at 1000 / 480 = 2.083x, where the picture fills the width and
        // the bars above and below are 16.7 pixels.
        open(c.width, c.height, c.integer_scale);
        sdltest::pushMouse(SDL_MOUSEBUTTONDOWN, c.x, c.y);
        frame();
        if (!c.inside) {
            EXPECT_TRUE(seen_.empty());
            continue;
        }
        ASSERT_EQ(seen_.size(), 1u);
        EXPECT_EQ(seen_[0].kind, 'b');
        EXPECT_NEAR(seen_[0].at.x, c.design.x, 0.1);
        EXPECT_NEAR(seen_[0].at.y, c.design.y, 0.1);
    }
}

TEST(SdlInputGeometry, HighDpiWindowsMapThroughThePixelLetterbox) {
    // Window coordinates in points, the drawing in pixels at twice that: same design point.
    sdl::SdlInput input;
    input.setGeometry(360, 500, 720, 1000, false);
    Vec2f design;
    // 92.5 and 62.5 points are pixels 185 and 125, which the 720 x 1000 case above maps to the
    // same design point.
    ASSERT_TRUE(input.toDesign(92.5f, 62.5f, &design));
    EXPECT_NEAR(design.x, 100, 0.01);
    EXPECT_NEAR(design.y, 700, 0.01);
    EXPECT_FALSE(input.toDesign(15, 250, &design)) << "the left bar, 30 pixels = 15 points wide";
    // With integer scaling the bars come from the pixel size: 2x in 1000 x 1700 pixels.
    input.setGeometry(500, 850, 1000, 1700, true);
    ASSERT_TRUE(input.toDesign(110, 125, &design));
    EXPECT_NEAR(design.x, 100, 0.01);
    EXPECT_NEAR(design.y, 700, 0.01);
}

// Once a press has begun inside the picture, moves over a bar are not dropped but held to the
// edge, and a release there still ends the touch. Pixel 5 lies 55 pixels left of the picture and
// so reports x = 0. Five events go in and four records come out.
TEST_F(SdlInputTest, DragMovesAndEndsTheTouchEvenOverTheBars) {
    open(720, 1000);
    sdltest::pushMouse(SDL_MOUSEBUTTONDOWN, 185, 125);
    sdltest::pushMouse(SDL_MOUSEMOTION, 310, 250);  // design (200, 600)
    sdltest::pushMouse(SDL_MOUSEMOTION, 5, 250);  // into the left bar: held at the edge
    sdltest::pushMouse(SDL_MOUSEBUTTONUP, 5, 250);
    sdltest::pushMouse(SDL_MOUSEMOTION, 310, 250);  // no button held: nothing
    frame();
    ASSERT_EQ(seen_.size(), 4u);
    EXPECT_EQ(seen_[1].kind, 'm');
    EXPECT_NEAR(seen_[1].at.x, 200, 0.1);
    EXPECT_NEAR(seen_[1].at.y, 600, 0.1);
    EXPECT_EQ(seen_[2].kind, 'm');
    EXPECT_NEAR(seen_[2].at.x, 0, 0.1);
    EXPECT_EQ(seen_[3].kind, 'e');
    EXPECT_NEAR(seen_[3].at.x, 0, 0.1);
}

TEST_F(SdlInputTest, OnlyTheFirstFingerIsFollowed) {
    open(720, 1000);
    finger(SDL_FINGERDOWN, 7, 185 / 720.0f, 125 / 1000.0f);
    // This point is inside the picture, so only its coming second can keep it out.
    finger(SDL_FINGERDOWN, 8, 0.5f, 0.5f);  // a second finger while the first is down
    finger(SDL_FINGERMOTION, 8, 0.6f, 0.6f);
    finger(SDL_FINGERMOTION, 7, 310 / 720.0f, 250 / 1000.0f);
    finger(SDL_FINGERUP, 8, 0.6f, 0.6f);
    finger(SDL_FINGERUP, 7, 310 / 720.0f, 250 / 1000.0f);
    // Finger 7 is up by now, so this one could be followed; pixel 30 is inside the 60-pixel bar
    // and is refused for that alone.
    finger(SDL_FINGERDOWN, 9, 30 / 720.0f, 0.5f);  // in a bar
    frame();
    ASSERT_EQ(seen_.size(), 3u);
    EXPECT_EQ(seen_[0].kind, 'b');
    EXPECT_NEAR(seen_[0].at.x, 100, 0.1);
    EXPECT_NEAR(seen_[0].at.y, 700, 0.1);
    EXPECT_EQ(seen_[1].kind, 'm');
    EXPECT_NEAR(seen_[1].at.x, 200, 0.1);
    EXPECT_EQ(seen_[2].kind, 'e');
}

// Two SDL keys share KeyCode::Back, and Caps Lock arrives as Other instead of being dropped.
TEST_F(SdlInputTest, KeysBecomeKeyCodes) {
    open(480, 800);
    const std::pair<SDL_Keycode, KeyCode> cases[] = {
        {SDLK_ESCAPE, KeyCode::Escape},
        {SDLK_BACKSPACE, KeyCode::Back},
        {SDLK_AC_BACK, KeyCode::Back},
        {SDLK_LEFT, KeyCode::LeftArrow},
        {SDLK_RIGHT, KeyCode::RightArrow},
        {SDLK_UP, KeyCode::UpArrow},
        {SDLK_DOWN, KeyCode::DownArrow},
        {SDLK_RETURN, KeyCode::Enter},
        {SDLK_SPACE, KeyCode::Space},
        {SDLK_a, KeyCode::A},
        {SDLK_z, KeyCode::Z},
        {SDLK_7, KeyCode::Num7},
        {SDLK_F1, KeyCode::F1},
        {SDLK_CAPSLOCK, KeyCode::Other},
    };
    // All taps wait in the queue and one frame handles them in order, so record i belongs to case
    // i.
    for (auto [sym, code] : cases) tap(SDL_KEYDOWN, sym);
    frame();
    ASSERT_EQ(pressed_.size(), std::size(cases));
    ASSERT_EQ(released_.size(), std::size(cases));
    for (size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(pressed_[i], cases[i].second) << "key " << i;
        EXPECT_EQ(released_[i], cases[i].second) << "key " << i;
    }
}

// Passed on like ordinary presses, Alt+Enter would be recorded as Enter and the held key as
// LeftArrow.
TEST_F(SdlInputTest, FullscreenKeysAndKeyRepeatDoNotReachTheGame) {
    open(480, 800);
    tap(SDL_KEYDOWN, SDLK_F11);
    key(SDL_KEYDOWN, SDLK_RETURN, KMOD_LALT);
    SDL_Event repeat{};
    repeat.type = SDL_KEYDOWN;
    repeat.key.repeat = 1;
    repeat.key.keysym.sym = SDLK_LEFT;
    push(repeat);
    frame();
    EXPECT_TRUE(pressed_.empty());
}

TEST_F(SdlInputTest, TypingGoesToTheFocusedFieldUntilEnterLeavesIt) {
    std::shared_ptr<TextField> field;
    extra_ = [&](Scene& scene) {
        field = TextField::create("???", "", 18);
        field->setMaxLength(5);
        field->setMaxLengthEnabled(true);
        field->setTouchSize({160, 30});
        field->setPosition(240, 400);
        scene.addChild(field);
    };
    open(480, 800);
    typed("NO");  // nothing has focus yet
    // Queued after the text, so the focus comes too late for it. At 480 x 800 the scale is 1 and
    // window (240, 400) is the field's centre.
    sdltest::pushMouse(SDL_MOUSEBUTTONDOWN, 240, 400);
    sdltest::pushMouse(SDL_MOUSEBUTTONUP, 240, 400);
    frame();
    EXPECT_EQ(field->getString(), "");
    ASSERT_TRUE(field->hasFocus());
    // SDL sends typed text only while its text input is on, so gaining focus has to start it and
    // losing focus, checked at the end, has to stop it.
    EXPECT_TRUE(SDL_IsTextInputActive());

    typed("AB");
    typed("CD");
    typed("EF");  // would pass the 5-character limit: refused
    tap(SDL_KEYDOWN, SDLK_BACKSPACE);
    frame();
    // AB and CD make four characters. EF would make six and is refused whole, not cut to E, so the
    // backspace removes D.
    EXPECT_EQ(field->getString(), "ABC");
    EXPECT_TRUE(pressed_.empty()) << "the field keeps the keyboard to itself";

    tap(SDL_KEYDOWN, SDLK_RETURN);
    frame();
    EXPECT_FALSE(field->hasFocus());
    // With the focus gone the same key goes to the game as Back, and typed text goes nowhere. The
    // single record also shows that the Enter which left the field was not passed on.
    tap(SDL_KEYDOWN, SDLK_BACKSPACE);
    typed("X");
    frame();
    EXPECT_EQ(field->getString(), "ABC");
    ASSERT_EQ(pressed_.size(), 1u);
    EXPECT_EQ(pressed_[0], KeyCode::Back);
    EXPECT_FALSE(SDL_IsTextInputActive());
}

// Leaving the field uses the key up: if the listeners saw it too, one press would do two things.
TEST_F(SdlInputTest, EscapeLeavesTheFieldWithoutGoingBack) {
    std::shared_ptr<TextField> field;
    extra_ = [&](Scene& scene) {
        field = TextField::create("", "", 18);
        field->setTouchSize({160, 30});
        field->setPosition(240, 400);
        scene.addChild(field);
    };
    open(480, 800);
    // Gives the focus without a click, so the Escape tap is the only input here.
    field->attachWithIME();
    tap(SDL_KEYDOWN, SDLK_ESCAPE);
    frame();
    EXPECT_FALSE(field->hasFocus());
    EXPECT_TRUE(pressed_.empty());
}

// The view covers design x 20 to 120 and y 200 to 300, which at scale 1 is window y 500 to 600. So
// (70, 550) is its middle, and (300, 550) misses it to the right at the same height.
TEST_F(SdlInputTest, WheelScrollsTheViewUnderThePointer) {
    std::shared_ptr<ScrollView> view;
    extra_ = [&](Scene& scene) {
        view = ScrollView::create({100, 100});
        view->setPosition(20, 200);
        view->setInnerContainerSize({100, 500});
        view->setTouchEnabled(true);
        scene.addChild(view);
    };
    open(480, 800);
    wheel(-1, 300, 550);  // elsewhere
    frame();
    EXPECT_FLOAT_EQ(view->getScrolledPercentVertical(), 0);
    wheel(-1, 70, 550);  // over the view: down by one notch
    frame();
    float down = view->getScrolledPercentVertical();
    EXPECT_GT(down, 0);
    wheel(2, 70, 550);  // back up past the top: clamped
    frame();
    EXPECT_FLOAT_EQ(view->getScrolledPercentVertical(), 0);
}

TEST_F(SdlInputTest, MinimiseFreezesAndPausesRestoreResumes) {
    open(480, 800);
    // Made after open(), so its list holds no calls from start-up and the counts below start at
    // zero.
    auto audio = std::make_shared<headless::RecordingAudio>();
    engine::platform().audio = audio;
    auto window_event = [&](SDL_WindowEventID id) {
        SDL_Event e{};
        e.type = SDL_WINDOWEVENT;
        e.window.event = id;
        e.window.windowID = SDL_GetWindowID(platform_->window());
        push(e);
    };
    window_event(SDL_WINDOWEVENT_MINIMIZED);
    // A minimised window still has a successful frame, as the loop must go on to see the restore
    // event.
    frame();
    EXPECT_FALSE(Director::instance().isAnimating());
    EXPECT_TRUE(platform_->minimised());
    EXPECT_EQ(app_.backgrounds, 0) << "minimising is not leaving the game";
    ASSERT_EQ(audio->calls.size(), 1u);
    EXPECT_EQ(audio->calls[0].kind, headless::RecordingAudio::Call::Kind::PauseAll);

    window_event(SDL_WINDOWEVENT_RESTORED);
    frame();
    EXPECT_TRUE(Director::instance().isAnimating());
    EXPECT_EQ(app_.foregrounds, 1);
    ASSERT_EQ(audio->calls.size(), 2u);
    EXPECT_EQ(audio->calls[1].kind, headless::RecordingAudio::Call::Kind::ResumeAll);
}

TEST_F(SdlInputTest, ClosingTheWindowRunsTheBackgroundHandlerAndEnds) {
    open(480, 800);
    frame();
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.event = SDL_WINDOWEVENT_CLOSE;
    push(e);
    // Called directly because frame() insists on true.
    EXPECT_FALSE(platform_->frame(app_));
    EXPECT_EQ(app_.backgrounds, 1);
    EXPECT_TRUE(Director::instance().hasEnded());
}

}  // namespace
