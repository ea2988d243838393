#pragma once
// Rocks, bushes and trees scattered over a terrain, purely for the look: no colliders,
// nothing the physics sees. Placed from the terrain's heights and a seed (the same on
// every run), clear of the route and of every node under the clearOf nodes (spawn, course
// items, the bay, lamps), and drawn as one instanced call per kind.
#include <array>
#include <memory>
#include <vector>

#include "platform/engine/render.h"
#include "runtime/render/registry.h"

namespace rb {

class MeshData;
class TextureImpl;

class PropScatter : public Component {
public:
    Node* route = nullptr;              ///< its children are the route's points, in order
    std::vector<Node*> clearOf;         ///< every node below these keeps props away
    int seed = 1;
    int rocks = 70, bushes = 110, trees = 60;
    float routeClearance = 7;           ///< metres from the route line
    float clearance = 5;                ///< metres from any node under clearOf
    float spacing = 5;                  ///< metres between candidate spots
    float trackWidth = 3.2f;            ///< half-width of the worn track drawn along the route

    ~PropScatter() override;
    void onEnable() override;
    void onStart() override;
    void onDisable() override;
    static void describe(TypeBuilder<PropScatter>& t);

    static constexpr int kKinds = 3;    // rock, bush, tree
    // Copies placed of each kind (after onStart).
    std::size_t placed(int kind) const { return kind >= 0 && kind < kKinds ? draws_[kind].matrices.size() / 16 : 0; }
    const InstancedMesh& kind(int k) const { return draws_[k]; }

private:
    void build();
    void buildTrack(const Heightfield& field, Vec3 origin, const std::vector<Vec3>& path);
    std::array<std::unique_ptr<MeshData>, kKinds> meshes_;
    std::array<InstancedMesh, kKinds> draws_;
    std::unique_ptr<Material> material_;
    std::unique_ptr<TextureImpl> track_;
    float trackRect_[4] = {0, 0, 0, 0};
    bool built_ = false;
    bool registered_ = false;
};

void registerPropScatter();

}  // namespace rb
