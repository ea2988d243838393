/*
 * Copies a node tree in two passes. copyStructure() first makes the nodes and components and
 * records each original with its copy in a Remap; cloneTree() then copies the field values with
 * that map complete. References to something copied within the tree thus come to point at its
 * copy, while those to the outside keep their target.
 */
#include "runtime/core/clone.h"

#include <string>
#include <vector>

#include "runtime/core/engine.h"

namespace rb {

namespace {
// Copies one value of the field's kind. Node and component pointers and a call's target go through
// the Remap, while templates and assets stay shared between original and copy.
void copyElem(const FieldInfo& f, void* d, void* s, const Remap& r) {
    switch (f.kind) {
        case FieldKind::Int: *static_cast<int*>(d) = *static_cast<int*>(s); break;
        case FieldKind::Float: *static_cast<float*>(d) = *static_cast<float*>(s); break;
        case FieldKind::Bool: *static_cast<bool*>(d) = *static_cast<bool*>(s); break;
        case FieldKind::Text: *static_cast<std::string*>(d) = *static_cast<std::string*>(s); break;
        case FieldKind::Vec2: *static_cast<Vec2*>(d) = *static_cast<Vec2*>(s); break;
        case FieldKind::Vec3: *static_cast<Vec3*>(d) = *static_cast<Vec3*>(s); break;
        case FieldKind::Color: *static_cast<Color*>(d) = *static_cast<Color*>(s); break;
        case FieldKind::Quat: *static_cast<Quat*>(d) = *static_cast<Quat*>(s); break;
        case FieldKind::Node: *static_cast<Node**>(d) = r.node(*static_cast<Node**>(s)); break;
        case FieldKind::Template: *static_cast<Template**>(d) = *static_cast<Template**>(s); break;
        case FieldKind::TemplateRef: *static_cast<TemplateRef*>(d) = *static_cast<TemplateRef*>(s); break;
        case FieldKind::Component:
            f.access->setPtr(d, r.comp(static_cast<Component*>(f.access->getPtr(s))));
            break;
        case FieldKind::Asset: f.access->setPtr(d, f.access->getPtr(s)); break;
        case FieldKind::Record:
            // A record's fields are located from the record's own address, so d and s serve as the
            // bases, and references nested in it are remapped as well.
            for (const FieldInfo& rf : f.record->fields) copyField(rf, d, s, r);
            break;
        case FieldKind::Call: {
            Call& dc = *static_cast<Call*>(d);
            dc = *static_cast<Call*>(s);
            dc.target = r.comp(dc.target);
            break;
        }
    }
}

}  // namespace

void copyField(const FieldInfo& f, void* dstBase, void* srcBase, const Remap& r) {
    void* ds = f.access->slot(dstBase);
    void* ss = f.access->slot(srcBase);
    if (f.list) {
        std::size_t n = f.access->size(ss);
        f.access->resize(ds, n);
        for (std::size_t i = 0; i < n; ++i) copyElem(f, f.access->elem(ds, i), f.access->elem(ss, i), r);
    } else {
        copyElem(f, ds, ss, r);
    }
}

}  // namespace rb

namespace rb {

struct TreeAccess {
    static Node* copyStructure(const Node& src, Remap& r,
                               std::vector<std::pair<Component*, const Component*>>& comps) {
        Node* n = new Node(src.name_);
        r.nodes[&src] = n;
        n->active_ = src.active_;
        n->localPos_ = src.localPos_;
        n->localRot_ = src.localRot_;
        n->localScale_ = src.localScale_;
        n->static_ = src.static_;
        for (auto& c : src.components_) {
            // What is being destroyed is left out of the copy and gets no Remap entry.
            if (c->destroying_) continue;
            auto copy = c->type_->create();
            copy->type_ = c->type_;
            copy->node_ = n;
            copy->enabled_ = c->enabled_;
            r.comps[c.get()] = copy.get();
            // Both are plain pointers to the component objects, so they stay valid when ownership
            // of the copy moves into the node's list below.
            comps.emplace_back(copy.get(), c.get());
            n->components_.push_back(std::move(copy));
        }
        for (Node* ch : src.children_) {
            if (ch->destroying_) continue;
            Node* cc = copyStructure(*ch, r, comps);
            cc->parent_ = n;
            n->children_.push_back(cc);
        }
        return n;
    }
};

std::unique_ptr<Node> cloneTree(const Node& src) {
    Remap r;
    std::vector<std::pair<Component*, const Component*>> comps;
    std::unique_ptr<Node> root(TreeAccess::copyStructure(src, r, comps));
    // Were fields copied during the first pass, a component that refers to a later sibling node
    // would find no entry for it and keep pointing at the original.
    for (auto& [dst, from] : comps) {
        const TypeInfo& t = from->type();
        // Fields are located within the concrete type, whose address may differ from that of its
        // Component base.
        void* db = t.toDerived(dst);
        void* sb = t.toDerived(const_cast<Component*>(from));
        for (const FieldInfo& f : t.fields) copyField(f, db, sb, r);
    }
    return root;
}

}  // namespace rb
