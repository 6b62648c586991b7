#pragma once
// The Qt image item: its three pictures (normal, disabled, selected, indexed by the selection
// state) come from awQtMarkCallbacks' loader; a missing normal picture becomes the application's
// window icon and a missing disabled or selected one the normal picture. It draws its tooltip box
// beside itself when it is the current item, and its label (the same text in the same box) on the
// side away from the menu's centre while it is not. Owned by its menu; main thread only.

#include "awMarkImageItem.h"
#include "awQtMarkRender.h"

#include <QColor>
#include <QFont>
#include <QRectF>
#include <QString>

#include <vector>

class QPainter;
class QSettings;

class awQtMarkImageItem final : public awMarkImageItem {
public:
    // The tooltip text with the look the "MMTooltip..." keys give it.
    struct TooltipText {
        QString text;
        QFont font;
        QColor color;
        QColor background;
        bool usesShadow = false;
        QColor shadowColor;
        QPointF shadowOffset;  // y up
        float shadowBlurRadius = 3.0f;
        QSizeF size;           // of the text, points
    };

    awQtMarkImageItem(const awString::IString& normal, const awString::IString& selected,
                      const awString::IString& disabled, const awString::IString& tooltip, int command,
                      const awMarkPosition& position, void* userData);

    // The maker awMarkImageItem::create() calls once awQtMarkMenu::install() ran.
    static awMarkImageItem* make(const awString::IString& normal, const awString::IString& selected,
                                 const awString::IString& disabled, const awString::IString& tooltip,
                                 int command, const awMarkPosition& position, void* userData);

    float width() const override;    // of the normal picture, points
    float height() const override;
    void drawSelf(awMarkRender& render, bool withTooltip) override;
    void drawGestureSelection(float x, float y, awMarkRender& render) override;
    awMarkItem* setTooltip(const awString::IString& tooltip) override;
    awMarkImageItem* setNormalImageName(const awString::IString& name) override;
    awMarkImageItem* setSelectedImageName(const awString::IString& name) override;
    awMarkImageItem* setDisabledImageName(const awString::IString& name) override;

    // The labels of a menu's items not current, drawn together. A label goes right of an item
    // east of the centre, left of one west of it, centred above one due north and below one due
    // south; kept inside the view and whole on the screen; nothing without a text. The menu moves
    // clear of the screen's edge, so only on a screen too small for it does the edge push a label
    // off its place; that one goes to the free place nearest its picture, covering no other label.
    static void drawLabels(awMarkRender& render, const std::vector<awQtMarkImageItem*>& items);
    // The label's box in its place beside the picture, relative to the menu's centre, y up;
    // empty without a text.
    QRectF labelBox() const;

    TooltipText createTooltipText() const;
    const QImage& imageForState(int state) const { return m_images[state].image; }

    // What the last tooltip drawing did: the box in view coordinates, y up, and how often the
    // text was drawn into it.
    QRectF lastTooltipBox() const { return m_lastTooltipBox; }
    int lastTooltipTextDraws() const { return m_lastTooltipTextDraws; }
    // The box of the last label drawn, view coordinates, y up; empty when it had no text.
    QRectF lastLabelBox() const { return m_lastLabelBox; }

private:
    void loadImages();
    // Where the label goes beside the picture, kept whole on the screen; pushed when the screen's
    // edge moved it off that place.
    struct LabelPlace {
        QRectF box;  // view coordinates, y up; empty without a text
        bool pushed = false;
    };
    LabelPlace labelPlace(awMarkRender& render) const;
    void drawLabelIn(awMarkRender& render, const QRectF& box);
    void drawTooltip(awMarkRender& render);
    // The box (Qt coordinates) with its border, background and the text drawn repeat times, as
    // the "MMTooltip..." keys give them.
    void paintTextBox(QPainter& painter, const QSettings& settings, const QRectF& qtBox, int repeat) const;

    awMarkImage m_images[3];  // by selection state: normal, disabled, selected
    TooltipText m_tooltipText;
    QRectF m_lastTooltipBox;
    QRectF m_lastLabelBox;
    int m_lastTooltipTextDraws = 0;
};
