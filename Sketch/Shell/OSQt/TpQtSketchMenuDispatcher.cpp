/*
 * Builds the menu bar from one static table of rows and carries out the items chosen from it. A
 * row holds a command's menu, title and shortcut, and the menu manager functions or service that
 * perform, enable and tick it. A chosen item or shortcut goes through dispatch, which asks
 * isEnabled and then reaches perform, by way of the manager's performPersonsCommand where a
 * playback may have to end first. Opening a menu refreshes its items from the same queries. After
 * construction, prepareAtStartup puts the product name into the titles and takes out items that
 * this run does not offer.
 */
#include "TpQtSketchMenuDispatcher.h"

#include "TpApplication.h"
#include "TpFileMessages.h"
#include "TpServiceLink.h"
#include "TpQtZazevaDero.h"
#include "TpQtZazevaDeroController.h"
#include "TpSketchMenuManager.h"
#include "awQtString.h"

#include <QAction>
#include <QApplication>
#include <QKeySequence>
#include <QLocale>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>

#include <cstdlib>

namespace {

using M = TpSketchMenuManager;
using D = TpQtSketchMenuDispatcher;
using S = TpServiceLink;

// The product's name stands in these titles; it is put in at start-up.
const char* const kAboutTitle = "About ";
// The trailing space here and the leading one in the help title are the gap between title and
// name, so most joins in setMenuItemsWithProductName add none.
const char* const kQuitTitle = "Quit ";
const char* const kHelpTitle = " Help";
// Indexed by the menu enum, so the order must follow it. The ampersand marks the letter that opens
// the menu with Alt, and it is part of the text handed to the translation lookup.
const char* const kMenuTitles[D::eMenuCount] = {"&File", "&Edit", "&Image", "&Window", "&Action", "&Help"};

// Titles are looked up by their English text, so rewording one in the table also changes the key
// it is translated by.
QString localized(const char* text) { return awQtString::fromIString(TpFileMessages::sLocalized(text)); }

// The canvas view that prints: the current canvas controller's, on this platform.
TpQtZazevaDero* printingCanvas()
{
    // The cast gives null both when there is no current controller and when it is of another kind;
    // Print is then disabled.
    auto* canvas = dynamic_cast<TpQtZazevaDeroController*>(TpZazevaDeroController::currentZazevaDeroController());
    return canvas != nullptr ? canvas->canvasView() : nullptr;
}

} // namespace

// The table is built on the first call and never changes afterwards. The constructor keeps the
// address of each row in m_rows and in the item's connection, so the rows must not move or be
// copied per call. Within a menu, items appear in table order. After the separator flag come the
// manager function, the web link key, the enabling query, the service and the tick query; a row
// with a web key has no manager function.
const std::vector<D::Row>& TpQtSketchMenuDispatcher::rows()
{
    // clang-format off
    static const std::vector<Row> table = {
        // File
        {"onFileNew", eFileMenu, "New", "Ctrl+N", false, &M::onFileNew},
        {"onFileOpen", eFileMenu, "Open...", "Ctrl+O", false, &M::onFileOpen},
        {"onFileSave", eFileMenu, "Save", "Ctrl+S", true, &M::onFileSave, nullptr, &M::canFileSave},
        {"onFileSaveAs", eFileMenu, "Save As...", "Ctrl+Shift+S", false, &M::onFileSaveAs, nullptr, &M::canFileSaveAs},
        {"onFileSaveCopyAs", eFileMenu, "Save a Copy As...", "", false, &M::onFileSaveCopyAs, nullptr, &M::canFileSaveCopyAs},
        {"onFileRevert", eFileMenu, "Revert", "", false, &M::onFileRevert, nullptr, &M::canFileRevert},
        {"onFileAddImage", eFileMenu, "Add Image...", "", true, &M::onFileAddImage, nullptr, &M::canFileAddImage},
        {"onFileSendMail", eFileMenu, "Send as Mail...", "", true, &M::onFileSendMail, nullptr, &M::canFileSendMail},
        {"print", eFileMenu, "Print...", "Ctrl+P", true},
        {"quit", eFileMenu, kQuitTitle, "Ctrl+Q", true},
        // Edit
        {"onEditUndo", eEditMenu, "Undo", "Ctrl+Z", false, &M::onEditUndo, nullptr, &M::canEditUndo},
        {"onEditRedo", eEditMenu, "Redo", "Ctrl+Shift+Z", false, &M::onEditRedo, nullptr, &M::canEditRedo},
        {"onEditCut", eEditMenu, "Cut", "Ctrl+X", true, &M::onEditCut, nullptr, &M::canEditCut},
        {"onEditCopy", eEditMenu, "Copy", "Ctrl+C", false, &M::onEditCopy, nullptr, &M::canEditCopy},
        {"onEditCopyMerged", eEditMenu, "Copy Merged", "Ctrl+Shift+C", false, &M::onEditCopyMerged, nullptr, &M::canEditCopyMerged},
        {"onEditPaste", eEditMenu, "Paste", "Ctrl+V", false, &M::onEditPaste, nullptr, &M::canEditPaste},
        {"onEditClear", eEditMenu, "Clear", "", false, &M::onEditClear, nullptr, &M::canEditClear},
        {"onEditSelectAll", eEditMenu, "Select All", "Ctrl+A", true, &M::onEditSelectAll, nullptr, &M::canEditSelectAll},
        {"onEditDeselect", eEditMenu, "Deselect", "Ctrl+D", false, &M::onEditDeselect, nullptr, &M::canEditDeselect},
        {"onEditPenPressureRange", eEditMenu, "Pen Pressure Range...", "", true, &M::onEditPenPressureRange, nullptr, &M::canEditPenPressureRange},
        {"onEditSteadyStrokeSmoothness", eEditMenu, "Steady Stroke Smoothness...", "", false, &M::onEditSteadyStrokeSmoothness, nullptr, &M::canEditSteadyStrokeSmoothness},
        {"onSmudgeToolInvoked", eEditMenu, "Smudge Tool", "", true, &M::onSmudgeToolInvoked, nullptr, &M::canSmudgeToolInvoked},
        {"onFloodFill", eEditMenu, "Flood Fill", "", false, &M::onFloodFill, nullptr, &M::canFloodFill},
        {"onFloodFillAll", eEditMenu, "Flood Fill All Visible Layers", "", false, &M::onFloodFillAll, nullptr, &M::canFloodFill},
        {"onWarpTool", eEditMenu, "Warp Tool", "", false, &M::onWarpTool, nullptr, &M::canWarpTool},
        {"onPreferences", eEditMenu, "Preferences...", "Ctrl+,", true, &M::onPreferences, nullptr, &M::canPreferences},
        // Image
        {"onImageSize", eImageMenu, "Image Size...", "", false, &M::onImageSize, nullptr, &M::canImageSize},
        {"onCanvasSize", eImageMenu, "Canvas Size...", "", false, &M::onCanvasSize, nullptr, &M::canCanvasSize},
        {"onImageCrop", eImageMenu, "Crop", "", false, &M::onImageCrop, nullptr, &M::canImageCrop},
        {"onImageTransformCrop", eImageMenu, "Crop Tool", "", false, &M::onImageTransformCrop, nullptr, &M::canImageTransformCrop},
        {"onImageColorBC", eImageMenu, "Brightness / Contrast...", "", true, &M::onImageColorBC, nullptr, &M::canImageColorDialog},
        {"onImageColorHS", eImageMenu, "Hue / Saturation / Lightness...", "", false, &M::onImageColorHS, nullptr, &M::canImageColorDialog},
        {"onImageColorBalance", eImageMenu, "Color Balance...", "", false, &M::onImageColorBalance, nullptr, &M::canImageColorDialog},
        {"onImageColorGrayscale", eImageMenu, "Grayscale", "", false, &M::onImageColorGrayscale, nullptr, &M::canImageColorAdjust},
        {"onImageColorInvert", eImageMenu, "Invert", "", false, &M::onImageColorInvert, nullptr, &M::canImageColorAdjust},
        {"onImageRotateLeft", eImageMenu, "Rotate 90\u00b0 Left", "", true, &M::onImageRotateLeft, nullptr, &M::canImageRotateLeft},
        {"onImageRotateRight", eImageMenu, "Rotate 90\u00b0 Right", "", false, &M::onImageRotateRight, nullptr, &M::canImageRotateRight},
        {"onImageVerticalFlip", eImageMenu, "Flip Canvas Vertical", "", false, &M::onImageFlip, nullptr, &M::canImageVerticalFlip},
        {"onImageMirror", eImageMenu, "Mirror Canvas", "", false, &M::onImageMirror, nullptr, &M::canImageMirror},
        {"onLayerVerticalFlip", eImageMenu, "Flip Layer Vertical", "", true, &M::onLayerFlip, nullptr, &M::canEditClear},
        {"onLayerMirror", eImageMenu, "Mirror Layer", "", false, &M::onLayerMirror, nullptr, &M::canEditClear},
        {"onToggleXSymmetry", eImageMenu, "Symmetry X", "", true, &M::onToggleXSymmetry, nullptr, &M::canDoSymmetry, -1, &M::isXSymmetryON},
        {"onToggleYSymmetry", eImageMenu, "Symmetry Y", "", false, &M::onToggleYSymmetry, nullptr, &M::canDoSymmetry, -1, &M::isYSymmetryON},
        // Window
        {"onToolBarToggle", eWindowMenu, "Tool Bar", "", false, &M::onWindowToolBar, nullptr, &M::canWindowPanelToggle, -1, &M::isWindowToolBarToggle},
        {"onLagoonToggle", eWindowMenu, "Lagoon", "", false, &M::onWindowLagoon, nullptr, &M::canWindowLagoon, -1, &M::isWindowLagoonToggle},
        {"onColorPuckToggle", eWindowMenu, "Color Puck", "", false, &M::onWindowColorPuck, nullptr, nullptr, S::eColorPad, &M::isWindowColorPuckToggle},
        {"onBrushPuckToggle", eWindowMenu, "Brush Puck", "", false, &M::onWindowBrushPuck, nullptr, nullptr, S::eBrushResizePad, &M::isWindowBrushPuckToggle},
        {"onLayerEditorToggle", eWindowMenu, "Layer Editor", "", false, &M::onWindowLayerEditor, nullptr, &M::canWindowPanelToggle, -1, &M::isWindowLayerEditorToggle},
        {"onColorEditorToggle", eWindowMenu, "Color Editor", "", false, &M::onWindowColorEditor, nullptr, nullptr, S::eColorEditor, &M::isWindowColorEditorToggle},
        {"onBrushPaletteToggle", eWindowMenu, "Brush Palette", "", false, &M::onWindowBrushPalette, nullptr, &M::canWindowPanelToggle, -1, &M::isWindowBrushPaletteToggle},
        {"onFerloLibraryToggle", eWindowMenu, "Ferlo Color Library", "", false, &M::onWindowFerloLibrary, nullptr, nullptr, S::eMarkerColorLibrary, &M::isWindowFerloLibraryToggle},
        {"onToggleCoords", eWindowMenu, "Show Coordinates", "", true, &M::onPrototypeToggleCoords, nullptr, &M::canPrototypeToggleCoords, -1, &M::isPrototypeToggleCoords},
        {"onWindowDefaultLayout", eWindowMenu, "Default Layout", "", true, &M::onWindowDefaultLayout},
        // Action
        {"onActionStartRecording", eActionMenu, "Start Recording", "", false, &M::onActionStartRecording, nullptr, &M::canActionStartRecording},
        {"onActionStop", eActionMenu, "Stop", "", false, &M::onActionStop, nullptr, &M::canActionStop},
        {"onActionPlayback", eActionMenu, "Playback", "", false, &M::onActionPlayback, nullptr, &M::canActionPlayback},
        {"onActionSaveRecording", eActionMenu, "Save Recording...", "", true, &M::onActionSaveRecording, nullptr, &M::canActionSaveRecording},
        {"onActionLoadRecording", eActionMenu, "Load Recording...", "", false, &M::onActionLoadRecording, nullptr, &M::canActionLoadRecording},
        {"onActionLoopParameters", eActionMenu, "Loop Parameters...", "", true, &M::onActionLoopParameters, nullptr, &M::canActionLoopParameters},
        // Help
        {"onHelp", eHelpMenu, kHelpTitle, "F1", false, &M::onHelpContents, nullptr, nullptr, S::eWebLink},
        {"onHelpIndex", eHelpMenu, "Index", "", false, &M::onHelpIndex, nullptr, nullptr, S::eHelpIndex},
        {"onHelpKeyboardShortcuts", eHelpMenu, "Keyboard Shortcuts", "", false, &M::onHelpKeyboardShortcuts, nullptr, nullptr, S::eHelpTopic},
        {"onHelpWhatsNew", eHelpMenu, "What's New", "", false, &M::onHelpWhatsNew, nullptr, nullptr, S::eHelpTopic},
        {"onHelpSupportCenter", eHelpMenu, "Support Center", "", true, nullptr, L"support", nullptr, S::eWebLink},
        {"onHelpWebHome", eHelpMenu, "Velloquine on the Web", "", false, nullptr, L"home", nullptr, S::eWebLink},
        {"onHelpNews", eHelpMenu, "News", "", false, nullptr, L"news", nullptr, S::eWebLink},
        {"onHelpAskQuestions", eHelpMenu, "Ask Questions", "", false, nullptr, L"ask questions", nullptr, S::eWebLink},
        {"onHelpArea", eHelpMenu, "Community Area", "", false, nullptr, L"area", nullptr, S::eWebLink},
        {"onHelpDesignCommunity", eHelpMenu, "Design Community", "", false, nullptr, L"design", nullptr, S::eWebLink},
        {"onHelpAboutFerlo", eHelpMenu, "About Ferlo", "", true, nullptr, L"about ferlo", nullptr, S::eWebLink},
        {"onHelpBetaCommunity", eHelpMenu, "Beta Community", "", true, nullptr, L"beta", nullptr, S::eWebLink},
        {"onHelpReportBug", eHelpMenu, "Report a Bug", "", true, nullptr, L"bug", nullptr, S::eWebLink},
        {"onHelpUpdates", eHelpMenu, "Updates", "", true, &M::onHelpUpdates, nullptr, nullptr, S::eCheckForUpdateNow},
        {"onHelpCheckForUpdates", eHelpMenu, "Check for Updates...", "", false, &M::onHelpCheckForUpdates, nullptr, nullptr, S::eCheckForUpdates},
        {"onAbout", eHelpMenu, kAboutTitle, "", true, &M::onHelpAbout, nullptr, nullptr, S::eAboutBox},
    };
    // clang-format on
    return table;
}

// The bar is the parent and so destroys the dispatcher with itself. A null manager is allowed: the
// application's own is then looked up at each use.
TpQtSketchMenuDispatcher::TpQtSketchMenuDispatcher(QMenuBar* bar, Manager* manager)
    : QObject(bar), m_bar(bar), m_manager(manager)
{
    // All menus must exist before the rows are walked, since each row adds its item to the menu it
    // names.
    for (int m = 0; m < eMenuCount; ++m) {
        m_menus[m] = m_bar->addMenu(localized(kMenuTitles[m]));
        m_menuActions[m] = m_menus[m]->menuAction();
        QMenu* menu = m_menus[m];
        // The states are worked out just before the menu shows, so nothing has to notify the
        // dispatcher when a document, selection or panel changes.
        connect(menu, &QMenu::aboutToShow, this, [this, menu] { updateStates(menu); });
        // Shortcuts of disabled items never fire: once the menu is closed they are enabled
        // again, and dispatch asks the query itself.
        connect(menu, &QMenu::aboutToHide, this, [menu] {
            // The tick marks are left alone here; they are read afresh at the next opening.
            for (QAction* item : menu->actions())
                item->setEnabled(true);
        });
    }
    for (const Row& row : rows()) {
        QMenu* menu = m_menus[row.menu];
        // A separator is never the first entry of a menu. In the File menu, New and Open... come
        // first, then Save brings its separator with it.
        if (row.separatorBefore && !menu->actions().isEmpty())
            menu->addSeparator();
        QAction* item = menu->addAction(localized(row.title));
        item->setObjectName(QString::fromLatin1(row.command));
        // The portable form reads a text such as Ctrl+Shift+S the same way in every language. An
        // empty text leaves the item without a shortcut.
        if (row.shortcut[0] != '\0')
            item->setShortcut(QKeySequence(QString::fromLatin1(row.shortcut), QKeySequence::PortableText));
        // Qt flips the mark of a checkable item by itself when it is chosen. The row's query
        // corrects it at the next opening, should the command have left the state as it was.
        item->setCheckable(row.checked != nullptr);
        const Row* rowPointer = &row;
        // The row's address is captured rather than a copy; it stays valid because the table is
        // static.
        connect(item, &QAction::triggered, this, [this, rowPointer] { dispatch(*rowPointer); });
        m_actions[row.command] = item;
        // Separators get no entry here, which is how rowOf tells them from commands.
        m_rows[item] = &row;
    }
    // The translated titles are kept without the product name, so setting the name again starts
    // from them and does not add a second name to the first.
    m_aboutTitle = localized(kAboutTitle);
    m_quitTitle = localized(kQuitTitle);
    m_helpTitle = localized(kHelpTitle);
}

TpQtSketchMenuDispatcher::~TpQtSketchMenuDispatcher() = default;

TpSketchMenuManager* TpQtSketchMenuDispatcher::manager() const
{
    // Asked anew at each call, so an application manager that appears or is replaced later is
    // picked up.
    return m_manager != nullptr ? m_manager : TpApplication::theOne()->menuManager();
}

QAction* TpQtSketchMenuDispatcher::action(const char* command) const
{
    // Null stands for an unknown command and also for a removed one, whose entry stays in the map
    // with a null item. Callers have to test the result.
    const auto found = m_actions.find(command);
    return found != m_actions.end() ? found->second : nullptr;
}

const TpQtSketchMenuDispatcher::Row* TpQtSketchMenuDispatcher::rowOf(const QAction* item) const
{
    // Null for a separator and for an item that has been taken out.
    const auto found = m_rows.find(item);
    return found != m_rows.end() ? found->second : nullptr;
}

// Decides both how an item looks in an open menu and whether a shortcut may run. The order of the
// tests matters: quit and print need no manager and come first, then a missing manager disables
// everything else.
bool TpQtSketchMenuDispatcher::isEnabled(const Row& row) const
{
    const Manager* menus = manager();
    if (std::string(row.command) == "quit")
        return true;
    if (std::string(row.command) == "print")
        return printingCanvas() != nullptr;
    if (menus == nullptr)
        return false;
    // A row's own query wins over its service; the service is asked only where there is no query.
    if (row.enabled != nullptr)
        return (menus->*row.enabled)();
    // A negative service, as in the symmetry rows, means that none is named.
    if (row.service >= 0)
        return TpServiceLink::sCanPerform(static_cast<TpServiceLink::Service>(row.service));
    // Rows with neither query nor service, such as New, Open... and Default Layout, are available
    // whenever there is a manager.
    return true;
}

void TpQtSketchMenuDispatcher::dispatch(const Row& row)
{
    // Items are all enabled while their menu is closed, so a shortcut can arrive for a command
    // that is not possible now. This test is what stops it.
    if (!isEnabled(row))
        return;
    Manager* menus = manager();
    // Stop is how the person ends a playback, so it never waits for one to end.
    if (menus == nullptr || row.perform == &M::onActionStop) {
        // Without a manager only quit and print get this far, as isEnabled has refused the others,
        // and perform handles those two before it uses the manager.
        perform(row);
        return;
    }
    // Every item and shortcut is the person's: a playback replays actions, never menu items.
    const QPointer<TpQtSketchMenuDispatcher> self(this);
    // The table row outlives the dispatcher, so a plain pointer is enough for it, while the
    // dispatcher itself is held through a QPointer that turns null when it is destroyed.
    const Row* item = &row;
    // The command may run only after a playback has been stopped, and by then the document or the
    // dispatcher can have changed. So the guard is tested and isEnabled is asked a second time
    // inside the callback.
    menus->performPersonsCommand([self, item] {
        if (self && self->isEnabled(*item))
            self->perform(*item);
    });
}

// Expects that isEnabled has just said yes for this row: the canvas and the manager are used below
// without a null test.
void TpQtSketchMenuDispatcher::perform(const Row& row)
{
    // shouldTerminate may ask the person about unsaved work. The event loop is ended only when it
    // answers true; otherwise the program simply goes on.
    if (std::string(row.command) == "quit") {
        if (TpApplication::theOne()->shouldTerminate())
            QCoreApplication::quit();
        return;
    }
    if (std::string(row.command) == "print") {
        // The canvas is looked up again here instead of being kept from the enabling test, and
        // nothing runs between the two that could take it away.
        printingCanvas()->print();
        return;
    }
    Manager* menus = manager();
    // A manager function takes precedence. Rows without one, such as Support Center with the key
    // "support", all go through the one web link command.
    if (row.perform != nullptr)
        (menus->*row.perform)();
    else if (row.webKey != nullptr)
        menus->onHelpWebLink(awString::IString(row.webKey));
}

void TpQtSketchMenuDispatcher::updateStates(QMenu* menu)
{
    const Manager* menus = manager();
    // Only the menu being opened is refreshed; the others wait until they are shown themselves.
    for (QAction* item : menu->actions()) {
        const Row* row = rowOf(item);
        // Separators have no row and are left as they are.
        if (row == nullptr)
            continue;
        // The answer is kept because the tick query below is asked only for an enabled item.
        const bool enabled = isEnabled(*row);
        item->setEnabled(enabled);
        // A disabled item keeps the mark it had (the symmetry items without a document).
        if (row->checked != nullptr && enabled && menus != nullptr)
            item->setChecked((menus->*row->checked)());
    }
}

// --- Start-up

QString TpQtSketchMenuDispatcher::userLanguage()
{
    // The list is in order of preference, so its first entry decides.
    const QStringList languages = QLocale().uiLanguages();
    if (languages.isEmpty())
        return QString();
    // Cuts at the first hyphen and then at the first underscore: "de-AT" and "de_AT" both become
    // "de", and "zh-Hans-CN" becomes "zh".
    return languages.first().section(QLatin1Char('-'), 0, 0).section(QLatin1Char('_'), 0, 0).toLower();
}

// Where the name stands depends on the language. A language passed in is compared as it is, so it
// has to be the bare lower-case code, as userLanguage returns it; an empty one means the user's.
// Any language not singled out below follows the English order. Items already removed are skipped,
// since action gives null for them.
void TpQtSketchMenuDispatcher::setMenuItemsWithProductName(const QString& name, const QString& language)
{
    const QString lang = language.isEmpty() ? userLanguage() : language;
    // With the name "Sketch" and the untranslated titles, English gives "About Sketch", while
    // Japanese and Korean put the name and a space before the title.
    const bool nameFirst = lang == QLatin1String("ja") || lang == QLatin1String("ko");
    const bool german = lang == QLatin1String("de");
    if (QAction* about = action("onAbout"))
        about->setText(nameFirst ? name + QLatin1Char(' ') + m_aboutTitle : m_aboutTitle + name);
    // German puts the name first for Quit but not for About. The title is trimmed because its
    // space was meant for a name that follows; the gap is added explicitly instead.
    if (QAction* quit = action("quit"))
        quit->setText(nameFirst || german ? name + QLatin1Char(' ') + m_quitTitle.trimmed() : m_quitTitle + name);
    // These languages put the name after the help title, the others before it: "Sketch" and "
    // Help" make "Sketch Help". No space is added in either case, so the title itself has to bring
    // it.
    const bool helpNameLast = lang == QLatin1String("es") || lang == QLatin1String("fr") || german ||
                              lang == QLatin1String("it");
    if (QAction* help = action("onHelp"))
        help->setText(helpNameLast ? m_helpTitle + name : name + m_helpTitle);
}

// Takes an item out for good, together with the separator directly above it, if there is one. The
// separator of the item below stays, so the groups on both sides remain parted by exactly one
// line.
void TpQtSketchMenuDispatcher::removeWithSeparatorAbove(const char* command)
{
    const auto found = m_actions.find(command);
    // An unknown command, or one removed before, is left alone, so calling this twice does no
    // harm.
    if (found == m_actions.end() || found->second == nullptr)
        return;
    QAction* item = found->second;
    // The command does not say which menu it is in, so each one is searched; a menu that was
    // removed is null.
    for (QMenu* menu : m_menus) {
        if (menu == nullptr)
            continue;
        // This list is a snapshot: the neighbour can still be reached through it after the menu
        // has let go of it.
        const QList<QAction*> items = menu->actions();
        const qsizetype at = items.indexOf(item);
        if (at < 0)
            continue;
        if (at > 0 && items[at - 1]->isSeparator()) {
            // removeAction only detaches the separator from the menu, so it is deleted separately.
            menu->removeAction(items[at - 1]);
            delete items[at - 1];
        }
        menu->removeAction(item);
        break;
    }
    // The map is keyed by the item's address, so the entry has to go before the item does; a later
    // action could be given the same address.
    m_rows.erase(item);
    delete item;
    // The entry is set to null rather than erased, so that action does not hand out the deleted
    // item.
    found->second = nullptr;
}

void TpQtSketchMenuDispatcher::removeActionMenu()
{
    // Null once the menu has been removed, which makes a second call do nothing.
    if (m_menus[eActionMenu] == nullptr)
        return;
    // Both maps are cleared of the menu's items first, because deleting the menu below destroys
    // the items it owns.
    for (QAction* item : m_menus[eActionMenu]->actions()) {
        if (const Row* row = rowOf(item))
            m_actions[row->command] = nullptr;
        // For a separator there is nothing to erase, and the call has no effect.
        m_rows.erase(item);
    }
    // The title is taken off the bar while its action still exists; that action belongs to the
    // menu and goes with it.
    m_bar->removeAction(m_menuActions[eActionMenu]);
    delete m_menus[eActionMenu];
    // Null tells removeWithSeparatorAbove to pass over this menu from now on.
    m_menus[eActionMenu] = nullptr;
    m_menuActions[eActionMenu] = nullptr;
}

void TpQtSketchMenuDispatcher::removeBetaMenuItems()
{
    // From the last item to the first, as the separators above them go too.
    removeWithSeparatorAbove("onHelpReportBug");
    // Community Area, Design Community and About Ferlo stay above, and the separator that came
    // with Updates now follows About Ferlo directly.
    removeWithSeparatorAbove("onHelpBetaCommunity");
}

void TpQtSketchMenuDispatcher::removeHelpAboutFerloMenuItems() { removeWithSeparatorAbove("onHelpAboutFerlo"); }

// Add Image... is then followed by the separator of Print..., so the two remain in separate
// groups.
void TpQtSketchMenuDispatcher::removeSendMailMenuItem() { removeWithSeparatorAbove("onFileSendMail"); }

// Meant to run after the constructor, which creates the items and the translated titles used here.
// An empty language selects the user's own.
void TpQtSketchMenuDispatcher::prepareAtStartup(const QString& productName, const QString& language)
{
    setMenuItemsWithProductName(productName, language);
    removeBetaMenuItems();
    // Only the presence of the variable counts: set to an empty text or to 0, it still keeps the
    // Action menu.
    if (std::getenv("QVX_ACTION") == nullptr)
        removeActionMenu();
    (void)initApplicationMenu();
    removeHelpAboutFerloMenuItems();
}
