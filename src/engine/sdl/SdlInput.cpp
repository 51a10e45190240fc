/*
 * Translates SDL events into calls on the Director's event dispatcher, the focused text field or a
 * scroll view. Mouse and fingers share one touch: press opens it, move and release act only while
 * it is open, and touch_down_ decides which device holds it. Window points pass through toDesign,
 * so setGeometry has to follow each size change for presses to land where things are drawn. Keys
 * go to the focused field first and become key codes only when no field wants them; the text
 * itself arrives separately, through typed.
 */
#include "engine/sdl/SdlInput.h"

#include <algorithm>

#include "engine/Director.h"
#include "engine/ScrollView.h"
#include "engine/TextField.h"

namespace engine::sdl {

namespace {

constexpr float kWheelStep = 40;  // design units per wheel notch

// Walks the running scene in drawing order; the last hit is the front-most.
template <typename T>
T* frontMostAt(Node* node, Vec2f design, T* found) {
    // A hidden node ends the walk here, so its whole subtree is skipped, including children that
    // are visible themselves.
    if (!node->isVisible()) return found;
    if (auto* typed = dynamic_cast<T*>(node)) {
        Vec2f local = node->convertToNodeSpace(design);
        Size size = node->getContentSize();
        if (local.x >= 0 && local.y >= 0 && local.x <= size.width && local.y <= size.height) found = typed;
    }
    // Children come after their parent and later siblings after earlier ones, so each new hit
    // replaces the last. Passing `found` down keeps an earlier hit when a subtree has none.
    for (const auto& child : node->getChildren()) found = frontMostAt<T>(child.get(), design, found);
    return found;
}

template <typename T>
T* atPoint(Vec2f design) {
    const auto& scene = Director::instance().getRunningScene();
    return scene ? frontMostAt<T>(scene.get(), design, nullptr) : nullptr;
}

}  // namespace

ScrollView* scrollViewAt(Vec2f design) {
    ScrollView* view = atPoint<ScrollView>(design);
    // The enabled check follows the search: a front-most view with touch disabled gives null, and
    // an enabled one behind it is not tried.
    return view && view->isTouchEnabled() ? view : nullptr;
}

void SdlInput::setGeometry(int window_width, int window_height, int output_width, int output_height,
                           bool integer_scale) {
    // Sizes are held to at least 1 because toDesign divides by the window size.
    window_w_ = std::max(1, window_width);
    window_h_ = std::max(1, window_height);
    output_w_ = std::max(1, output_width);
    output_h_ = std::max(1, output_height);
    integer_scale_ = integer_scale;
}

// Scales window coordinates to output pixels first: with a 480-wide window on a 960-pixel output,
// x = 120 becomes pixel 240.
bool SdlInput::toDesign(float window_x, float window_y, Vec2f* design) const {
    // The letterbox is laid out in pixels, so integer scaling matches what is drawn.
    Vec2f pixel{window_x * output_w_ / window_w_, window_y * output_h_ / window_h_};
    return Director::instance().windowToDesign(pixel, output_w_, output_h_, design, integer_scale_);
}

// For touches already under way: the inside-or-outside answer is dropped and the point held to the
// design's edges, so a drag to x = -12 reports 0 and the touch still gets its end.
Vec2f SdlInput::designClamped(Vec2f window) const {
    Vec2f design;
    toDesign(window.x, window.y, &design);
    Size size = Director::instance().getDesignResolution();
    return {std::clamp(design.x, 0.0f, size.width), std::clamp(design.y, 0.0f, size.height)};
}

bool SdlInput::handle(const SDL_Event& event) {
    if (gamepads_.handle(event)) return true;
    switch (event.type) {
    case SDL_MOUSEBUTTONDOWN:
        // SDL can also report a finger as a mouse; those copies are skipped, since the finger
        // cases below handle the same contact.
        if (event.button.which != SDL_TOUCH_MOUSEID && event.button.button == SDL_BUTTON_LEFT) mouseDown(event.button);
        return true;
    case SDL_MOUSEMOTION:
        if (event.motion.which == SDL_TOUCH_MOUSEID || finger_active_) return true;
        if (touch_down_)
            move({float(event.motion.x), float(event.motion.y)});
        else
            hover({float(event.motion.x), float(event.motion.y)});
        return true;
    case SDL_MOUSEBUTTONUP:
        // While a finger holds the touch, letting go of the mouse button must not end it.
        if (event.button.which != SDL_TOUCH_MOUSEID && event.button.button == SDL_BUTTON_LEFT && !finger_active_) {
            if (swallowed_press_)
                swallowed_press_ = false;
            else
                release({float(event.button.x), float(event.button.y)});
        }
        return true;
    case SDL_FINGERDOWN:
        if (!touch_down_) {
            // SDL gives finger positions as fractions of the window: 0.5 across a 480-wide window
            // is x = 240.
            press({event.tfinger.x * window_w_, event.tfinger.y * window_h_}, InputDevice::Touch);
            // press refuses a point in the bars, so the finger is adopted only if the touch really
            // began.
            if (touch_down_) {
                finger_active_ = true;
                finger_ = event.tfinger.fingerId;
            }
        }
        return true;
    case SDL_FINGERMOTION:
        if (finger_active_ && event.tfinger.fingerId == finger_)
            move({event.tfinger.x * window_w_, event.tfinger.y * window_h_});
        return true;
    case SDL_FINGERUP:
        if (finger_active_ && event.tfinger.fingerId == finger_) {
            release({event.tfinger.x * window_w_, event.tfinger.y * window_h_});
            finger_active_ = false;
        }
        return true;
    case SDL_MOUSEWHEEL:
        wheel(event.wheel);
        return true;
    case SDL_KEYDOWN:
    case SDL_KEYUP:
        key(event.key);
        return true;
    case SDL_TEXTINPUT:
        typed(event.text.text);
        return true;
    default:
        return false;
    }
}

void SdlInput::setFocus(bool focused, Uint32 ticks) {
    // Only the change from away to focused sets the time, so a repeated report does not extend the
    // wait. Tick 0 is stored as 1 because 0 means the focus never went.
    if (focused && !focused_) focus_back_at_ = std::max<Uint32>(ticks, 1);
    focused_ = focused;
}

void SdlInput::mouseDown(const SDL_MouseButtonEvent& event) {
    // The press that brings the window back (before or just after the focus arrives) is not
    // meant for the game: on the play field it would cost hit points.
    bool just_back = focus_back_at_ != 0 && event.timestamp - focus_back_at_ < kFocusClickMs;
    // With focus back at tick 1000, a press at 1200 is swallowed (200 < 300) and one at 1300 goes
    // through. During an open touch nothing is marked as swallowed; press ignores the extra button
    // itself.
    if (!touch_down_ && (!focused_ || just_back)) {
        swallowed_press_ = true;
        return;
    }
    press({float(event.x), float(event.y)}, InputDevice::Mouse);
}

void SdlInput::press(Vec2f window, InputDevice device) {
    if (touch_down_) return;
    Vec2f design;
    // touch_down_ stays false here, so the moves and the release that follow a refused press start
    // nothing.
    if (!toDesign(window.x, window.y, &design)) return;  // a press in the bars
    touch_down_ = true;
    Director::instance().getEventDispatcher().touchBegan(0, design, device);
}

void SdlInput::move(Vec2f window) {
    if (!touch_down_) return;
    Director::instance().getEventDispatcher().touchMoved(0, designClamped(window));
}

void SdlInput::release(Vec2f window) {
    if (!touch_down_) return;
    // Cleared before the dispatch, so a listener that asks touchDown() already sees the touch as
    // over.
    touch_down_ = false;
    Director::instance().getEventDispatcher().touchEnded(0, designClamped(window));
}

void SdlInput::hover(Vec2f window) {
    Vec2f design;
    if (toDesign(window.x, window.y, &design)) Director::instance().getEventDispatcher().mouseMoved(design);
}

void SdlInput::wheel(const SDL_MouseWheelEvent& event) {
    Vec2f design;
    if (!toDesign(float(event.mouseX), float(event.mouseY), &design)) return;
    // A flipped wheel reports the opposite sign, which is undone here. One notch up (y = 1) then
    // scrolls by -40.
    int notches = event.direction == SDL_MOUSEWHEEL_FLIPPED ? -event.y : event.y;
    // Wheel up shows what is above: the content moves down.
    if (ScrollView* view = scrollViewAt(design)) view->scrollBy(-notches * kWheelStep);
}

// Keys that arrive as typing too (printable, no Ctrl or Alt).
static bool typesText(const SDL_Keysym& keysym) {
    // The range is the ASCII codes from space to z; Return, Backspace, Escape and the arrows lie
    // outside it.
    return keysym.sym >= SDLK_SPACE && keysym.sym <= SDLK_z && !(keysym.mod & (KMOD_CTRL | KMOD_ALT));
}

void SdlInput::key(const SDL_KeyboardEvent& event) {
    auto& dispatcher = Director::instance().getEventDispatcher();
    const bool down = event.type == SDL_KEYDOWN;
    // Checked before the focus: the field has already let go of the keyboard, so this release
    // would otherwise reach the game without its press.
    if (!down && event.keysym.sym == swallowed_key_) {
        swallowed_key_ = SDLK_UNKNOWN;
        return;
    }
    // Comes before the repeat filter, so holding Backspace keeps deleting in a field while held
    // keys reach the game once.
    if (TextField* field = TextField::focused()) {
        typeInto(*field, event);
        return;
    }
    if (down && event.repeat) return;
    // With a field that typing opens, a letter is the start of a name, not a command.
    if (TextField::typingTarget() && typesText(event.keysym)) return;
    KeyCode code = keyCode(event.keysym.sym, event.keysym.mod);
    if (code == KeyCode::None) return;
    if (down)
        dispatcher.keyPressed(code);
    else
        dispatcher.keyReleased(code);
}

// The focused field owns the keyboard; releases still pass so no key sticks.
void SdlInput::typeInto(TextField& field, const SDL_KeyboardEvent& event) {
    const SDL_Keycode sym = event.keysym.sym;
    if (event.type == SDL_KEYUP) {
        KeyCode code = keyCode(sym, event.keysym.mod);
        // Backspace and printable keys edit the text here, so their releases are kept from the
        // game.
        if (code != KeyCode::None && sym != SDLK_BACKSPACE && !typesText(event.keysym))
            Director::instance().getEventDispatcher().keyReleased(code);
        return;
    }
    if (sym == SDLK_BACKSPACE) {
        field.deleteBackward();
    } else if (sym == SDLK_ESCAPE) {
        // Escape abandons what was typed; the screen stays until the next Escape
        field.setString("");
        field.detachWithIME();
        swallowed_key_ = sym;
    } else if (sym == SDLK_RETURN || sym == SDLK_KP_ENTER) {
        // Marked before confirm runs, as that may change the screen; the key's release comes only
        // later.
        swallowed_key_ = sym;
        field.detachWithIME();
        auto confirm = field.onReturn;  // a copy: confirming may remove the field
        if (confirm) confirm();
    }
}

void SdlInput::typed(const char* text) {
    TextField* field = TextField::focused();
    // The first text typed focuses the waiting field and is then inserted, so its first letter is
    // not lost.
    if (!field && (field = TextField::typingTarget())) field->attachWithIME();
    if (field) field->insertText(text);
}

KeyCode SdlInput::keyCode(SDL_Keycode key, Uint16 modifiers) {
    // Relies on KeyCode listing letters, digits and function keys in SDL's order: c is two past a,
    // so it gives A + 2.
    if (key >= SDLK_a && key <= SDLK_z) return KeyCode(int(KeyCode::A) + (key - SDLK_a));
    if (key >= SDLK_0 && key <= SDLK_9) return KeyCode(int(KeyCode::Num0) + (key - SDLK_0));
    if (key >= SDLK_F1 && key <= SDLK_F12) return KeyCode(int(KeyCode::F1) + (key - SDLK_F1));
    switch (key) {
    case SDLK_ESCAPE:
        return KeyCode::Escape;
    case SDLK_BACKSPACE:
    case SDLK_AC_BACK:
        return KeyCode::Back;
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
        return KeyCode::Enter;
    case SDLK_TAB:
        return modifiers & KMOD_SHIFT ? KeyCode::BackTab : KeyCode::Tab;
    case SDLK_SPACE:
        return KeyCode::Space;
    case SDLK_LEFT:
        return KeyCode::LeftArrow;
    case SDLK_RIGHT:
        return KeyCode::RightArrow;
    case SDLK_UP:
        return KeyCode::UpArrow;
    case SDLK_DOWN:
        return KeyCode::DownArrow;
    case SDLK_UNKNOWN:
        return KeyCode::None;
    default:
        // Unlisted keys are still dispatched, as Other; only None makes key() drop the event.
        return KeyCode::Other;
    }
}

}  // namespace engine::sdl
