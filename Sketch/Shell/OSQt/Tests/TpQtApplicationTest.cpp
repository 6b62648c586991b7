// The application's event loop survives a handler that throws: the failure is logged in one
// line and the next event is delivered. A headless application installs the toolkit's
// portable factory, which realizes nothing, and makes the marking menus Qt pop-ups.

#include "TpQtApplication.h"

#include "awLog.h"
#include "awQtMarkMenu.h"
#include "awLogWriter.h"
#include "awUIError.h"
#include "awUIFactory.h"

#include <QEvent>
#include <QTimer>

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr QEvent::Type kThrowingEvent = QEvent::User;
constexpr QEvent::Type kPlainEvent = static_cast<QEvent::Type>(QEvent::User + 1);

class LineCollector : public awLogWriter {
public:
    void log(const char* category, const char* format, std::va_list args) override
    {
        char text[512];
        std::vsnprintf(text, sizeof text, format, args);
        lines.push_back(std::string(category) + " - " + text);
    }
    void wlog(const char*, const wchar_t*, std::va_list) override {}
    std::vector<std::string> lines;
};

// Throws the toolkit's error for one kind of event, counts the other.
class ThrowingReceiver : public QObject {
public:
    bool event(QEvent* e) override
    {
        if (e->type() == kThrowingEvent)
            throw awUI::ImplError();
        if (e->type() == kPlainEvent) {
            ++delivered;
            return true;
        }
        return QObject::event(e);
    }
    int delivered = 0;
};

} // namespace

TEST(TpQtApplication, AThrowingHandlerIsLoggedAndTheLoopGoesOn)
{
    int argc = 1;
    char name[] = "TpQtApplicationTest";
    char* argv[] = {name, nullptr};
    {
        TpQtApplication app(argc, argv, true);
        EXPECT_NE(awUI::Factory::getInstance(), nullptr);
        EXPECT_EQ(awUI::Factory::getInstance()->realizeTimer(nullptr), nullptr);
        std::unique_ptr<awMarkMenu> menu(awMarkMenu::create());
        EXPECT_NE(dynamic_cast<awQtMarkMenu*>(menu.get()), nullptr);

        LineCollector collector;
        awLogWriter* previous = awLog::logWriter();
        awLog::setLogWriter(&collector);
        ThrowingReceiver receiver;
        // Inside the running loop: a throwing event, then a plain one, then the end.
        QTimer::singleShot(0, &app, [&] {
            QCoreApplication::postEvent(&receiver, new QEvent(kThrowingEvent));
            QCoreApplication::postEvent(&receiver, new QEvent(kPlainEvent));
            QTimer::singleShot(0, &app, [] { QCoreApplication::quit(); });
        });
        EXPECT_EQ(app.exec(), 0);
        awLog::setLogWriter(previous);

        EXPECT_EQ(receiver.delivered, 1);
        ASSERT_EQ(collector.lines.size(), 1u);
        EXPECT_EQ(collector.lines[0], "Application - event 1000 not handled: awUI::ImplError thrown: awUI::ImplError");
    }
    EXPECT_EQ(awUI::Factory::getInstance(), nullptr);
}
