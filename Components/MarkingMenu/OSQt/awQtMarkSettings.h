#pragma once
// The marking menus' appearance keys ("MM..."), read and never written, from the application's
// settings ("Varnholt", "Velloquine Pro", in the XDG config folder). A colour is four float keys,
// the base key followed by "R", "G", "B" and "A", each 0 to 1.

#include <QColor>
#include <QSettings>
#include <QString>

namespace awQtMarkSettings {

// The application's settings, as the marking menus read them.
QSettings* open();
float floatValue(const QSettings& settings, const QString& key, float fallback);
bool boolValue(const QSettings& settings, const QString& key, bool fallback);

}  // namespace awQtMarkSettings

// Each component present in the settings replaces the one of fallback.
QColor colorForKey(const QSettings& settings, const QString& key, const QColor& fallback);
