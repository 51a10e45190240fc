/*
 * Gives entities the level's `node` as their drawing layer.
 */
#include "app/LevelNode.h"
#include "world/Level.h"

engine::Node* Level::layer() const { return node; }
