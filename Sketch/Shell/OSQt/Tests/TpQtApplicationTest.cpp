// The application's event loop survives a handler that throws: the failure is logged in one
// line and the next event is delivered. A headless application installs the toolkit's
// portable factory, which realizes nothing, and makes the marking menus Qt pop-ups; one with
// windows installs the Qt toolkit factory.

#include "TpQtApplication.h"
#include "TpQtBrushImages.h"
#include "TpBrushPresetIconManager.h"
#include "awTestImageCompare.h"
#include "awTestTempFolder.h"

#include "awLog.h"
#include "awQtMarkCallbacks.h"
#include "awQtMarkMenu.h"
#include "awLogWriter.h"
#include "awUIError.h"
#include "awUIFactory.h"
#include "awUIQtFactory.h"
#include "awUIToolkitImpl.h"

#include <QEvent>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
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

// The application's marking menus load their pictures as the windows do: the resources, then the
// icons kept with the user's brushes, shown the same (and the right way up) every time.
TEST(TpQtApplication, MarkingMenuPicturesComeFromTheResourcesThenTheCustomBrushIcons)
{
    awTest::TempFolder preferences;
    // A custom brush's 40 x 40 icon, kept with the user's presets: its top row 200, the rest 10.
    std::vector<std::uint8_t> pixels(40 * 40 * 4, 10);
    std::fill(pixels.begin(), pixels.begin() + 40 * 4, std::uint8_t(200));
    std::filesystem::create_directories(preferences / "BrushPresetIcons");
    ASSERT_TRUE(awTest::writePng(preferences / "BrushPresetIcons/mine.png", awTest::RgbaView{pixels.data(), 40, 40, 160}));
    TpBrushPresetIconManager& icons = TpBrushPresetIconManager::sInstance();
    icons.setPreferenceFolder(awString::IString(preferences.path().c_str(), awString::eUTF8));

    int argc = 1;
    char name[] = "TpQtApplicationTest";
    char* argv[] = {name, nullptr};
    {
        TpQtApplication app(argc, argv, true);
        const awQtMarkCallbacks::ImageLoader load = awQtMarkCallbacks::imageLoaderCallBack();
        ASSERT_EQ(load, &TpQtBrushImages::load);
        EXPECT_TRUE(load(awString::IString()).isNull());
        EXPECT_TRUE(load(awString::IString(L"no such picture")).isNull());
        for (int again = 0; again < 2; ++again) {
            SCOPED_TRACE(again == 0 ? "first" : "again");
            const QImage mine = load(awString::IString(L"mine.png"));
            ASSERT_FALSE(mine.isNull());
            EXPECT_EQ(mine.size(), QSize(40, 40));
            EXPECT_EQ(qRed(mine.pixel(3, 0)), 200);
            EXPECT_EQ(qRed(mine.pixel(3, 39)), 10);
        }
    }
    awQtMarkCallbacks::setImageLoaderCallBack(nullptr);
    icons.setPreferenceFolder(awString::IString());
}

TEST(TpQtApplication, WithWindowsTheQtToolkitFactoryIsInstalled)
{
    int argc = 1;
    char name[] = "TpQtApplicationTest";
    char* argv[] = {name, nullptr};
    {
        TpQtApplication app(argc, argv, false);
        ASSERT_NE(awUI::QtFactory::getInstance(), nullptr);
        awUI::Timer* none = nullptr;
        std::unique_ptr<awUI::ToolkitTimerImpl> timer(awUI::Factory::getInstance()->realizeTimer(none));
        EXPECT_NE(timer, nullptr) << "the Qt factory realizes timers";
    }
    EXPECT_EQ(awUI::Factory::getInstance(), nullptr);
}
