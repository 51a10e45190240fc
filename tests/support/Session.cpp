/*
 * Turns player gestures into platform input followed by frames, and answers questions about the
 * resulting scene. Gestures go through frames(), so the game has already run on the input when
 * they return. The scene queries start from the Director's running scene: nodes() flattens the
 * tree, and the sprite and label searches filter that list.
 */
#include "support/Session.h"

#include <algorithm>

#include "engine/Director.h"

namespace support {

using engine::Director;
using engine::Vec2f;

Session::Session(std::shared_ptr<engine::Settings> settings)
    : platform({HALCYRA_ASSETS_DIR, HALCYRA_SOURCE_ROOT}, std::move(settings)) {}

Session::~Session() = default;

bool Session::launch(engine::Application& app) { return platform.launch(app); }

void Session::frames(int n) { platform.step(n); }

void Session::tap(float x, float y) {
    platform.tap({x, y});
    frames(1);
}

// A drag whose two ends coincide: each move lands on the same point, and n + 1 frames pass in all.
void Session::hold(float x, float y, int n) { drag({x, y}, {x, y}, n); }

// The touch begins without a frame of its own, so the first frame sees both the touch and the
// first move. From x 0 to 100 with n = 4, the moves are at 25, 50, 75 and 100, and the lift takes
// a fifth frame. With n = 0 there are no moves, just the touch, the lift and one frame.
void Session::drag(Vec2f from, Vec2f to, int n) {
    platform.touchBegan(from);
    for (int i = 1; i <= n; ++i) {
        float t = static_cast<float>(i) / static_cast<float>(n);
        platform.touchMoved(from + (to - from) * t);
        frames(1);
    }
    platform.touchEnded(to);
    frames(1);
}

void Session::press(engine::KeyCode key) {
    platform.keyPressed(key);
    frames(1);
    platform.keyReleased(key);
    frames(1);
}

// A parent comes before its children. The pointers are borrowed from the scene, so use them before
// stepping frames that may remove nodes. Without a running scene the list is empty.
std::vector<engine::Node*> Session::nodes() const {
    std::vector<engine::Node*> result;
    // A lambda can't name itself, so it receives itself as an argument in order to recurse.
    auto walk = [&](auto&& self, engine::Node* node) -> void {
        result.push_back(node);
        for (const auto& child : node->getChildren()) self(self, child.get());
    };
    if (const auto& scene = Director::instance().getRunningScene()) walk(walk, scene.get());
    return result;
}

std::vector<engine::Sprite*> Session::sprites(const std::string& texture_name_part) const {
    std::vector<engine::Sprite*> result;
    for (engine::Node* node : nodes()) {
        auto* sprite = dynamic_cast<engine::Sprite*>(node);
        // A partial match on the texture's name; an empty part matches every sprite.
        if (sprite && sprite->getTexture()->name().find(texture_name_part) != std::string::npos)
            result.push_back(sprite);
    }
    return result;
}

std::vector<engine::Label*> Session::labels(const std::string& text) const {
    std::vector<engine::Label*> result;
    for (engine::Node* node : nodes()) {
        auto* label = dynamic_cast<engine::Label*>(node);
        if (label && label->getString() == text) result.push_back(label);
    }
    return result;
}

engine::Label* Session::label(const std::string& text) const {
    auto found = labels(text);
    return found.empty() ? nullptr : found.front();
}

Vec2f Session::worldPosition(const engine::Node* node) {
    // A node's position is in its parent's space, so the parent does the conversion; a root's
    // position is taken as it is.
    const engine::Node* parent = node->getParent();
    return parent ? parent->convertToWorldSpace(node->getPosition()) : node->getPosition();
}

engine::Rect Session::worldBoundingBox(const engine::Node* node) {
    const engine::Node* parent = node->getParent();
    engine::Rect box = node->getBoundingBox();
    // The bounding box is likewise in the parent's space, so the node's own transform must not be
    // applied again.
    return parent ? parent->nodeToWorldTransform().applyToRect(box) : box;
}

engine::DrawList Session::drawList() const {
    engine::DrawList list;
    Director::instance().collect(list);
    return list;
}

bool Session::logged(const std::string& part) const {
    auto lines = platform.logLines();
    return std::any_of(lines.begin(), lines.end(),
                       [&](const std::string& line) { return line.find(part) != std::string::npos; });
}

}  // namespace support
