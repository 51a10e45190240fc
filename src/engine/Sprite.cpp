/*
 * Draws a rectangle of a texture as one quad tinted with the node's colour. The factories build on
 * create(), then set the texture and, when one is given, the rectangle. That order matters:
 * setting a texture resets the rectangle and content size to the whole image, so a rectangle set
 * before it is lost.
 */
#include "engine/Sprite.h"
#include "engine/Platform.h"

#include "engine/DrawList.h"

namespace engine {

Sprite::Sprite() {
    setAnchorPoint({0.5f, 0.5f});
    texture_ = std::make_shared<Texture>();
}

std::shared_ptr<Sprite> Sprite::create() { return std::make_shared<Sprite>(); }

std::shared_ptr<Sprite> Sprite::create(const std::string& file) {
    auto sprite = create();
    sprite->setTexture(file);
    return sprite;
}

std::shared_ptr<Sprite> Sprite::create(const std::string& file, Rect rect) {
    auto sprite = create(file);
    sprite->setTextureRect(rect);
    return sprite;
}

std::shared_ptr<Sprite> Sprite::createWithTexture(const std::shared_ptr<Texture>& texture) {
    auto sprite = create();
    sprite->setTexture(texture);
    return sprite;
}

std::shared_ptr<Sprite> Sprite::createWithTexture(const std::shared_ptr<Texture>& texture, Rect rect) {
    auto sprite = createWithTexture(texture);
    sprite->setTextureRect(rect);
    return sprite;
}

void Sprite::setTexture(const std::string& file) { setTexture(textures().get(file)); }

void Sprite::setTexture(const std::shared_ptr<Texture>& texture) {
    // Null becomes an empty texture, so texture_ can be dereferenced without a check, as draw()
    // does.
    texture_ = texture ? texture : std::make_shared<Texture>();
    setTextureRect({0, 0, static_cast<float>(texture_->width()), static_cast<float>(texture_->height())});
}

void Sprite::setTextureRect(Rect rect) {
    rect_ = rect;
    setContentSize({rect.width, rect.height});
}

void Sprite::draw(DrawList& list, const Affine& transform, float alpha) {
    if (texture_->empty() || rect_.width <= 0 || rect_.height <= 0) return;
    Color3B c = getColor();
    // Adding 0.5 rounds to the nearest byte: an alpha of 0.5 gives 127.5 + 0.5, so 128.
    list.addQuad(this, texture_.get(), rect_, transform, {c.r, c.g, c.b, static_cast<uint8_t>(alpha * 255.0f + 0.5f)});
}

}  // namespace engine
