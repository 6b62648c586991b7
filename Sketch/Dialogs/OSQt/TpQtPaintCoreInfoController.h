#pragma once
// The paint-core information panel in Qt: a floating tool window of labelled figures with an
// Update button (one refresh) and the Flush Undo Queue button and update interval field, which
// do nothing. Nothing in the program opens it. Main thread.

#include "TpPaintCoreInfoController.h"

#include <QString>

#include <memory>

class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;
class TpQtPanelFollower;

class TpQtPaintCoreInfoController : public TpPaintCoreInfoController {
public:
    enum Field { eCacheHitRatio, eCacheHits, eCacheMisses, eImageCacheSize, eMaxImageCacheSize, eMemoryImageCount,
                 ePagedOutBytes, eSmartImageCount, eUpdatesPerformed, eFieldCount };

    TpQtPaintCoreInfoController();
    ~TpQtPaintCoreInfoController() override;

    // Brings the panel up (floating, hidden while the application is inactive).
    bool showWindow();
    QWidget* window() const { return m_window.get(); }
    QString fieldText(Field field) const;
    QPushButton* updateButton() const { return m_update; }

    void setCacheHitRatio(float percent) override;
    void setCacheHits(std::uint64_t hits) override;
    void setCacheMisses(std::uint64_t misses) override;
    void setImageCacheSize(std::uint64_t kilobytes) override;
    void setMaxImageCacheSize(std::uint64_t kilobytes) override;
    void setMemoryImageCount(std::uint64_t count) override;
    void setSmartImageCount(std::uint64_t count) override;
    void setUpdateCount(std::uint64_t count) override;

private:
    void setNumber(Field field, std::uint64_t value);

    std::unique_ptr<QWidget> m_window;
    QLabel* m_fields[eFieldCount] = {};
    QLineEdit* m_updateInterval = nullptr;
    QPushButton* m_update = nullptr;
    QPushButton* m_flushUndo = nullptr;
    std::unique_ptr<TpQtPanelFollower> m_follower;
};
