/*
 * Reads single settings values with a fallback for each, and builds a colour from four such reads.
 */
#include "awQtMarkSettings.h"

namespace awQtMarkSettings {

// The caller owns the returned object and must delete it.
QSettings* open() { return new QSettings(QStringLiteral("Varnholt"), QStringLiteral("Velloquine Pro")); }

float floatValue(const QSettings& settings, const QString& key, float fallback)
{
    bool ok = false;
    // A missing key and text that is no number both leave ok false, so both give the fallback.
    const float value = settings.value(key).toFloat(&ok);
    return ok ? value : fallback;
}

bool boolValue(const QSettings& settings, const QString& key, bool fallback)
{
    // Only a missing key gives the fallback here; a stored value of another kind goes through
    // QVariant's own conversion to bool.
    const QVariant value = settings.value(key);
    return value.isValid() ? value.toBool() : fallback;
}

}  // namespace awQtMarkSettings

QColor colorForKey(const QSettings& settings, const QString& key, const QColor& fallback)
{
    const float r = awQtMarkSettings::floatValue(settings, key + QLatin1Char('R'), float(fallback.redF()));
    const float g = awQtMarkSettings::floatValue(settings, key + QLatin1Char('G'), float(fallback.greenF()));
    const float b = awQtMarkSettings::floatValue(settings, key + QLatin1Char('B'), float(fallback.blueF()));
    const float a = awQtMarkSettings::floatValue(settings, key + QLatin1Char('A'), float(fallback.alphaF()));
    return QColor::fromRgbF(r, g, b, a);
}
