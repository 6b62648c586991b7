#pragma once
// What the Qt dialog tests share: alerts counted instead of shown, typing into a field, and a
// modal run during which the test acts as the person in front of it.

#include "awAlertMessage.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <QTimer>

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
        return 0;
    }
    void beep() override {}
    std::vector<std::string> titles;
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

} // namespace qtdialogtest
