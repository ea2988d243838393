#pragma once
#include <memory>
#include <unordered_map>

#include "platform/engine/scene.h"

namespace rb {

// Maps references inside a cloned tree to their copies; others stay as they are.
struct Remap {
    std::unordered_map<const Node*, Node*> nodes;
    std::unordered_map<const Component*, Component*> comps;
    Node* node(Node* n) const {
        auto it = nodes.find(n);
        return it == nodes.end() ? n : it->second;
    }
    Component* comp(Component* c) const {
        auto it = comps.find(c);
        return it == comps.end() ? c : it->second;
    }
};

// Copies one field (list or single) from src to dst, remapping references.
void copyField(const FieldInfo& f, void* dstBase, void* srcBase, const Remap& r);

// Deep copy of a node tree with its components, not yet part of any scene.
std::unique_ptr<Node> cloneTree(const Node& src);

}  // namespace rb
