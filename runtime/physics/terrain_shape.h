#pragma once
// The terrain's heightfield with its grid readable: the wheel's ground sweep walks the
// few cells under it directly instead of through the generic triangle callback.
#include <BulletCollision/CollisionShapes/btHeightfieldTerrainShape.h>

namespace rb {

class TerrainShape final : public btHeightfieldTerrainShape {
public:
    using btHeightfieldTerrainShape::btHeightfieldTerrainShape;

    int columns() const { return m_heightStickWidth; }
    int rows() const { return m_heightStickLength; }
    // Cell (x, j) splits along (x, j)-(x+1, j+1) instead of (x+1, j)-(x, j+1).
    bool splitsMainDiagonal(int x, int j) const {
        return m_flipQuadEdges || (m_useDiamondSubdivision && !((j + x) & 1)) || (m_useZigzagSubdivision && !(j & 1));
    }
    // The split depends on the parities of x and j alone: bit (x & 1) | (j & 1) << 1 is
    // splitsMainDiagonal(x, j).
    unsigned splitPattern() const {
        // Flipped: every cell; diamond: x + j even, bits 0 and 3; zigzag: j even, bits 0 and 1.
        return (m_flipQuadEdges ? 0xfu : 0u) | (m_useDiamondSubdivision ? 0x9u : 0u) | (m_useZigzagSubdivision ? 0x3u : 0u);
    }
    // A float grid with y up, as getVertex places its points: point (x, j) is at
    // ((left + x) * scale.x, (heights[j * stride + x] - originY) * scale.y, (front + j) * scale.z).
    // heights is null for other data types or up axes.
    struct FloatGrid {
        const float* heights = nullptr;
        int stride = 0;
        btScalar left = 0, front = 0, originY = 0;
        btVector3 scale{1, 1, 1};
    };
    FloatGrid floatGrid() const {
        FloatGrid g;
        if (m_heightDataType != PHY_FLOAT || m_upAxis != 1) return g;
        g.heights = m_heightfieldDataFloat;
        g.stride = m_heightStickWidth;
        g.left = -m_width / btScalar(2.0);
        g.front = -m_length / btScalar(2.0);
        g.originY = m_localOrigin.getY();
        g.scale = m_localScaling;
        return g;
    }
    // Grid coordinate of a local (scaled) position along the columns and the rows.
    btScalar gridX(btScalar localX) const { return localX / m_localScaling.x() + m_localOrigin.x(); }
    btScalar gridJ(btScalar localZ) const { return localZ / m_localScaling.z() + m_localOrigin.z(); }
};

}  // namespace rb
