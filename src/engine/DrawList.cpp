/*
 * Records drawing as a flat list of commands whose order is the drawing order. collectScene()
 * starts a fresh list and lets the scene's visit() fill it through the add and clip methods, each
 * of which appends one command and sets just the fields its kind uses.
 */
#include "engine/DrawList.h"

#include "engine/TextField.h"

namespace engine {

void DrawList::addQuad(const Node* node, Texture* texture, Rect src, const Affine& transform, Color4B color) {
    DrawCommand command;
    command.kind = DrawCommand::Kind::Quad;
    command.node = node;
    command.texture = texture;
    command.src = src;
    command.transform = transform;
    command.color = color;
    commands_.push_back(command);
}

// Stores the rectangle as given, not yet intersected with enclosing clips; each push needs a
// matching popClip() after the clipped content.
void DrawList::pushClip(const Node* node, Rect design_rect) {
    DrawCommand command;
    command.kind = DrawCommand::Kind::PushClip;
    command.node = node;
    command.clip = design_rect;
    commands_.push_back(command);
}

void DrawList::popClip(const Node* node) {
    DrawCommand command;
    command.kind = DrawCommand::Kind::PopClip;
    command.node = node;
    commands_.push_back(command);
}

void DrawList::addTextField(const TextField* field, const Affine& transform, float alpha) {
    DrawCommand command;
    command.kind = DrawCommand::Kind::TextField;
    command.node = field;
    command.field = field;
    command.transform = transform;
    // Adding 0.5 rounds to nearest: 0.5 becomes 128, 1 becomes 255. Expects alpha within 0..1.
    command.color.a = static_cast<uint8_t>(alpha * 255.0f + 0.5f);
    commands_.push_back(command);
}

void collectScene(const std::shared_ptr<Node>& scene, DrawList& list) {
    // Cleared even without a scene, so no commands of the previous frame remain.
    list.clear();
    if (scene) scene->visit(list, Affine{}, 1.0f);
}

}  // namespace engine
