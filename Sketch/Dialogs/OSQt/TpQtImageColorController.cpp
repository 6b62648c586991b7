/*
 * Builds and runs the modal image colour dialog and draws its live preview. doModal() creates the
 * widgets, places the window, lets the base controller fill in ranges and values, and then runs
 * the event loop. A slider or field change goes to the base's update(); setValue() writes a value
 * to both widgets and marks the preview stale. A 50 ms timer in the preview turns any number of
 * such marks into one new picture. The check boxes are read by the base through small getters and
 * only mark the preview stale themselves.
 */
#include "TpQtImageColorController.h"

#include "TpImageColorPreviewGenerator.h"
#include "TpModelessDialogManager.h"
#include "TpZazevaDeroController.h"

#include "awQtImageConversions.h"
#include "awQtScreen.h"
#include "awQtString.h"
#include "awResourceManager.h"
#include "awUserPreference.h"
#include "ilSPMemoryImg.h"

#include <QCheckBox>
#include <QEvent>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QSlider>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// The resource manager is created here if nothing has made it yet, so a dialog can be built before
// other code has asked for a text.
QString localizedText(const wchar_t* key)
{
    if (!awResourceManager::_theOne)
        awResourceManager::makeMeTheOne();
    return awQtString::fromIString(awResourceManager::_theOne->localizedString(awString::IString(key)));
}

// build() indexes this table by Item, so its order must follow the enum. The entries are keys for
// localizedText(), not the final labels.
const wchar_t* const kItemNames[TpImageColorController::eItemCount] = {
    L"Brightness:", L"Contrast:", L"Hue:", L"Saturation:", L"Lightness:", L"Cyan - Red:", L"Magenta - Green:",
    L"Yellow - Blue:"};

// Points items at the kind's list and returns its length. A kind other than the first two gets the
// colour balance list.
int itemsOfKind(TpImageColorController::eColorAdjustType kind, const int*& items)
{
    switch (kind) {
    case TpImageColorController::eBrightnessContrast:
        items = TpImageColorController::kBCItems;
        return 2;
    case TpImageColorController::eHueSaturationLightness:
        items = TpImageColorController::kHSItems;
        return 3;
    default:
        items = TpImageColorController::kColorBalanceItems;
        return 3;
    }
}

// Keeps the dialog's size as the user resizes it (its place is kept by awQtScreen::KeptPlace).
class PlaceKeeper final : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        auto* window = qobject_cast<QWidget*>(watched);
        // Only a visible window's resize is stored, since sizes set while it is hidden come from
        // the program. The event is passed on, so the dialog still lays itself out.
        if (window && window->isVisible() && event->type() == QEvent::Resize)
            TpModelessDialogManager::theOne().setImageColorEditorSize(window->width(), window->height());
        return false;
    }
};

} // namespace

// ---------------------------------------------------------------------------------------------

TpQtImageColorPreview::TpQtImageColorPreview(const TpImageColorController* controller, QWidget* parent)
    : QWidget(parent), m_controller(controller)
{
    setMinimumSize(160, 160);
    // The starting size matches sizeHint(); resizeEvent() replaces it with the real size in device
    // pixels.
    m_generator = std::make_unique<TpImageColorPreviewGenerator>(320, 320, controller);
    m_timer = new QTimer(this);
    // The timer is only set up here. It does not run until setUpdatesEnabled(true).
    m_timer->setInterval(50);
    connect(m_timer, &QTimer::timeout, this, [this] { onUpdateTimer(); });
}

TpQtImageColorPreview::~TpQtImageColorPreview() = default;

void TpQtImageColorPreview::updateCurrentLayer()
{
    m_generator->updateCurrentLayer();
    m_needUpdate = true;
}

// Starts or stops the refresh timer; starting also marks the picture stale, so the first tick
// draws one. This hides QWidget's non-virtual function of the same name: a call through a QWidget
// pointer would switch painting instead of the timer.
void TpQtImageColorPreview::setUpdatesEnabled(bool enabled)
{
    if (enabled) {
        m_needUpdate = true;
        m_timer->start();
    } else {
        m_timer->stop();
    }
}

void TpQtImageColorPreview::onUpdateTimer()
{
    if (!m_needUpdate)
        return;
    // Cleared before the work, so a change that arrives while the picture is being made is kept
    // for the next tick. Five slider moves within 50 ms cost one picture.
    m_needUpdate = false;
    m_generator->generatePreview();
    ++m_refreshes;
    update();
}

void TpQtImageColorPreview::resizeEvent(QResizeEvent*)
{
    // The generator works in device pixels: a width of 150 at a ratio of 1.25 gives 187.5, cut to
    // 187. The lower bound of 1 keeps a collapsed widget from asking for an empty picture.
    const qreal ratio = devicePixelRatioF();
    m_generator->onResize(std::max(1, static_cast<int>(width() * ratio)), std::max(1, static_cast<int>(height() * ratio)));
    m_needUpdate = true;
}

void TpQtImageColorPreview::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), palette().window());
    // With no picture to draw, the window colour painted above is all that shows.
    ilSPMemoryImg* picture = m_generator->result();
    if (!picture)
        return;
    QImage image = awQtImageConversions::fromIlSPMemoryImg(picture, static_cast<float>(devicePixelRatioF()), true, true,
                                                           false, true);
    painter.drawImage(QPointF(0, 0), image);
}

// ---------------------------------------------------------------------------------------------

TpQtImageColorController::TpQtImageColorController(eColorAdjustType kind) : TpImageColorController(kind) {}

TpQtImageColorController::~TpQtImageColorController() = default;

QString TpQtImageColorController::sTitle(eColorAdjustType kind)
{
    switch (kind) {
    case eBrightnessContrast:
        return localizedText(L"Brightness/Contrast");
    case eHueSaturationLightness:
        return localizedText(L"Hue/Saturation");
    default:
        return localizedText(L"Color Balance");
    }
}

// Must run before place() and onInitDialog(), which work on the widgets made here. Only the kind's
// own items get a slider and a field; the other array entries stay null, and the code that walks
// or indexes the arrays tests for that.
void TpQtImageColorController::build()
{
    m_dialog = std::make_unique<TpQtImageColorDialog>();
    m_dialog->setWindowTitle(sTitle(kind()));
    m_dialog->setModal(true);

    auto* panel = new QGridLayout;
    const int* items = nullptr;
    const int count = itemsOfKind(kind(), items);
    for (int row = 0; row < count; ++row) {
        const auto item = static_cast<Item>(items[row]);
        auto* slider = new QSlider(Qt::Horizontal, m_dialog.get());
        auto* field = new QLineEdit(m_dialog.get());
        // The bounds are far wider than a slider's range on purpose: an out-of-range number still
        // ends its edit and reaches update(), which brings it into range.
        field->setValidator(new QIntValidator(-1000000, 1000000, field));
        field->setMaximumWidth(64);
        slider->setObjectName(QStringLiteral("slider%1").arg(item));
        field->setObjectName(QStringLiteral("field%1").arg(item));
        m_sliders[item] = slider;
        m_fields[item] = field;
        panel->addWidget(new QLabel(localizedText(kItemNames[item]), m_dialog.get()), row, 0);
        panel->addWidget(slider, row, 1);
        panel->addWidget(field, row, 2);
        // Contrast is the one item whose slider position differs from the number shown, so it is
        // converted here and converted back in setValue().
        QObject::connect(slider, &QSlider::valueChanged, m_dialog.get(), [this, item](int position) {
            update(item, item == eContrast ? sContrastFromSlider(position) : position);
        });
        QObject::connect(field, &QLineEdit::editingFinished, m_dialog.get(),
                         [this, item, field] { update(item, field->text().toInt()); });
    }

    m_preview = new QCheckBox(localizedText(L"Preview"), m_dialog.get());
    m_preview->setChecked(true);
    m_hueToGray = new QCheckBox(localizedText(L"Apply hue to gray"), m_dialog.get());
    m_hueToGray->setVisible(kind() == eColorBalance);
    m_allLayers = new QCheckBox(localizedText(L"Show all layers"), m_dialog.get());
    m_allLayers->setChecked(true);
    // Connected after the boxes have their first state, because m_previewView is created further
    // down and the handler uses it without a test. A setChecked(true) after this connection would
    // call through a null pointer.
    for (QCheckBox* box : {m_preview, m_hueToGray, m_allLayers})
        QObject::connect(box, &QCheckBox::toggled, m_dialog.get(), [this] { m_previewView->updatePreview(); });

    m_reset = new QPushButton(localizedText(L"Reset"), m_dialog.get());
    m_apply = new QPushButton(localizedText(L"Apply"), m_dialog.get());
    m_ok = new QPushButton(localizedText(L"OK"), m_dialog.get());
    m_cancel = new QPushButton(localizedText(L"Cancel"), m_dialog.get());
    m_ok->setDefault(true);
    QObject::connect(m_reset, &QPushButton::clicked, m_dialog.get(), [this] { onReset(); });
    QObject::connect(m_apply, &QPushButton::clicked, m_dialog.get(), [this] { onApply(); });
    QObject::connect(m_ok, &QPushButton::clicked, m_dialog.get(), [this] {
        // A field still being edited ends its edit: what it holds is clamped and counts.
        for (int i = 0; i < eItemCount; ++i)
            if (m_fields[i])
                update(static_cast<Item>(i), m_fields[i]->text().toInt());
        // When onOK() returns false the dialog stays open and m_accepted stays false.
        if (onOK()) {
            m_accepted = true;
            m_dialog->accept();
        }
    });
    QObject::connect(m_cancel, &QPushButton::clicked, m_dialog.get(), [this] { m_dialog->reject(); });
    // Cancel, Escape and the close box all end in rejected, so onCancel() is attached to that
    // signal and not to the button.
    QObject::connect(m_dialog.get(), &QDialog::rejected, m_dialog.get(), [this] { onCancel(); });

    auto* controls = new QVBoxLayout;
    controls->addLayout(panel);
    controls->addWidget(m_preview);
    controls->addWidget(m_hueToGray);
    controls->addWidget(m_allLayers);
    controls->addStretch(1);
    auto* buttons = new QGridLayout;
    buttons->addWidget(m_reset, 0, 0);
    buttons->addWidget(m_apply, 0, 1);
    buttons->addWidget(m_cancel, 1, 0);
    buttons->addWidget(m_ok, 1, 1);
    controls->addLayout(buttons);

    m_previewView = new TpQtImageColorPreview(this, m_dialog.get());
    m_previewView->setObjectName(QStringLiteral("preview"));
    auto* layout = new QHBoxLayout(m_dialog.get());
    // The controls on the hand's side, the preview opposite.
    const bool leftHanded = *awTypedUserPreference<bool>::sGet(L"Left Handed");
    if (leftHanded) {
        layout->addLayout(controls);
        layout->addWidget(m_previewView, 1);
    } else {
        layout->addWidget(m_previewView, 1);
        layout->addLayout(controls);
    }
}

// Sizes the window first, since the default place depends on its width. A kept size counts only
// when both numbers were stored and are positive; otherwise the layout chooses.
void TpQtImageColorController::place()
{
    TpModelessDialogManager& kept = TpModelessDialogManager::theOne();
    int x = 0, y = 0, w = 0, h = 0;
    kept.getImageColorEditorPosition(x, y);
    kept.getImageColorEditorSize(w, h);
    if (w != TpModelessDialogManager::kNeverPlaced && h != TpModelessDialogManager::kNeverPlaced && w > 0 && h > 0)
        m_dialog->resize(w, h);
    else
        m_dialog->adjustSize();
    // A kept place whose title bar would lie on no screen gives the place beside the canvas.
    if (x == TpModelessDialogManager::kNeverPlaced || !QGuiApplication::screenAt(QPoint(x + 40, y + 10))) {
        float cx = 0, cy = 0;
        int cw = 0;
        if (TpZazevaDeroController* canvas = TpZazevaDeroController::currentZazevaDeroController()) {
            canvas->topLeftCornerScreenCoords(cx, cy);
            cw = canvas->width();
        }
        sDefaultPosition(static_cast<int>(cx), static_cast<int>(cy), cw, m_dialog->frameGeometry().width(),
                         *awTypedUserPreference<bool>::sGet(L"Left Handed"), x, y);
    }
    // Made only now that the place is settled; it moves the window and from then on reports the
    // frame's corner to the dialog manager.
    auto* place = new awQtScreen::KeptPlace(m_dialog.get(), [](const QPoint& frame) {
        TpModelessDialogManager::theOne().setImageColorEditorPosition(frame.x(), frame.y());
    });
    place->place(QPoint(x, y));
}

// The order matters: the widgets must exist before they are placed and filled, and the size keeper
// is attached after place(), so that the program's own sizing is not stored as the user's. The
// preview ticks only while the dialog runs.
bool TpQtImageColorController::doModal()
{
    build();
    place();
    m_accepted = false;
    onInitDialog();
    auto* keeper = new PlaceKeeper(m_dialog.get());
    m_dialog->installEventFilter(keeper);
    m_previewView->setUpdatesEnabled(true);
    m_dialog->exec();
    m_previewView->setUpdatesEnabled(false);
    m_dialog->removeEventFilter(keeper);
    // The dialog is hidden but not destroyed, so the getters can still read its fields and boxes
    // after the run.
    m_dialog->hide();
    return m_accepted;
}

void TpQtImageColorController::setRange(Item item, int minimum, int maximum)
{
    // The colour balance sets its three sliders at once.
    const bool balance = item == eCyanRed || item == eMagentaGreen || item == eYellowBlue;
    for (int i = 0; i < eItemCount; ++i) {
        const bool same = i == item || (balance && (i == eCyanRed || i == eMagentaGreen || i == eYellowBlue));
        if (!same || !m_sliders[i])
            continue;
        // A narrower range can move the slider's value, which would emit valueChanged and run
        // update() as if the user had dragged it.
        const QSignalBlocker block(m_sliders[i]);
        m_sliders[i]->setRange(i == eContrast ? sSliderFromContrast(minimum) : minimum, maximum);
    }
}

// Shows a value in both widgets without reporting it back: the slider's signals are blocked, and
// setText() does not emit editingFinished. update() can therefore lead here without a loop. Items
// that the kind lacks are ignored.
void TpQtImageColorController::setValue(Item item, int shown)
{
    if (!m_sliders[item])
        return;
    {
        const QSignalBlocker block(m_sliders[item]);
        m_sliders[item]->setValue(item == eContrast ? sSliderFromContrast(shown) : shown);
    }
    m_fields[item]->setText(QString::number(shown));
    if (m_previewView)
        m_previewView->updatePreview();
}

// Reads the field, not the slider, so contrast comes back as the number shown. A missing item or a
// text that is no number gives 0.
int TpQtImageColorController::shownValue(Item item) const { return m_fields[item] ? m_fields[item]->text().toInt() : 0; }

// This getter and the two below answer false until build() has made the boxes.
bool TpQtImageColorController::inPreview() const { return m_preview && m_preview->isChecked(); }

bool TpQtImageColorController::applyHueToGray() const { return m_hueToGray && m_hueToGray->isChecked(); }

bool TpQtImageColorController::showAllLayers() const { return m_allLayers && m_allLayers->isChecked(); }

void TpQtImageColorController::updateCurrentLayer()
{
    if (m_previewView)
        m_previewView->updateCurrentLayer();
}

void TpQtImageColorController::sInstall()
{
    // The maker creates only the controller; its window is built when doModal() runs.
    TpImageColorController::sInstallMaker(
        [](eColorAdjustType kind) -> TpImageColorController* { return new TpQtImageColorController(kind); });
}
