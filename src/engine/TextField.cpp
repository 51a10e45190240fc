/*
 * Holds the text of a one-line entry field and decides which field the keyboard belongs to. Two
 * pointers shared by all fields record the focused field and the one that opens on typing, so
 * giving either role to a field takes it from the previous holder. Touches move the focus through
 * a scene graph listener, and drawing is handed to the draw list.
 */
#include "engine/TextField.h"

#include "engine/Director.h"
#include "engine/DrawList.h"
#include "engine/Events.h"
#include "engine/Utf8.h"

namespace engine {

namespace {
TextField* focused_field = nullptr;
TextField* typing_target = nullptr;

// A single-line field keeps no line breaks.
std::string singleLine(std::string text) {
    std::erase_if(text, [](char c) { return c == '\n' || c == '\r'; });
    return text;
}
}  // namespace

TextField::TextField() { setAnchorPoint({0.5f, 0.5f}); }

// Both shared pointers are raw, so a dying field must clear those that name it; they would dangle
// otherwise.
TextField::~TextField() {
    detachWithIME();
    setOpensOnTyping(false);
}

std::shared_ptr<TextField> TextField::create(const std::string& placeholder, const std::string& font_file,
                                             float font_size) {
    auto field = std::make_shared<TextField>();
    field->placeholder_ = placeholder;
    field->font_file_ = font_file;
    field->font_size_ = font_size;
    field->setTouchFocusEnabled(true);
    return field;
}

void TextField::setString(const std::string& text) {
    // Keeps as many characters as the limit allows.
    std::string clean = singleLine(text);
    // Whole characters come off the end: with a limit of 3, "abcde" becomes "abc". A limit of 0
    // skips the loop.
    int limit = getMaxLength();
    while (limit > 0 && static_cast<int>(utf8::length(clean)) > limit) utf8::popBack(&clean);
    text_ = clean;
}

bool TextField::insertText(const std::string& utf8_text) {
    std::string clean = singleLine(utf8_text);
    int limit = getMaxLength();
    // All or nothing, unlike setString(): with a limit of 5 and 4 characters held, two more make 6
    // and none is added.
    if (limit > 0 && static_cast<int>(utf8::length(text_) + utf8::length(clean)) > limit) return false;
    text_ += clean;
    return true;
}

void TextField::deleteBackward() { utf8::popBack(&text_); }

void TextField::attachWithIME() { focused_field = this; }

void TextField::detachWithIME() {
    if (focused_field == this) focused_field = nullptr;
}

bool TextField::hasFocus() const { return focused_field == this; }

TextField* TextField::focused() { return focused_field; }

void TextField::setOpensOnTyping(bool on) {
    if (on)
        typing_target = this;
    else if (typing_target == this)
        typing_target = nullptr;
}

TextField* TextField::typingTarget() { return typing_target; }

void TextField::setTouchFocusEnabled(bool on) {
    EventDispatcher& events = Director::instance().getEventDispatcher();
    // The old listener goes first, so turning this on twice still leaves one registered.
    if (focus_listener_) events.removeEventListener(focus_listener_);
    focus_listener_.reset();
    if (!on) return;
    focus_listener_ = EventListenerTouchOneByOne::create();
    auto inside = [this](Vec2f world) {
        Vec2f local = convertToNodeSpace(world);
        return Rect{0, 0, getContentSize().width, getContentSize().height}.contains(local);
    };
    focus_listener_->onTouchBegan = [this, inside](Touch* t) {
        if (inside(t->location)) return true;
        detachWithIME();  // a touch elsewhere takes the keyboard away, and goes on to others
        return false;
    };
    // Focus comes on release, and only if the finger is still inside; a touch dragged off the
    // field changes nothing.
    focus_listener_->onTouchEnded = [this, inside](Touch* t) {
        if (inside(t->location)) attachWithIME();
    };
    events.addEventListenerWithSceneGraphPriority(focus_listener_, this);
}

void TextField::draw(DrawList& list, const Affine& transform, float alpha) {
    list.addTextField(this, transform, alpha);
}

}  // namespace engine
