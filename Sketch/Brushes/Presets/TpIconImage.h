#pragma once
// The owner of icon buttons (TpBrushIconOverlay): a strip or palette picture that composes its
// buttons and redraws when one of them changes. Main thread only.

class TpIconImage {
public:
    virtual ~TpIconImage() = default;
    // A button's state, place or disabled flag changed: the picture is to be composed again.
    virtual void MarkDirty() = 0;
};
