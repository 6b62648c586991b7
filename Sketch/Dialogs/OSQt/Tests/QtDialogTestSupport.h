#pragma once
// What the Qt dialog tests share: alerts counted instead of shown, typing into a field, and a
// modal run during which the test acts as the person in front of it.

#include "awAlertMessage.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <QTimer>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QWidget>

#include <functional>
#include <string>
#include <vector>

namespace qtdialogtest {

class CountingAlerts final : public awAlertBackend {
public:
    CountingAlerts() { awAlertMessage::setBackend(this); }
    ~CountingAlerts() override { awAlertMessage::setBackend(nullptr); }
    int run(const Request& request) override
    {
        titles.push_back(request.title.asUTF8());
        texts.push_back(request.message.asUTF8());
        return 0;
    }
    void beep() override {}
    std::vector<std::string> titles, texts;
};

// The field's text replaced by typing text.
inline void typeInto(QLineEdit* field, const QString& text)
{
    field->setFocus();
    field->selectAll();
    QTest::keyClicks(field, text);
}

// Runs doModal while person acts on window once it is up; doModal's answer.
inline bool runWhileActing(QWidget* window, const std::function<bool()>& doModal, const std::function<void()>& person)
{
    bool acted = false;
    QTimer::singleShot(0, [&] {
        QApplication::setActiveWindow(window);
        person();
        acted = true;
    });
    const bool accepted = doModal();
    EXPECT_TRUE(acted);
    return accepted;
}

// The share of the window's pixels that the screen shows unchanged where the window is.
inline double shownOnScreen(QWidget* window)
{
    const QImage own = window->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QRect frame(window->mapToGlobal(QPoint(0, 0)), window->size());
    const QImage screen = window->screen()
                              ->grabWindow(0, frame.x(), frame.y(), frame.width(), frame.height())
                              .toImage()
                              .convertToFormat(QImage::Format_RGB32);
    if (screen.size() != own.size() || own.isNull())
        return 0.0;
    long same = 0;
    for (int y = 0; y < own.height(); ++y)
        for (int x = 0; x < own.width(); ++x)
            same += own.pixel(x, y) == screen.pixel(x, y);
    return static_cast<double>(same) / (static_cast<double>(own.width()) * own.height());
}

// Lets the X server and the window system catch up.
inline void settle() { QTest::qWait(300); }

} // namespace qtdialogtest
