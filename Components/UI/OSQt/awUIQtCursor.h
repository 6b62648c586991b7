#pragma once
// A toolkit cursor as a QCursor: the standard kinds 0 to 5 as Qt's shapes, a custom cursor from
// the image file its resource name gives, a memory-image cursor from its picture. set() makes
// it the application's cursor (Qt's override cursor), pop() takes it back.

#include "awUIQtToolkitImpl.h"
#include "awUIToolkitImpl.h"

#include <qnamespace.h>

#include <memory>

class QCursor;

namespace awUI {

class Cursor;

// The Qt shape of a standard kind (0 to 5); false for any other kind.
bool mapCursorKind(Cursor const* cursor, Qt::CursorShape& shape);

class QtCursor : public ToolkitCursorImpl, public QtToolkitImpl {
public:
    explicit QtCursor(Cursor* cursor);
    ~QtCursor() override;

    bool loadImpl() override;
    void setImpl() override;
    void popImpl() override;
    // Cursors are no QObjects: always null; the cursor itself is qtCursor().
    QObject* qtObject() const override { return nullptr; }
    QCursor const* qtCursor() const { return m_qtCursor.get(); }

private:
    Cursor* m_cursor;
    std::unique_ptr<QCursor> m_qtCursor;
    bool m_overriding = false;
};

} // namespace awUI
