#pragma once
// What a frame draws, in order: the scene graph flattened by Node::visit.
// Backends render it; tests read it to see which pictures are where.
#include <memory>
#include <string>
#include <vector>

#include "engine/Math.h"
#include "engine/Texture.h"

namespace engine {

class Node;
class TextField;

struct DrawCommand {
    enum class Kind { Quad, PushClip, PopClip, TextField };
    Kind kind = Kind::Quad;
    const Node* node = nullptr;  // the node that emitted the command
    // Quad: texture region (image pixels, top-left origin) mapped through `transform`
    // onto the rectangle (0, 0, src.width, src.height) of the node's local space.
    Texture* texture = nullptr;
    Rect src;
    Affine transform;  // local → design space; local (0, 0) is the region's bottom-left corner
    Color4B color;  // tint (r, g, b) and alpha
    // PushClip: design-space rectangle; nested clips intersect.
    Rect clip;
    // TextField: the field to draw (backends own the font rendering).
    const TextField* field = nullptr;
};

class DrawList {
public:
    void clear() { commands_.clear(); }
    void addQuad(const Node* node, Texture* texture, Rect src, const Affine& transform, Color4B color);
    void pushClip(const Node* node, Rect design_rect);
    void popClip(const Node* node);
    void addTextField(const TextField* field, const Affine& transform, float alpha);
    const std::vector<DrawCommand>& commands() const { return commands_; }

private:
    std::vector<DrawCommand> commands_;
};

// Flattens the running scene into `list` (cleared first).
void collectScene(const std::shared_ptr<Node>& scene, DrawList& list);

}  // namespace engine
