/*
 * Keeps one unowned pointer to the installed drawing window and answers a zoom level of 1 without
 * one.
 */
#include "TpCanvasWindow.h"

namespace {
TpCanvasWindow* s_canvasWindow = nullptr;
}

TpCanvasWindow::~TpCanvasWindow() = default;

void TpCanvasWindow::sInstall(TpCanvasWindow* window) { s_canvasWindow = window; }

TpCanvasWindow* TpCanvasWindow::sInstalled() { return s_canvasWindow; }

float TpCanvasWindow::sZoomLevel() { return s_canvasWindow ? s_canvasWindow->zoomLevel() : 1.0f; }
