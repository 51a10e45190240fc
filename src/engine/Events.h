#pragma once
// Input: one-touch-at-a-time touches in design units, keyboard, tilt, the mouse pointer's
// hover and a gamepad.
#include <functional>
#include <memory>
#include <vector>

#include "engine/Math.h"

namespace engine {

class Node;

enum class KeyCode {
    None,
    Back,
    Escape,
    Enter,
    Backspace,
    Tab,
    Space,
    LeftArrow,
    RightArrow,
    UpArrow,
    DownArrow,
    F1,
    F2,
    F3,
    F4,
    F5,
    F6,
    F7,
    F8,
    F9,
    F10,
    F11,
    F12,
    A,
    B,
    C,
    D,
    E,
    F,
    G,
    H,
    I,
    J,
    K,
    L,
    M,
    N,
    O,
    P,
    Q,
    R,
    S,
    T,
    U,
    V,
    W,
    X,
    Y,
    Z,
    Num0,
    Num1,
    Num2,
    Num3,
    Num4,
    Num5,
    Num6,
    Num7,
    Num8,
    Num9,
    BackTab,  // Tab with Shift held
    Other,
};

// The kind of device an event came from, so the game can show the matching controls.
enum class InputDevice { Touch, Mouse, Keyboard, Gamepad };

enum class GamepadButton {
    A,
    B,
    X,
    Y,
    Back,
    Start,
    LeftShoulder,
    RightShoulder,
    DPadUp,
    DPadDown,
    DPadLeft,
    DPadRight,
};

struct Touch {
    int id = 0;
    Vec2f location;  // design units
    Vec2f start_location;  // where the touch began
    Vec2f previous_location;
    InputDevice device = InputDevice::Touch;  // a finger, or the mouse's left button
};

// One input event as a backend feeds it: what a replay records and plays back.
struct InputEvent {
    enum class Kind {
        TouchBegan,
        TouchMoved,
        TouchEnded,
        TouchCancelled,
        KeyPressed,
        KeyReleased,
        MouseMoved,
        GamepadPressed,
        GamepadReleased,
        GamepadStick
    };
    Kind kind = Kind::TouchBegan;
    int touch_id = 0;
    Vec2f point;  // design units (touches, the hovering pointer), or the stick's -1..1 (stick)
    KeyCode key = KeyCode::None;  // keys only
    InputDevice device = InputDevice::Touch;  // what began a touch: a finger or the mouse
    GamepadButton button = GamepadButton::A;  // gamepad buttons only
    bool operator==(const InputEvent&) const = default;
};

struct Acceleration {
    double x = 0, y = 0, z = 0, timestamp = 0;
};

class EventListener {
public:
    virtual ~EventListener() = default;
    bool enabled = true;
    // Internal bookkeeping of the dispatcher.
    Node* scene_graph_node = nullptr;
    int fixed_priority = 0;
    uint64_t order = 0;
    bool removed = false;
};

class EventListenerTouchOneByOne : public EventListener {
public:
    static std::shared_ptr<EventListenerTouchOneByOne> create();
    // Returning true claims the touch: moved/ended/cancelled then go to this listener only.
    std::function<bool(Touch*)> onTouchBegan;
    std::function<void(Touch*)> onTouchMoved;
    std::function<void(Touch*)> onTouchEnded;
    std::function<void(Touch*)> onTouchCancelled;
    // Claims are always exclusive, so every claiming listener swallows; kept for callers that set it.
    bool swallow_touches = false;
};

class EventListenerKeyboard : public EventListener {
public:
    static std::shared_ptr<EventListenerKeyboard> create();
    std::function<void(KeyCode)> onKeyPressed;
    std::function<void(KeyCode)> onKeyReleased;
};

// The pointer moving with no button held (a mouse hovering), in design units.
class EventListenerMouse : public EventListener {
public:
    static std::shared_ptr<EventListenerMouse> create();
    std::function<void(Vec2f)> onMouseMoved;
};

class EventListenerGamepad : public EventListener {
public:
    static std::shared_ptr<EventListenerGamepad> create();
    std::function<void(GamepadButton)> onButtonPressed;
    std::function<void(GamepadButton)> onButtonReleased;
    // The left stick, each axis -1..1 with y up, the dead zone already taken out.
    std::function<void(Vec2f)> onStick;
};

class EventListenerAcceleration : public EventListener {
public:
    static std::shared_ptr<EventListenerAcceleration> create(std::function<void(const Acceleration&)> callback);
    std::function<void(const Acceleration&)> onAcceleration;
};

// Delivers input to listeners. Order: fixed priorities below 0 (ascending), then
// scene-graph listeners front-most node first, then fixed priorities above 0 (ascending).
// Only one touch is tracked at a time; others are ignored until it ends. Scene-graph
// listeners hear events only while their node is in the running scene, and go away with it.
// Listeners may be added or removed from inside a handler.
class EventDispatcher {
public:
    void addEventListenerWithSceneGraphPriority(const std::shared_ptr<EventListener>& listener, Node* node);
    void addEventListenerWithFixedPriority(const std::shared_ptr<EventListener>& listener, int priority);
    void removeEventListener(const std::shared_ptr<EventListener>& listener);
    void removeEventListenersForNode(Node* node);
    void removeAllEventListeners();
    // No listeners, no tilt, and the device in use forgotten: as at start.
    void reset();
    void setAccelerometerEnabled(bool on) { accelerometer_enabled_ = on; }
    bool isAccelerometerEnabled() const { return accelerometer_enabled_; }

    // Fed by the backends (and by tests), in design units.
    void touchBegan(int id, Vec2f p, InputDevice device = InputDevice::Touch) {
        InputEvent event{InputEvent::Kind::TouchBegan, id, p, KeyCode::None};
        event.device = device;
        feed(event);
    }
    void touchMoved(int id, Vec2f p) { feed({InputEvent::Kind::TouchMoved, id, p, KeyCode::None}); }
    void touchEnded(int id, Vec2f p) { feed({InputEvent::Kind::TouchEnded, id, p, KeyCode::None}); }
    void touchCancelled(int id) { feed({InputEvent::Kind::TouchCancelled, id, {}, KeyCode::None}); }
    void keyPressed(KeyCode code) { feed({InputEvent::Kind::KeyPressed, 0, {}, code}); }
    void keyReleased(KeyCode code) { feed({InputEvent::Kind::KeyReleased, 0, {}, code}); }
    void mouseMoved(Vec2f p) { feed({InputEvent::Kind::MouseMoved, 0, p, KeyCode::None}); }
    void gamepadPressed(GamepadButton button) { feedButton(InputEvent::Kind::GamepadPressed, button); }
    void gamepadReleased(GamepadButton button) { feedButton(InputEvent::Kind::GamepadReleased, button); }
    void gamepadStick(Vec2f stick) { feed({InputEvent::Kind::GamepadStick, 0, stick, KeyCode::None}); }
    void acceleration(const Acceleration& a);
    bool touchActive() const { return active_touch_ != nullptr; }
    // The device of the latest touch, key, hover or gamepad event (touch until there is one).
    InputDevice lastDevice() const { return last_device_; }

    // Hears every event just before the listeners do (a replay recorder); empty: nobody.
    void setObserver(std::function<void(const InputEvent&)> observer) { observer_ = std::move(observer); }
    // While set, what the backends feed goes here instead of to the game (a replay being
    // watched takes the keys and the mouse for its own controls); deliver() still reaches it.
    void setInterceptor(std::function<void(const InputEvent&)> interceptor) { interceptor_ = std::move(interceptor); }
    const std::function<void(const InputEvent&)>& interceptor() const { return interceptor_; }
    // Hands one event to the listeners, past any interceptor.
    void deliver(const InputEvent& event);

private:
    void feed(const InputEvent& event);
    void feedButton(InputEvent::Kind kind, GamepadButton button) {
        InputEvent event{kind, 0, {}, KeyCode::None};
        event.button = button;
        feed(event);
    }
    void beginTouch(int id, Vec2f p, InputDevice device);
    void moveTouch(int id, Vec2f p);
    void endTouch(int id, Vec2f p);
    void cancelTouch(int id);
    void pressKey(KeyCode code);
    void releaseKey(KeyCode code);
    void hover(Vec2f p);
    void pressButton(GamepadButton button);
    void releaseButton(GamepadButton button);
    void pushStick(Vec2f stick);
    std::vector<std::shared_ptr<EventListener>> ordered() const;
    // Calls `deliver` on every live listener of type L in dispatch order; listeners removed
    // meanwhile are skipped and swept afterwards.
    template <class L, class F>
    void each(F deliver);
    void prune();
    // Hands the tracked touch to its owner; `last` ends the tracking first.
    void deliverTouch(std::function<void(Touch*)> EventListenerTouchOneByOne::*handler, bool last);

    std::vector<std::shared_ptr<EventListener>> listeners_;
    std::shared_ptr<EventListenerTouchOneByOne> active_touch_;
    Touch touch_;
    uint64_t next_order_ = 0;
    bool accelerometer_enabled_ = false;
    InputDevice last_device_ = InputDevice::Touch;
    int dispatching_ = 0;  // nesting depth: removal only marks while above 0
    std::function<void(const InputEvent&)> observer_;
    std::function<void(const InputEvent&)> interceptor_;
};

}  // namespace engine
