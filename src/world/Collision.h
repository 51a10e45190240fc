#pragma once
namespace engine {
class Node;
}

// The one overlap primitive of the game: axis-aligned bounding boxes in the parent's
// coordinates, touching edges included.
class Collision {
public:
    static Collision* getInstance();
    // `precise` is accepted for callers that would like a pixel test; none exists.
    bool isColliding(const engine::Node* a, const engine::Node* b, bool precise) const;

private:
    Collision() = default;
};
