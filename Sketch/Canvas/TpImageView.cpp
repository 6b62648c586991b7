/*
 * Loads a button's pictures on the first draw, shares them among the view states, and handles hit
 * testing, hover and clicks. A resolution change only releases the pictures; the next onDraw finds
 * none and loads them again.
 */
#include "TpImageView.h"

TpImageView::TpImageView(const Position& position, unsigned id) : TpView(position, id) {}

TpImageView::~TpImageView() { releaseStateImages(m_images, m_drawnState); }

void TpImageView::init() { releaseStateImages(m_images, m_drawnState); }

bool TpImageView::loadImage()
{
    // The shown slot doubles as the loaded mark, so a first picture that came back null is tried
    // again at the next draw.
    if (m_images[eShown] || m_drawables.empty())
        return false;
    aw::Reference<ilSPMemoryImg> normal = loadViewImage(m_drawables[0]);
    m_images[eShown] = m_images[eStateThree] = m_images[eStateFour] = normal;
    m_images[eHidden] = nullptr;
    if (m_drawables.size() > 1)
        m_images[eHovered] = loadViewImage(m_drawables[1]);
    m_width = getWidth();
    m_height = getHeight();
    return true;
}

int TpImageView::getWidth()
{
    // Pixels to points, truncated: 45 pixels at scale 2 give 22.
    return m_images[eShown] ? static_cast<int>(m_images[eShown]->getWidth() / canvasViewScale()) : 1;
}

int TpImageView::getHeight()
{
    return m_images[eShown] ? static_cast<int>(m_images[eShown]->getHeight() / canvasViewScale()) : 1;
}

bool TpImageView::onHitTest(const TpPenEvent& event)
{
    if (!visible())
        return false;
    // For a picture 20 points wide at x 100, event positions rounding to 98 through 123 hit.
    const int x = static_cast<int>(event.x + 0.5f) - getPos().x;
    const int y = static_cast<int>(event.y + 0.5f) - getPos().y;
    return x >= -2 && x <= getWidth() + 3 && y >= -3 && y <= getHeight() + 3;
}

bool TpImageView::OnPenMoveInAir(const TpPenEvent& event)
{
    // Leaving before setState keeps a pen move from turning a hidden view into a shown one.
    if (!visible())
        return false;
    if (onHitTest(event)) {
        setCanvasCursor(9);
        setState(eHovered);
        update();
        return true;
    }
    setState(eShown);
    update();
    return false;
}

void TpImageView::performClick(const TpPenEvent&)
{
    if (m_clickListener)
        m_clickListener->onClick(this);
}

void TpImageView::onDraw()
{
    if (loadImage())
        m_drawnState = 0;
    (void)drawStateOverlay(m_images, m_drawnState);
}

void TpImageView::OnResolutionChanged() { releaseStateImages(m_images, m_drawnState); }
