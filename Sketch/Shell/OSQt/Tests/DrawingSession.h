#pragma once
// A person's session with the program in the real window, as the selection window tests use it:
// velloquine on an X server of the test's own with openbox, an empty home, a stroke drawn; the
// drawing window's middle, settled screenshots, the file choosers answered or cancelled, File >
// Save a Copy As... and Open's save question.

#include "QuitSignalOnDisplay.h"
#include "ServerView.h"

#include <gtest/gtest.h>

#include <QImage>

#include <filesystem>
#include <string>
#include <unistd.h>

namespace drawingsession {

using namespace quitondisplay;
using programondisplay::ScreenRect;
using programondisplay::ServerView;

// The file choosers, by their titles.
inline bool isFileChooser(const std::string& title) { return isChooser(title) || title == "Save a Copy As"; }

// A person's session: the program with a stroke, the drawing window's middle, screenshots.
struct Session {
    ProgramWithAStroke program;
    int midX = 0, midY = 0;
    int shots = 0;

    bool start()
    {
        if (!program.start())
            return false;
        const ShownWindow drawing = programondisplay::shownWindow(display(), isDrawingWindow);
        if (!drawing.found) {
            ADD_FAILURE() << "the drawing window; " << program.shown();
            return false;
        }
        midX = drawing.x + drawing.width / 2;
        midY = drawing.y + drawing.height / 2;
        // The first seconds the window may still be coming up inactive, its canvas not yet
        // shown: the looks compared start once it is up.
        ::sleep(5);
        if (!canvasShown()) {
            ADD_FAILURE() << "the paper with the stroke on the screen; " << program.shown();
            return false;
        }
        return true;
    }
    // Whether the screen shows the paper (mostly white in the area) with the stroke on it. A loaded
    // machine may show the canvas's first frames, dark or blank, for many seconds, and two such
    // looks agree: a look taken then would count every pixel of the area as changed later.
    bool canvasShown()
    {
        for (int i = 0; i < 30; ++i) {
            const QImage now = frame("shown");
            if (now.isNull())
                return false;
            const ScreenRect a = area();
            int paper = 0, marked = 0;
            for (int y = a.y; y < a.y + a.height; ++y)
                for (int x = a.x; x < a.x + a.width; ++x) {
                    const QRgb p = now.pixel(x, y);
                    (qRed(p) > 240 && qGreen(p) > 240 && qBlue(p) > 240 ? paper : marked) += 1;
                }
            if (paper > a.width * a.height / 2 && marked > 0)
                return true;
        }
        return false;
    }
    const std::string& display() const { return program.run.display; }
    ServerInput& input() { return *program.input; }
    // The area the stroke and the selection lie in (screen pixels); the lagoon and the title bar
    // lie outside it.
    ScreenRect area() const { return ScreenRect{midX - 200, midY - 120, 400, 290}; }
    // The rectangle selected: the stroke's left part (every place strokeDrawn may have drawn it).
    ScreenRect selection() const { return ScreenRect{midX - 160, midY - 100, 150, 240}; }

    // The screen once the view has settled (two looks 0.7 s apart agree in the area; marching
    // ants never settle, so at most 15 s), as a picture (kept with name).
    QImage frame(const std::string& name)
    {
        const std::string path = program.dir() + "/" + std::to_string(++shots) + "-" + name + ".png";
        QImage last;
        for (int i = 0; i < 20; ++i) {
            ::usleep(700000);
            ServerView view(display());
            if (!view.ok() || !view.screenshot(path, name + ".png")) {
                ADD_FAILURE() << "a screenshot " << name;
                return {};
            }
            const QImage now = QImage(QString::fromStdString(path)).convertToFormat(QImage::Format_RGB32);
            const bool settled = !last.isNull() && now.size() == last.size() &&
                                 now.copy(area().x, area().y, area().width, area().height) ==
                                     last.copy(area().x, area().y, area().width, area().height);
            last = now;
            if (settled)
                break;
        }
        return last;
    }
    void selectRectangle()
    {
        input().key(XK_m);
        ::usleep(500000);
        const ScreenRect r = selection();
        input().drag(r.x, r.y, r.x + r.width, r.y + r.height);
        ::usleep(800000);
    }

    // The chooser shown (Save As or Open), with the keys; false (a failure recorded) when none came.
    bool chooserUp(ShownWindow& chooser)
    {
        chooser = waitForWindow(display(), isFileChooser, 60);
        if (!chooser.found || !programondisplay::waitForFocus(display(), chooser.id, 30)) {
            ADD_FAILURE() << "a chooser with the keys; " << program.shown();
            return false;
        }
        ::sleep(1);
        return true;
    }
    bool cancelChooser()
    {
        ShownWindow chooser;
        if (!chooserUp(chooser))
            return false;
        input().key(XK_Escape);
        return gone(chooser);
    }
    // The chooser answered with file (in the session's folder), and the file written.
    bool saveInChooser(const std::string& name)
    {
        ShownWindow chooser;
        if (!chooserUp(chooser))
            return false;
        const std::string file = program.dir() + "/" + name;
        input().type(file);
        input().key(XK_Return);
        for (int i = 0; i < 300 && !std::filesystem::exists(file); ++i)
            ::usleep(100000);
        if (!std::filesystem::exists(file)) {
            ADD_FAILURE() << "the save wrote " << file << "; " << program.shown();
            return false;
        }
        return gone(chooser);
    }
    // Whether window went within ten seconds (the view then given time to draw).
    bool gone(const ShownWindow& window)
    {
        const std::string title = window.title;
        bool went = false;
        for (int i = 0; i < 100 && !went; ++i) {
            went = programondisplay::shownWindow(display(), [&title](const std::string& t) { return t == title; }).id !=
                   window.id;
            if (!went)
                ::usleep(100000);
        }
        if (!went)
            ADD_FAILURE() << "\"" << title << "\" went; " << program.shown();
        ::usleep(500000);
        return went;
    }
    // File › Save a Copy As…: the fifth item of the untitled, edited drawing's File menu.
    bool saveACopy() { return chooseMenuItem(display(), input(), XK_f, {XK_Down, XK_Down, XK_Down, XK_Down}); }
    // Open's save question (Ctrl+O), shown with the keys.
    bool opensQuestion(ShownWindow& question)
    {
        input().key(XK_o, true);
        question = waitForWindow(display(), isPrompt, 60);
        if (!question.found || !programondisplay::waitForFocus(display(), question.id, 30)) {
            ADD_FAILURE() << "Ctrl+O asks whether to save; " << program.shown();
            return false;
        }
        ::sleep(1);
        return true;
    }
};

} // namespace drawingsession
