#pragma once
// Single-line text entry: placeholder, max length, TrueType font, colour, centred text.
// The model lives here; the desktop backend draws it and feeds typed text to the focused field.
#include <functional>
#include <memory>
#include <string>

#include "engine/Node.h"

namespace engine {

class EventListenerTouchOneByOne;

class TextField : public Node {
public:
    TextField();
    static std::shared_ptr<TextField> create(const std::string& placeholder, const std::string& font_file,
                                             float font_size);

    void setString(const std::string& text);
    const std::string& getString() const { return text_; }
    void setPlaceHolder(const std::string& text) { placeholder_ = text; }
    const std::string& getPlaceHolder() const { return placeholder_; }
    // In characters (UTF-8 code points); 0 means no limit. Longer input is refused.
    void setMaxLength(int n) { max_length_ = n; }
    void setMaxLengthEnabled(bool on) { max_length_enabled_ = on; }
    int getMaxLength() const { return max_length_enabled_ ? max_length_ : 0; }
    void setFontName(const std::string& f) { font_file_ = f; }
    const std::string& getFontName() const { return font_file_; }
    void setFontSize(float s) { font_size_ = s; }
    float getFontSize() const { return font_size_; }
    void setTextColor(Color4B c) { text_color_ = c; }
    Color4B getTextColor() const { return text_color_; }
    void setPlaceHolderColor(Color4B c) { placeholder_color_ = c; }
    Color4B getPlaceHolderColor() const { return placeholder_color_; }
    // Touch area; also the node's content size.
    void setTouchSize(Size s) { setContentSize(s); }

    // Keyboard focus. At most one field has it; removing a focused field drops it.
    void attachWithIME();
    void detachWithIME();
    bool hasFocus() const;
    static TextField* focused();

    // Typing with no field focused goes to this one, which takes the focus (one such field at a time).
    void setOpensOnTyping(bool on);
    static TextField* typingTarget();
    // Enter in the focused field: it lets the keyboard go, then this runs (it may remove the field).
    std::function<void()> onReturn;

    // Typing, as the backend reports it. Returns false when refused (too long).
    bool insertText(const std::string& utf8);
    void deleteBackward();

    ~TextField() override;

    // Touch focus: a tap on the field attaches it; a touch elsewhere detaches it.
    void setTouchFocusEnabled(bool on);

protected:
    void draw(DrawList& list, const Affine& transform, float alpha) override;

private:
    std::string text_, placeholder_, font_file_;
    float font_size_ = 12;
    int max_length_ = 0;
    bool max_length_enabled_ = false;
    Color4B text_color_{255, 255, 255, 255};
    Color4B placeholder_color_{160, 160, 160, 255};
    std::shared_ptr<EventListenerTouchOneByOne> focus_listener_;
};

}  // namespace engine
