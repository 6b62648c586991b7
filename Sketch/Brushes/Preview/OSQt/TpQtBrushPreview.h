#pragma once
// The brush editor's live preview of the current brush: a widget with a layer stack of its own
// in the paint engine (one layer, shown through the in-memory viewer) and a TpPreviewGenerator
// that paints either the stroke preview or the single-dab preview into it. Edits only mark the
// preview out of date; a repeating 50 ms timer regenerates it at most once a tick and asks for a
// repaint. A paint shows the viewer's screen picture (bottom row first, flipped once here); a
// change of the screen's scale rebuilds the stack at the new pixel size first.
//
// When the engine has no free stack slot the view keeps -1, makes no further engine call and
// draws nothing. The destructor switches updates off and gives the slot back. Main thread only.

#include <QWidget>

#include <memory>

class QTimer;
class TpPreviewGenerator;

class TpQtBrushPreview : public QWidget {
public:
    static constexpr int kUpdateInterval = 50; // milliseconds

    explicit TpQtBrushPreview(QWidget* parent = nullptr, int width = 306, int height = 118);
    ~TpQtBrushPreview() override;

    // A regeneration is pending; nothing is drawn at once.
    void updatePreview() { m_needUpdate = true; }
    // The single-dab preview (true) or the stroke preview for the next regenerations.
    void setupStrokePreview(bool isStroke) { m_isStroke = isStroke; }
    // Starts or stops the update timer (this hides QWidget's function of the same name, which
    // the view leaves alone).
    void setUpdatesEnabled(bool on);
    // The document's blur and sharpen processing (the editor switches it off while a slider is
    // dragged).
    void enableBlurSharpen(bool on);
    void setupLayerStack();
    // One tick: regenerates when a regeneration is pending.
    void onUpdateTimer();
    void viewSizeInPixel(int& width, int& height) const;
    // The screen's scale, rounded: 1.25 gives 1, 1.5 gives 2.
    int viewScale() const;

    int layerStack() const { return m_lsh; }
    bool isDrawBlocked() const { return m_isDrawBlocked; }
    bool isUpdatePending() const { return m_needUpdate; }
    QTimer* updateTimer() const { return m_updateTimer; }
    TpPreviewGenerator& generator() { return *m_generator; }
    // How often the generator painted, repaints were asked for, and a picture was drawn.
    int regenerations() const { return m_regenerations; }
    int displayRequests() const { return m_displayRequests; }
    int pictures() const { return m_pictures; }
    // The picture the last paint drew (top row first); null before.
    const QImage* lastPicture() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    // The screen's device pixel ratio (a view moved to another screen answers that screen's).
    virtual double screenPixelRatio() const { return devicePixelRatioF(); }

private:
    void regenerate();
    // Rebuilds the stack's images and layer at the present scale.
    void rebuildAtScale(int scale);
    void addPreviewLayer(int width, int height);

    std::unique_ptr<TpPreviewGenerator> m_generator;
    int m_lsh = -1;
    bool m_isDrawBlocked = true;
    bool m_needToClearDrawable = true;
    bool m_needUpdate = false;
    bool m_isStroke = false;
    QTimer* m_updateTimer = nullptr;
    int m_oldViewScale = 0;
    int m_regenerations = 0;
    int m_displayRequests = 0;
    int m_pictures = 0;
    std::unique_ptr<QImage> m_lastPicture;
};
