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
    // The grid point as getVertex places it, without its virtual height fetch.
    void gridPoint(int x, int j, btVector3& v) const {
        if (m_heightDataType != PHY_FLOAT || m_upAxis != 1) return getVertex(x, j, v);
        const btScalar h = m_heightfieldDataFloat[j * m_heightStickWidth + x];
        v.setValue((-m_width / btScalar(2.0)) + x, h - m_localOrigin.getY(), (-m_length / btScalar(2.0)) + j);
        v *= m_localScaling;
    }
    // Points x0 .. x0+n-1 of row j, as gridPoint places them, with the layout checks and
    // the per-column coordinates done once for the row.
    void gridRow(int x0, int n, int j, btVector3* out) const {
        if (m_heightDataType != PHY_FLOAT || m_upAxis != 1) {
            for (int i = 0; i < n; ++i) getVertex(x0 + i, j, out[i]);
            return;
        }
        const float* h = m_heightfieldDataFloat + j * m_heightStickWidth + x0;
        const btScalar z = ((-m_length / btScalar(2.0)) + j) * m_localScaling.z();
        const btScalar oy = m_localOrigin.getY(), sx = m_localScaling.x(), sy = m_localScaling.y();
        const btScalar left = -m_width / btScalar(2.0);
        for (int i = 0; i < n; ++i) out[i].setValue((left + (x0 + i)) * sx, (h[i] - oy) * sy, z);
    }
    // Grid coordinate of a local (scaled) position along the columns and the rows.
    btScalar gridX(btScalar localX) const { return localX / m_localScaling.x() + m_localOrigin.x(); }
    btScalar gridJ(btScalar localZ) const { return localZ / m_localScaling.z() + m_localOrigin.z(); }
};

}  // namespace rb
