// Text output: DrawText (layout in a rectangle) and TextOut (a string at a point), with
// Qt laying out and rendering the glyphs.
#include <QtGui/QFontMetricsF>
#include <QtGui/QPainter>
#include <QtGui/QTextLayout>

#include <cmath>

#include "platform/gdi/gdi_bridge_p.h"
#include "platform/gdi/gdi_object_p.h"

using namespace quillet::gdi;

namespace {

constexpr UINT TA_RIGHT_ = 2;
constexpr UINT TA_CENTER_ = 6;
constexpr UINT TA_BOTTOM_ = 8;

int Length(LPCWSTR s, int c)
{
    if (!s)
        return 0;
    if (c >= 0)
        return c;
    int n = 0;
    while (s[n])
        ++n;
    return n;
}

// The text as it is laid out: prefixes resolved ('&' marks the next character as the
// mnemonic, "&&" is one '&'), line breaks turned into Qt's line separator (or blanks
// on a single line), tabs kept only when they are to be expanded.
struct Prepared {
    QString text;
    QList<int> mnemonics;
};

Prepared Prepare(LPCWSTR s, int n, UINT format)
{
    Prepared p;
    const bool single = format & DT_SINGLELINE;
    for (int i = 0; i < n; ++i) {
        char16_t c = s[i];
        if (c == u'&' && !(format & DT_NOPREFIX)) {
            if (i + 1 < n && s[i + 1] == u'&') {
                p.text += QLatin1Char('&');
                ++i;
            } else if (i + 1 < n) {
                p.mnemonics.append(static_cast<int>(p.text.size()));
            }
            continue;
        }
        if (c == u'\r' || c == u'\n') {
            if (c == u'\r' && i + 1 < n && s[i + 1] == u'\n')
                ++i;
            p.text += single ? QChar(u' ') : QChar(QChar::LineSeparator);
            continue;
        }
        if (c == u'\t' && !(format & DT_EXPANDTABS)) {
            p.text += QLatin1Char(' ');
            continue;
        }
        p.text += QChar(c);
    }
    return p;
}

QPainter* OpenPainter(QPainter& painter, Dc* dc)
{
    // The painter works in logical units and renders at the target's scale, so
    // glyphs are rasterised at the device size. The clip is given as the device
    // pixels it covers, so that text stops exactly where fills and blits do.
    if (!painter.begin(dc->Target()))
        return nullptr;
    const qreal scale = dc->Scale();
    if (scale == 1.0)
        painter.setClipRect(dc->ClipPixels());
    else
        painter.setClipRect(LogicalRectF(dc->ClipPixels(), scale));
    painter.translate(dc->Offset());
    painter.setRenderHint(QPainter::TextAntialiasing);
    return &painter;
}

}  // namespace

int DrawTextW(HDC hdc, LPCWSTR lpchText, int cchText, LPRECT lprc, UINT format)
{
    Dc* dc = LookupDc(hdc);
    if (!dc || !lprc || !lpchText)
        return 0;
    const int n = Length(lpchText, cchText);
    const Prepared prepared = Prepare(lpchText, n, format);
    const QFont& font = FontOf(dc->font);
    const QFontMetricsF metrics(font);
    const bool single = format & DT_SINGLELINE;
    const bool wrap = (format & DT_WORDBREAK) && !single;
    const QRect rc(QPoint(lprc->left, lprc->top), QPoint(lprc->right - 1, lprc->bottom - 1));

    QTextLayout layout(prepared.text, font);
    QTextOption option;
    option.setWrapMode(wrap ? QTextOption::WordWrap : QTextOption::ManualWrap);
    option.setTabStopDistance(8 * metrics.averageCharWidth());
    layout.setTextOption(option);
    QList<QTextLayout::FormatRange> formats;
    for (int at : prepared.mnemonics) {
        QTextLayout::FormatRange range;
        range.start = at;
        range.length = 1;
        range.format.setFontUnderline(true);
        formats.append(range);
    }
    layout.setFormats(formats);

    const qreal lineHeight = std::ceil(metrics.ascent()) + std::ceil(metrics.descent());
    qreal maxWidth = 0;
    int lines = 0;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(wrap ? std::max(1, rc.width()) : 1e6);
        maxWidth = std::max(maxWidth, line.naturalTextWidth());
        ++lines;
    }
    layout.endLayout();
    if (prepared.text.isEmpty())
        lines = 1;
    const int textHeight = static_cast<int>(lines * lineHeight);
    int top = rc.top();
    if (single && (format & DT_VCENTER))
        top = rc.top() + (rc.height() - textHeight) / 2;
    else if (single && (format & DT_BOTTOM))
        top = rc.top() + rc.height() - textHeight;
    const int result = (single && (format & (DT_VCENTER | DT_BOTTOM))) ? top - rc.top() + textHeight : textHeight;

    if (format & DT_CALCRECT) {
        lprc->right = lprc->left + static_cast<LONG>(std::ceil(maxWidth));
        lprc->bottom = lprc->top + textHeight;
        return result;
    }
    for (int i = 0; i < layout.lineCount(); ++i) {
        QTextLine line = layout.lineAt(i);
        qreal w = line.naturalTextWidth();
        qreal x = rc.left();
        if (format & DT_CENTER)
            x = rc.left() + std::floor((rc.width() - w) / 2);
        else if (format & DT_RIGHT)
            x = rc.left() + rc.width() - w;
        line.setPosition(QPointF(x, top + i * lineHeight));
    }
    if (!dc->Target() || prepared.text.isEmpty())
        return result;
    QPainter painter;
    if (!OpenPainter(painter, dc))
        return result;
    if (!(format & DT_NOCLIP))
        painter.setClipRect(rc, Qt::IntersectClip);
    if (dc->bkMode == OPAQUE) {
        for (int i = 0; i < layout.lineCount(); ++i) {
            QTextLine line = layout.lineAt(i);
            painter.fillRect(QRectF(line.position(), QSizeF(line.naturalTextWidth(), lineHeight)), ToQColor(dc->bkColor));
        }
    }
    painter.setPen(ToQColor(dc->textColor));
    layout.draw(&painter, QPointF(0, 0));
    return result;
}

BOOL TextOutW(HDC hdc, int x, int y, LPCWSTR lpString, int c)
{
    Dc* dc = LookupDc(hdc);
    if (!dc || (!lpString && c > 0))
        return FALSE;
    const QString text = QString::fromUtf16(lpString, Length(lpString, c));
    if (text.isEmpty() || !dc->Target())
        return TRUE;
    const QFont& font = FontOf(dc->font);
    const QFontMetricsF metrics(font);
    const qreal width = metrics.horizontalAdvance(text);
    const qreal ascent = std::ceil(metrics.ascent());
    const qreal height = ascent + std::ceil(metrics.descent());

    // The reference point is (x, y); the text box is placed relative to it by the
    // alignment and turned around it by the font's escapement.
    qreal left = 0;
    if ((dc->textAlign & TA_CENTER_) == TA_CENTER_)
        left = -width / 2;
    else if (dc->textAlign & TA_RIGHT_)
        left = -width;
    qreal top = 0;
    if ((dc->textAlign & TA_BASELINE) == TA_BASELINE)
        top = -ascent;
    else if (dc->textAlign & TA_BOTTOM_)
        top = -height;

    QPainter painter;
    if (!OpenPainter(painter, dc))
        return FALSE;
    painter.setFont(font);
    painter.translate(x, y);
    const LONG escapement = dc->font ? dc->font->lf.lfEscapement : 0;
    if (escapement != 0)
        painter.rotate(-escapement / 10.0);  // tenths of a degree, counter-clockwise
    if (dc->bkMode == OPAQUE)
        painter.fillRect(QRectF(left, top, width, height), ToQColor(dc->bkColor));
    painter.setPen(ToQColor(dc->textColor));
    painter.drawText(QPointF(left, top + ascent), text);
    return TRUE;
}
