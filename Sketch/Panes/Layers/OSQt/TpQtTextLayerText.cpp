/*
 * Turns a text layer's runs into a Qt document for editing and the edited document back into runs.
 * fill inserts each run with a character format made from its style. toText walks the blocks and
 * their fragments, makes a style from each format and joins neighbours whose styles are equal.
 * Both ways take 36 points where a size is missing.
 */
#include "TpQtTextLayerText.h"

#include "LayerTextObj.h"
#include "TxtStyle.h"

#include <QApplication>
#include <QFontDatabase>
#include <QTextBlock>
#include <QTextCharFormat>
#include <QTextCursor>

#include <cstring>
#include <string>
#include <vector>

namespace {

QTextCharFormat textLayerFormat(const TxtStyle& style)
{
    QTextCharFormat format;
    QString family = QString::fromUtf8(style.fontName);
    // The replaced family is what toText reads later, so a run in a font that is not installed
    // comes back with the application's family name.
    if (family.isEmpty() || !QFontDatabase::hasFamily(family))
        family = QApplication::font().family();
    QFont font(family);
    font.setPointSizeF(style.size > 0.0f ? style.size : 36.0f);
    font.setBold(style.bold);
    font.setItalic(style.italic);
    font.setUnderline(style.underline);
    font.setStrikeOut(style.strikethrough);
    format.setFont(font);
    format.setForeground(QColor::fromRgbF(style.color[0], style.color[1], style.color[2], style.color[3]));
    return format;
}

// Values next to an end are moved onto it, 0.99995 to 1 for instance, so that tiny conversion
// differences there do not split a run.
float textLayerComponent(float value)
{
    return value < 0.0001f ? 0.0f : value > 0.9999f ? 1.0f
                                                    : value;
}

TxtStyle textLayerStyle(const QTextCharFormat& format)
{
    TxtStyle style;
    const QFont font = format.font();
    const std::string family = font.family().toStdString();
    std::memset(style.fontName, 0, sizeof style.fontName);
    // One byte less than the array is copied into zeroed memory, so the name stays terminated even
    // when it is cut.
    std::strncpy(style.fontName, family.c_str(), TxtStyle::kFontNameBytes - 1);
    style.size = static_cast<float>(font.pointSizeF() > 0 ? font.pointSizeF() : 36.0);
    style.bold = font.bold();
    style.italic = font.italic();
    style.underline = format.fontUnderline();
    style.strikethrough = format.fontStrikeOut();
    // Text without a foreground brush counts as opaque black.
    const QColor colour = format.foreground().style() == Qt::NoBrush ? QColor(Qt::black) : format.foreground().color();
    float rgba[4] = {colour.redF(), colour.greenF(), colour.blueF(), colour.alphaF()};
    for (int i = 0; i < 4; ++i)
        style.color[i] = textLayerComponent(rgba[i]);
    style.charSet = 0;
    return style;
}

// Sizes and colours must match exactly. memcmp compares the bits, which works because
// textLayerComponent has already turned a negative zero into plain zero. The character set is left
// out, as textLayerStyle sets it to 0 for each style.
bool textLayerSameStyle(const TxtStyle& a, const TxtStyle& b)
{
    return std::strcmp(a.fontName, b.fontName) == 0 && a.size == b.size && a.bold == b.bold && a.italic == b.italic &&
           a.underline == b.underline && a.strikethrough == b.strikethrough &&
           std::memcmp(a.color, b.color, sizeof a.color) == 0;
}

} // namespace

void TpQtTextLayerText::fill(QTextDocument& document, const LayerTextObj* text)
{
    document.clear();
    QTextCursor cursor(&document);
    if (text == nullptr || text->getRunCount() <= 0) {
        TxtStyle style;
        style.fontName[0] = '\0';
        style.color[0] = style.color[1] = style.color[2] = 0.0f;
        style.color[3] = 1.0f;
        // An empty document would have no text to carry the font and colour, so one space does.
        cursor.insertText(QStringLiteral(" "), textLayerFormat(style));
        return;
    }
    for (int i = 0; i < text->getRunCount(); ++i) {
        const TxtStyle* style = text->getTextStyle(i);
        const QTextCharFormat format = textLayerFormat(style != nullptr ? *style : TxtStyle());
        // A paragraph break inside a run starts a new block, which keeps the run's style.
        const QStringList lines = QString::fromUtf8(text->getTextString(i)).split(QLatin1Char('\n'));
        // "ab\n\ncd" splits into "ab", an empty line and "cd": two new blocks, the first of them
        // without text but still with the run's format.
        for (qsizetype l = 0; l < lines.size(); ++l) {
            if (l > 0)
                cursor.insertBlock(QTextBlockFormat(), format);
            if (!lines[l].isEmpty())
                cursor.insertText(lines[l], format);
        }
    }
}

aw::Reference<LayerTextObj> TpQtTextLayerText::toText(const QTextDocument& document)
{
    std::vector<std::string> texts;
    std::vector<TxtStyle> styles;
    // Lengthens the last run when the style is the same, otherwise starts a new one; texts and
    // styles therefore stay equally long.
    auto append = [&](const std::string& piece, const TxtStyle& style) {
        if (!styles.empty() && textLayerSameStyle(styles.back(), style))
            texts.back() += piece;
        else {
            texts.push_back(piece);
            styles.push_back(style);
        }
    };
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        // A paragraph break takes the style of the text before it, so it does not start a run:
        // "ab" and "cd" in one style give the single run "ab\ncd". A break at the very start takes
        // its block's format.
        if (block != document.begin())
            append("\n", styles.empty() ? textLayerStyle(block.charFormat()) : styles.back());
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            // Qt keeps a line break inside a paragraph as U+2028. It becomes "\n" like a paragraph
            // break, so fill later makes a new block of it.
            const QTextFragment fragment = it.fragment();
            if (fragment.isValid() && !fragment.text().isEmpty())
                append(QString(fragment.text()).replace(QChar(0x2028), QLatin1Char('\n')).toStdString(),
                       textLayerStyle(fragment.charFormat()));
        }
    }
    // Only paragraph breaks: an empty text.
    bool onlyBreaks = true;
    for (const std::string& t : texts)
        onlyBreaks = onlyBreaks && t.find_first_not_of('\n') == std::string::npos;
    if (onlyBreaks)
        return aw::Reference<LayerTextObj>(new LayerTextObj);
    // The pointers lead into the strings of texts, so they are collected only after the last
    // append.
    std::vector<const char*> pointers;
    for (const std::string& t : texts)
        pointers.push_back(t.c_str());
    return aw::Reference<LayerTextObj>(new LayerTextObj(pointers.data(), styles.data(), static_cast<int>(texts.size()),
                                                        1.0f, 1.0f, 0.0f, LayerTextObj::Point(0.0f, 0.0f)));
}
