#include "TpCanvasWindow.h"

namespace {
TpCanvasWindow* s_canvasWindow = nullptr;
}

TpCanvasWindow::~TpCanvasWindow() = default;

void TpCanvasWindow::sInstall(TpCanvasWindow* window) { s_canvasWindow = window; }

TpCanvasWindow* TpCanvasWindow::sInstalled() { return s_canvasWindow; }
