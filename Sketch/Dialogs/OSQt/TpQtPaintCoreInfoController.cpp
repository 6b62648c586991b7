/*
 * Shows figures as text in a tool window: the constructor builds one label per Field value, and
 * the overridden setters format their numbers into those labels. The enum value is the index
 * shared by the captions, the label array and the setters. Pressing Update calls the controller's
 * update(). A panel follower ties the window's visibility to the application and the document
 * window.
 */
#include "TpQtPaintCoreInfoController.h"

#include "TpFileMessages.h"
#include "TpQtPenPanels.h"
#include "awQtScreen.h"
#include "awQtString.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QWidget>

namespace {

QString infoText(const char* key) { return awQtString::fromIString(TpFileMessages::sLocalized(key)); }

} // namespace

TpQtPaintCoreInfoController::TpQtPaintCoreInfoController() : m_window(std::make_unique<QWidget>(nullptr, Qt::Tool))
{
    m_window->setWindowTitle(infoText("Paint Core Info"));
    awQtScreen::floatOverDrawingWindow(m_window.get());
    auto* form = new QFormLayout(m_window.get());
    // The captions must stay in the order of the Field enum, since the loop pairs them by index; a
    // swapped entry would put a figure beside the wrong caption.
    const char* const labels[eFieldCount] = {"Cache Hit Ratio:",    "Cache Hits:",         "Cache Misses:",
                                             "Image Cache Size (KB):", "Max Image Cache Size (KB):",
                                             "Memory Images:",      "Paged Out Bytes:",    "Smart Images:",
                                             "Updates Performed:"};
    for (int i = 0; i < eFieldCount; ++i) {
        m_fields[i] = new QLabel;
        // Lets a figure be selected with the mouse and copied.
        m_fields[i]->setTextInteractionFlags(Qt::TextSelectableByMouse);
        form->addRow(infoText(labels[i]), m_fields[i]);
    }
    m_updateInterval = new QLineEdit;
    form->addRow(infoText("Update Interval:"), m_updateInterval);
    auto* buttons = new QHBoxLayout;
    m_flushUndo = new QPushButton(infoText("Flush Undo Queue"));
    m_update = new QPushButton(infoText("Update"));
    buttons->addWidget(m_flushUndo);
    buttons->addWidget(m_update);
    form->addRow(buttons);
    // The window is the connection's context object, so the connection ends with the window, which
    // this controller owns.
    QObject::connect(m_update, &QPushButton::clicked, m_window.get(), [this] { update(); });
    // Declared after the window in the class, so the follower is destroyed first and its listeners
    // are gone before the widget they would hide or show.
    m_follower = std::make_unique<TpQtPanelFollower>(m_window.get());
}

// Defined here, where TpQtPanelFollower is a complete type, as unique_ptr needs in order to delete
// it.
TpQtPaintCoreInfoController::~TpQtPaintCoreInfoController() = default;

bool TpQtPaintCoreInfoController::showWindow()
{
    // The document window may have changed since construction, so the follower checks again at
    // each showing.
    m_follower->follow();
    m_window->show();
    m_window->raise();
    return true;
}

QString TpQtPaintCoreInfoController::fieldText(Field field) const { return m_fields[field]->text(); }

void TpQtPaintCoreInfoController::setNumber(Field field, std::uint64_t value)
{
    m_fields[field]->setText(QString::number(value));
}

void TpQtPaintCoreInfoController::setCacheHitRatio(float percent)
{
    // Four significant digits without trailing zeros: 97.456 reads 97.46 and 50 reads 50.
    m_fields[eCacheHitRatio]->setText(QString::number(static_cast<double>(percent), 'g', 4));
}

void TpQtPaintCoreInfoController::setCacheHits(std::uint64_t hits) { setNumber(eCacheHits, hits); }
void TpQtPaintCoreInfoController::setCacheMisses(std::uint64_t misses) { setNumber(eCacheMisses, misses); }
void TpQtPaintCoreInfoController::setImageCacheSize(std::uint64_t kilobytes) { setNumber(eImageCacheSize, kilobytes); }
void TpQtPaintCoreInfoController::setMaxImageCacheSize(std::uint64_t kilobytes)
{
    setNumber(eMaxImageCacheSize, kilobytes);
}
void TpQtPaintCoreInfoController::setMemoryImageCount(std::uint64_t count) { setNumber(eMemoryImageCount, count); }
void TpQtPaintCoreInfoController::setSmartImageCount(std::uint64_t count) { setNumber(eSmartImageCount, count); }
void TpQtPaintCoreInfoController::setUpdateCount(std::uint64_t count) { setNumber(eUpdatesPerformed, count); }
