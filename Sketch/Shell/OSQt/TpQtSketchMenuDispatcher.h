#pragma once
// The drawing window's menu bar, built in code: one QAction per menu command, each carrying out
// one TpSketchMenuManager operation. Which operation an item runs, and which of the manager's
// queries enables it or sets its check mark, is data (rows()). The states are set when a menu is
// about to show and released when it hides, so that a shortcut always reaches dispatch(), which
// asks the same query before it performs.
//
// At start-up (prepareAtStartup) the product's name goes into the titles, and the items this
// system does not offer are pruned: the beta and bug items, the marker-colour partner's item,
// and the Action menu unless QVX_ACTION is set. About lives in Help, Preferences in Edit, Quit in
// File. Owned by the window that owns the bar; main thread only.

#include <QObject>
#include <QString>

#include <map>
#include <string>
#include <vector>

class QAction;
class QMenu;
class QMenuBar;
class TpSketchMenuManager;

class TpQtSketchMenuDispatcher final : public QObject {
public:
    using Manager = TpSketchMenuManager;
    enum Menu { eFileMenu = 0, eEditMenu, eImageMenu, eWindowMenu, eActionMenu, eHelpMenu, eMenuCount };

    // One menu item.
    struct Row {
        const char* command; // the item's name: the manager operation it runs, or "quit", "print"
        Menu menu;
        const char* title;    // localised when shown
        const char* shortcut; // portable key text ("Ctrl+Shift+Z"); empty: none
        bool separatorBefore;
        void (Manager::*perform)() = nullptr;
        const wchar_t* webKey = nullptr;            // perform is onHelpWebLink(webKey)
        bool (Manager::*enabled)() const = nullptr; // null: service, else always enabled
        int service = -1;                           // TpServiceLink service the item needs
        bool (Manager::*checked)() const = nullptr; // a check-mark item
    };
    static const std::vector<Row>& rows();

    // Fills bar with the menus. manager: the one the items drive (the application's when null,
    // looked up at each use).
    explicit TpQtSketchMenuDispatcher(QMenuBar* bar, Manager* manager = nullptr);
    ~TpQtSketchMenuDispatcher() override;

    // The item of a command; null when it was removed (or never existed).
    QAction* action(const char* command) const;
    QMenu* menu(Menu menu) const { return m_menus[menu]; }
    QMenuBar* menuBar() const { return m_bar; }

    // Performs the row's operation once, when its query allows it. During Action > Playback
    // the playback stops first and the operation runs once it has ended (Stop runs at once):
    // TpSketchMenuManager::performPersonsCommand.
    void dispatch(const Row& row);
    // Sets the enabled state and check marks of the menu's items from the queries.
    void updateStates(QMenu* menu);
    bool isEnabled(const Row& row) const;

    // --- Start-up
    // The titles, the pruning, and the Action menu unless QVX_ACTION is set.
    void prepareAtStartup(const QString& productName, const QString& language);
    // language: the user's first language, two letters ("de"); empty: QLocale::uiLanguages().
    void setMenuItemsWithProductName(const QString& name, const QString& language);
    static QString userLanguage();
    void removeActionMenu();
    void removeBetaMenuItems();
    void removeHelpAboutFerloMenuItems();
    void removeSendMailMenuItem();
    // The sibling design application is not installed on this platform: nothing, false.
    bool initApplicationMenu() { return false; }

private:
    Manager* manager() const;
    // The row's operation, unasked.
    void perform(const Row& row);
    // Removes the command's item and, when it directly follows one, the separator above it.
    void removeWithSeparatorAbove(const char* command);
    const Row* rowOf(const QAction* action) const;

    QMenuBar* m_bar;
    Manager* m_manager;
    QMenu* m_menus[eMenuCount] = {};
    QAction* m_menuActions[eMenuCount] = {};
    std::map<std::string, QAction*> m_actions;
    std::map<const QAction*, const Row*> m_rows;
    // The titles the product name is put into, as built.
    QString m_aboutTitle;
    QString m_quitTitle;
    QString m_helpTitle;
};
