#pragma once
// One step of the layer transform tool: the states before and after a drag (or a committed
// transform), which the tool reads to redo or undo it. Without a layer transform tool the
// command only marks the document changed.

#include "TpXFormMatrix.h"
#include "awReference.h"
#include "awUndoCommand.h"

class ilSmartImage;

class TpTransformLayerCommand : public awUndo::Command {
public:
    struct State {
        TpXFormMatrix matrix;
        float a = 0.0f;
        float b = 0.0f;
    };

    // A drag: both states given; not committed.
    TpTransformLayerCommand(awUndo::Group* group, const char* name, const TpXFormMatrix& before, float b1, float b2,
                            const TpXFormMatrix& after, float a1, float a2);
    // A committed transform: the matrix as both states, with the two further values.
    TpTransformLayerCommand(awUndo::Group* group, const char* name, const TpXFormMatrix& matrix, float f1, float f2,
                            float extra1, float extra2);

    bool commandDoIt() override;
    bool commandUndoIt() override;

    // Keeps a reference to image (releasing any previous one) and the two values.
    void setLayerSnapshot(ilSmartImage* image, float x, float y);
    // The stored image with a new reference and the values; whether an image is stored.
    bool getLayerSnapshot(aw::Reference<ilSmartImage>& image, float& x, float& y) const;

    int layer() const { return m_layer; }
    const State& before() const { return m_before; }
    const State& after() const { return m_after; }
    bool committed() const { return m_committed; }
    float extra1() const { return m_extra1; }
    float extra2() const { return m_extra2; }

private:
    int m_layer;
    State m_before;
    State m_after;
    bool m_committed;
    float m_extra1 = 0.0f;
    float m_extra2 = 0.0f;
    aw::Reference<ilSmartImage> m_snapshot;
    float m_snapshotX = 0.0f;
    float m_snapshotY = 0.0f;
};
