#pragma once
#include <memory>
#include <string>

#include "engine/Node.h"
#include "engine/Texture.h"

namespace engine {

// A textured quad. The texture rectangle uses image coordinates (top-left origin, y down).
// Content size follows the rectangle; the anchor defaults to the centre.
class Sprite : public Node {
public:
    Sprite();
    static std::shared_ptr<Sprite> create();
    static std::shared_ptr<Sprite> create(const std::string& file);
    static std::shared_ptr<Sprite> create(const std::string& file, Rect rect);
    static std::shared_ptr<Sprite> createWithTexture(const std::shared_ptr<Texture>& texture);
    static std::shared_ptr<Sprite> createWithTexture(const std::shared_ptr<Texture>& texture, Rect rect);

    // Swaps the image; the rectangle becomes the whole new image.
    void setTexture(const std::string& file);
    void setTexture(const std::shared_ptr<Texture>& texture);
    const std::shared_ptr<Texture>& getTexture() const { return texture_; }
    void setTextureRect(Rect rect);
    Rect getTextureRect() const { return rect_; }

protected:
    void draw(DrawList& list, const Affine& transform, float alpha) override;

private:
    std::shared_ptr<Texture> texture_;
    Rect rect_;
};

}  // namespace engine
