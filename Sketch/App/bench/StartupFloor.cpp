// The floor the start-up benchmark compares the program with: a bare Qt Widgets program that
// shows one window of the drawing window's canvas size and runs its event loop.

#include <QApplication>
#include <QWidget>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QWidget window;
    window.resize(800, 600);
    window.show();
    return app.exec();
}
