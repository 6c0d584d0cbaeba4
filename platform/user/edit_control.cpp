// The edit control: single-line over QLineEdit, multi-line over QPlainTextEdit.
//
// The window text is kept as a UTF-16 mirror with CR LF between lines, exactly as it
// was set, so WM_GETTEXT is a copy and a copy to the clipboard gives back what the box
// holds. The document shows "\r\n" as a line break; a lone CR or LF (a file name may
// hold one) shows as its control picture (U+240D, U+240A) and so never splits a line.
// EM_REPLACESEL changes only the replaced part of the mirror and the document, so a
// line put in at the top costs its own length, however long the text already is.
// Setting a text that is some lines + "\r\n" + the current text likewise only inserts
// those lines at the top.
// Lines put in at the top reach the document together, when the thread's event loop
// next turns, and the path line shows the last text it was given then; every message
// and event that looks at what Qt shows first gives it what is waiting.
//
// The result box is written by the program with EM_SETSEL + EM_REPLACESEL while the
// user may be reading it. Once the user has clicked or typed in the box, the selection
// they had when the program selected comes back after the program's EM_REPLACESEL,
// moved with the text it covers; EM_REPLACESEL writes where the program selected, even
// if the user clicks between the two messages. A view the user scrolled away from the
// top keeps showing the same lines; at the top it shows the newest. Until the user
// touches or scrolls the box, both messages behave exactly as on the platform.
//
// Colours come from the parent's colour request (WM_CTLCOLOREDIT, or WM_CTLCOLORSTATIC
// for a read-only or disabled edit, as on the platform): the brush's colour is the
// background, the context's text colour the text.
#include <QtCore/QMimeData>
#include <QtCore/QTimer>
#include <QtGui/QAction>
#include <QtGui/QClipboard>
#include <QtGui/QFontMetrics>
#include <QtGui/QGuiApplication>
#include <QtGui/QPainter>
#include <QtGui/QTextBlock>
#include <QtGui/QTextCursor>
#include <QtGui/QTextDocument>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QMenu>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QScrollBar>

#include <algorithm>
#include <climits>
#include <cstdint>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#include <cstring>
#include <deque>
#include <optional>
#include <string_view>
#include <tuple>
#include <vector>

#include "platform/gdi/gdi.h"
#include "platform/gdi/gdi_bridge_p.h"
#include "platform/user/translations_p.h"
#include "platform/user/host_p.h"
#include "platform/user/window_p.h"

namespace quillet::user {

namespace {

constexpr char16_t kPictureCR = 0x240D;
constexpr char16_t kPictureLF = 0x240A;

// The document's form of a text: "\r\n" a line break, lone CR and LF their pictures.
QString ToDisplay(const char16_t* s, size_t n)
{
    QString out;
    out.reserve(static_cast<qsizetype>(n));
    for (size_t i = 0; i < n; ++i) {
        char16_t c = s[i];
        if (c == u'\r' && i + 1 < n && s[i + 1] == u'\n') {
            out.append(QChar(u'\n'));
            ++i;
        } else if (c == u'\r') {
            out.append(QChar(kPictureCR));
        } else if (c == u'\n') {
            out.append(QChar(kPictureLF));
        } else {
            out.append(QChar(c));
        }
    }
    return out;
}

// Text for the clipboard. A byte of a file name that is not UTF-8 lives in the box as a
// lone surrogate; the clipboard carries UTF-8, where Qt would turn it into '?', a
// character a name may really hold. U+FFFD, which the box also shows, says what it is.
// The length of a NUL-terminated UTF-16 text, 16 characters at a time. The result box's
// text is set whole once per hashed file and grows to megabytes, so the scalar loop of
// char_traits::length showed. Blocks are 32-byte aligned, so a read past the NUL never
// leaves the page that holds it (the same reasoning as the C library's strlen); the
// sanitizer is told not to count those reads.
__attribute__((no_sanitize("address", "thread"))) size_t TextLength(const char16_t* s)
{
    const char16_t* p = s;
    while (reinterpret_cast<uintptr_t>(p) % 32 != 0) {
        if (*p == 0)
            return static_cast<size_t>(p - s);
        ++p;
    }
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    for (;; p += 16) {
        __m128i a = _mm_cmpeq_epi16(_mm_load_si128(reinterpret_cast<const __m128i*>(p)), zero);
        __m128i b = _mm_cmpeq_epi16(_mm_load_si128(reinterpret_cast<const __m128i*>(p + 8)), zero);
        if (_mm_movemask_epi8(_mm_or_si128(a, b)))
            break;
    }
#endif
    while (*p)
        ++p;
    return static_cast<size_t>(p - s);
}

QString ToQString(const std::u16string& s)
{
    QString out = QString::fromUtf16(s.data(), static_cast<qsizetype>(s.size()));
    for (qsizetype i = 0; i < out.size(); ++i) {
        if (out[i].isHighSurrogate() && i + 1 < out.size() && out[i + 1].isLowSurrogate())
            ++i;
        else if (out[i].isSurrogate())
            out[i] = QChar::ReplacementCharacter;
    }
    return out;
}

// The window text as it was set, CR LF between lines. Lines arrive at the front, one
// per hashed file. A deque takes them there at the cost of their own length and never
// moves the text it holds: a contiguous buffer would now and then have to be copied
// whole into a larger one, and at a hundred thousand lines that copy (with the fresh
// pages it touches) held the window's thread for a tenth of a second.
class TextMirror {
public:
    size_t size() const { return m_chars.size(); }
    bool empty() const { return m_chars.empty(); }
    char16_t operator[](size_t i) const { return m_chars[i]; }
    std::u16string substr(size_t pos, size_t n) const
    {
        n = std::min(n, size() - pos);
        std::u16string out(n, u'\0');
        CopyOut(pos, n, out.data());
        return out;
    }
    std::u16string str() const { return substr(0, size()); }
    void CopyOut(size_t pos, size_t n, char16_t* out) const
    {
        const auto from = m_chars.begin() + static_cast<std::ptrdiff_t>(pos);
        std::copy(from, from + static_cast<std::ptrdiff_t>(n), out);  // block by block
    }
    bool Equals(std::u16string_view text) const
    {
        return text.size() == size() && std::equal(m_chars.begin(), m_chars.end(), text.begin());
    }

    void assign(std::u16string_view text)
    {
        m_chars.assign(text.begin(), text.end());
        m_chars.shrink_to_fit();
    }

    void replace(size_t pos, size_t len, std::u16string_view text)
    {
        const auto from = m_chars.begin() + static_cast<std::ptrdiff_t>(pos);
        auto at = len > 0 ? m_chars.erase(from, from + static_cast<std::ptrdiff_t>(len)) : from;
        m_chars.insert(at, text.begin(), text.end());
    }

private:
    std::deque<char16_t> m_chars;
};

int AverageCharWidth(const QFont& font)
{
    QFontMetrics fm(font);
    int width = fm.horizontalAdvance(QStringLiteral("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ"));
    return (width / 26 + 1) / 2;
}

template <class Base>
class EditWidget : public HostedWidget<Base> {
public:
    static constexpr bool kMulti = std::is_same_v<Base, QPlainTextEdit>;

    explicit EditWidget(QWidget* parent) : HostedWidget<Base>(parent)
    {
        this->setFocusPolicy(Qt::ClickFocus);
        // It paints all of itself (background, frame, scroll bars): the parent need
        // not be repainted beneath it each time its text changes.
        this->setAttribute(Qt::WA_OpaquePaintEvent);
        if constexpr (kMulti) {
            this->setUndoRedoEnabled(false);
            this->document()->setDocumentMargin(2);
            this->viewport()->setAcceptDrops(true);
            this->viewport()->setMouseTracking(true);
            this->setContextMenuPolicy(Qt::DefaultContextMenu);
        } else {
            this->setFrame(false);
            this->setMaxLength(1 << 24);
        }
    }

    LRESULT ClassProc(UINT msg, WPARAM wParam, LPARAM lParam) override
    {
        HWND h = this->m_hwnd;
        // What follows may read or change what Qt shows: give Qt the text first. The
        // messages listed answer from the mirror, or see to it themselves.
        const bool ownPace = msg == WM_GETTEXT || msg == WM_GETTEXTLENGTH ||
                             (kMulti ? msg == EM_SETSEL || msg == EM_REPLACESEL : msg == WM_SETTEXT);
        if (!ownPace)
            ShowTextNow();
        switch (msg) {
        case WM_SETTEXT: {
            m_programSel.reset();
            m_userSel.reset();
            m_caretLater.reset();
            m_userTouched = m_userSince = false;
            auto* text = reinterpret_cast<LPCWSTR>(lParam);
            SetText(text ? std::u16string_view(text, TextLength(text)) : std::u16string_view());
            return TRUE;
        }
        case WM_GETTEXT: {
            auto* buffer = reinterpret_cast<LPWSTR>(lParam);
            if (!buffer || wParam == 0)
                return 0;
            size_t n = std::min<size_t>(m_text.size(), wParam - 1);
            m_text.CopyOut(0, n, buffer);
            buffer[n] = 0;
            return static_cast<LRESULT>(n);
        }
        case WM_GETTEXTLENGTH:
            return static_cast<LRESULT>(m_text.size());
        case WM_SETFONT: {
            DefWindowProcW(h, msg, wParam, 0);
            QFont font = gdi::ToQFont(reinterpret_cast<HFONT>(wParam));
            this->setFont(font);
            if constexpr (kMulti)
                // The platform edit's tab stops: every 32 dialog units of its font.
                this->setTabStopDistance(8.0 * AverageCharWidth(font));
            if (LOWORD(static_cast<DWORD_PTR>(lParam)))
                this->update();
            return 0;
        }
        case EM_SETSEL: {
            auto [start, end] = ClampSelection(static_cast<int>(wParam), static_cast<int>(lParam));
            m_programSel = std::minmax(start, end);
            m_userSince = false;
            if constexpr (kMulti) {
                if (!m_userTouched && start == end) {
                    m_caretLater = start;  // nothing to show until the user comes
                    return 0;
                }
                ShowTextNow();
                if (m_userTouched && !m_userSel)
                    m_userSel = this->textCursor();
            }
            SelectMirror(start, end);
            return 0;
        }
        case EM_REPLACESEL: {
            // Also on a read-only edit: read-only keeps the user from typing, not the
            // program from writing.
            auto* text = reinterpret_cast<LPCWSTR>(lParam);
            ReplaceSelection(text ? std::u16string_view(text, TextLength(text)) : std::u16string_view());
            return 0;
        }
        case EM_GETSEL: {
            auto [start, end] = m_programSel && !m_userSince ? *m_programSel : SelectionMirror();
            if (auto* ps = reinterpret_cast<DWORD*>(wParam))
                *ps = static_cast<DWORD>(start);
            if (auto* pe = reinterpret_cast<DWORD*>(lParam))
                *pe = static_cast<DWORD>(end);
            return MAKELONG(static_cast<WORD>(start), static_cast<WORD>(end));
        }
        case EM_SETREADONLY: {
            WindowRecord* rec = Lookup(h);
            SetWindowLongW(h, GWL_STYLE,
                           static_cast<LONG>(wParam ? (rec->style | ES_READONLY) : (rec->style & ~ES_READONLY)));
            return TRUE;
        }
        case EM_GETLINECOUNT:
            if constexpr (kMulti)
                return this->document()->blockCount();
            else
                return 1;
        case WM_GETDLGCODE:
            return DLGC_WANTCHARS | DLGC_HASSETSEL | DLGC_WANTARROWS | (kMulti ? DLGC_WANTALLKEYS : 0);
        case WM_CONTEXTMENU: {
            QPoint at(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
            if (at == QPoint(-1, -1))  // from the keyboard
                at = this->mapToGlobal(this->rect().center());
            ShowContextMenu(at);
            return 0;
        }
        case WM_KEYDOWN:
            NoteUser();
            if (QKeyEvent* ke = dynamic_cast<QKeyEvent*>(this->CurrentEvent()); ke && ke->matches(QKeySequence::Copy)) {
                Copy();
                return 0;
            }
            return this->RunBaseDefault();
        case WM_SYSKEYDOWN:
            if (wParam == VK_F4 || wParam == VK_SPACE || wParam == VK_F10)
                return DefWindowProcW(h, msg, wParam, lParam);
            return this->RunBaseDefault();
        case WM_LBUTTONDOWN:
        case WM_LBUTTONDBLCLK:
        case WM_RBUTTONDOWN:
            NoteUser();
            return this->RunBaseDefault();
        case WM_LBUTTONUP:
        case WM_RBUTTONUP:
        case WM_RBUTTONDBLCLK:
        case WM_MOUSEMOVE:
        case WM_KEYUP:
        case WM_SYSKEYUP:
        case WM_CHAR:
            return this->RunBaseDefault();
        case WM_ENABLE:
            RefreshColors();
            return 0;
        default:
            return DefWindowProcW(h, msg, wParam, lParam);
        }
    }

    void StyleChanged(DWORD, DWORD) override
    {
        WindowRecord* rec = Lookup(this->m_hwnd);
        if (!rec)
            return;
        DWORD style = rec->style;
        bool readOnly = style & ES_READONLY;
        if constexpr (kMulti) {
            this->setReadOnly(readOnly);
            if (readOnly)
                // Read-only but still selectable and copyable, by mouse and keyboard.
                this->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
            this->setFrameStyle((style & WS_BORDER) ? (QFrame::Box | QFrame::Plain) : QFrame::NoFrame);
            this->setLineWidth(1);
            this->setVerticalScrollBarPolicy((style & WS_VSCROLL) ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
            this->setHorizontalScrollBarPolicy((style & WS_HSCROLL) ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
            bool noWrap = (style & (ES_AUTOHSCROLL | WS_HSCROLL)) != 0;
            this->setLineWrapMode(noWrap ? QPlainTextEdit::NoWrap : QPlainTextEdit::WidgetWidth);
        } else {
            this->setReadOnly(readOnly);
            this->setAlignment((style & ES_RIGHT) ? Qt::AlignRight : (style & ES_CENTER) ? Qt::AlignHCenter : Qt::AlignLeft);
            this->setTextMargins((style & WS_BORDER) ? 1 : 0, 0, (style & WS_BORDER) ? 1 : 0, 0);
        }
        ApplyCommonStyle(rec);
        RefreshColors();
    }

    void Invalidated() override { RefreshColors(); }

protected:
    bool OwnDrawn() const override { return false; }
    void BeforeBasePaint() override
    {
        RefreshColors();
        if constexpr (kMulti)
            ReleaseUnseenLayouts();
    }
    QPoint ClientPos(const QPoint& p) const override
    {
        if constexpr (kMulti)
            return m_inViewport ? this->viewport()->mapTo(const_cast<EditWidget*>(this), p) : p;
        else
            return p;
    }

    // Multi-line: events of the viewport (mouse, paint, drops, context menu) are the
    // window's too.
    bool viewportEventImpl(QEvent* e)
    {
        if constexpr (kMulti) {
            bool saved = m_inViewport;
            m_inViewport = true;
            bool r = this->Translate(e, [this](QEvent* x) { return Base::viewportEvent(x); });
            m_inViewport = saved;
            return r;
        } else {
            return false;
        }
    }

    // Multi-line: a copy carries the text as the box holds it.
    QMimeData* createMimeDataImpl() const
    {
        auto [start, end] = SelectionMirror();
        auto* mime = new QMimeData;
        mime->setText(ToQString(m_text.substr(static_cast<size_t>(start), static_cast<size_t>(end - start))));
        return mime;
    }

    void PaintBorder()
    {
        WindowRecord* rec = Lookup(this->m_hwnd);
        if (!rec || !(rec->style & WS_BORDER))
            return;
        QPainter p(this);
        p.setPen(gdi::ToQColor(GetSysColor(COLOR_WINDOWFRAME)));
        p.drawRect(this->rect().adjusted(0, 0, -1, -1));
    }

private:
    void SetText(std::u16string_view text)
    {
        PacedUpdate(this);
        if constexpr (kMulti) {
            size_t old = m_text.size();
            size_t n = text.size();
            bool prepend = old > 0 && n >= old + 2 && text[n - old - 2] == u'\r' && text[n - old - 1] == u'\n' &&
                           m_text.Equals(text.substr(n - old));
            if (prepend) {
                // Only the new lines go into the mirror and the document.
                m_text.replace(0, 0, text.substr(0, n - old));
                QTextCursor c(this->document());
                c.movePosition(QTextCursor::Start);
                c.beginEditBlock();  // see ReplaceSelection
                c.insertText(ToDisplay(text.data(), n - old - 2) + QChar(u'\n'));
                c.endEditBlock();
            } else {
                m_text.assign(text);
                this->setPlainText(ToDisplay(text.data(), text.size()));
            }
            // As the platform's edit: new text, caret and view at the top.
            QTextCursor top(this->document());
            this->setTextCursor(top);
            this->verticalScrollBar()->setValue(0);
            this->horizontalScrollBar()->setValue(0);
        } else {
            // The path line is set twice per hashed file, and laying its text out is
            // most of what a set costs. Only the text it holds when this thread next
            // turns to its event loop is shown: a burst of sets costs one layout.
            m_text.assign(text);
            ShowLater();
        }
    }

    // EM_REPLACESEL: the selection becomes the text and the caret goes after it. Only
    // the replaced part of the document changes, unless a CR and an LF meet or part at
    // its edges: then the line breaks around it change too, and the document is set
    // again from the mirror.
    void ReplaceSelection(std::u16string_view text)
    {
        PacedUpdate(this);
        if constexpr (kMulti) {
            if (PutOnTopLater(text))
                return;
            ShowTextNow();
        }
        auto [s, e] = m_programSel ? *m_programSel : SelectionMirror();
        size_t start = static_cast<size_t>(s), end = static_cast<size_t>(e), old = m_text.size();
        const size_t caret = start + text.size();
        m_programSel = std::pair(static_cast<int>(caret), static_cast<int>(caret));
        if constexpr (kMulti) {
            auto isPair = [&](size_t at) { return at > 0 && at < old && m_text[at - 1] == u'\r' && m_text[at] == u'\n'; };
            char16_t before = start > 0 ? m_text[start - 1] : 0, after = end < old ? m_text[end] : 0;
            char16_t first = text.empty() ? after : text.front(), last = text.empty() ? before : text.back();
            bool local = !isPair(start) && !isPair(end) && !(before == u'\r' && first == u'\n') &&
                         !(last == u'\r' && after == u'\n');
            const ViewBefore view = SaveView();
            const int startDoc = DocumentPosition(s);
            const bool aboveView = this->document()->findBlock(startDoc).blockNumber() <= view.top;
            std::optional<QTextCursor> user = TakeUserSelection();
            m_text.replace(start, end - start, text);
            if (local) {
                // Inside an edit block the cursor does not lay out the lines it is
                // placed on to find its x position: that layout would cost a shaping of
                // the line per insert, and the line would keep its glyphs for good.
                QTextCursor c(this->document());
                c.beginEditBlock();
                c.setPosition(startDoc);
                c.setPosition(DocumentPosition(e), QTextCursor::KeepAnchor);
                c.insertText(ToDisplay(text.data(), text.size()));
                c.endEditBlock();
            } else {
                int anchor = user ? user->anchor() : 0, position = user ? user->position() : 0;
                const std::u16string all = m_text.str();
                this->setPlainText(ToDisplay(all.data(), all.size()));
                if (user) {
                    int lastPos = this->document()->characterCount() - 1;
                    user = QTextCursor(this->document());
                    user->setPosition(std::min(anchor, lastPos));
                    user->setPosition(std::min(position, lastPos), QTextCursor::KeepAnchor);
                }
            }
            const int added = this->document()->blockCount() - view.blocks;
            const int caretBlock =
                start == 0 ? added : this->document()->findBlock(DocumentPosition(static_cast<int>(caret))).blockNumber();
            AfterProgramChange(view, aboveView, added, user, static_cast<int>(caret), caretBlock);
        } else {
            m_text.replace(start, end - start, text);
            const std::u16string all = m_text.str();
            this->setText(ToDisplay(all.data(), all.size()));
            this->setCursorPosition(static_cast<int>(caret));
        }
    }

    // A line put on top of the box, where the program selected the empty start: the
    // mirror takes it at once, the document with the other lines that come before this
    // thread next turns to its event loop. A worker hashing small files sends a line
    // every few dozen microseconds, and one insert of many lines costs the document's
    // bookkeeping (layout, scroll range, signals) once instead of once per line.
    bool PutOnTopLater(std::u16string_view text)
    {
        if (!m_programSel || *m_programSel != std::pair(0, 0) || text.empty())
            return false;
        if (text.back() == u'\r' && !m_text.empty() && m_text[0] == u'\n')
            return false;  // a line break forms across the edge
        if (std::count(text.begin(), text.end(), u'\n') >= LinesInView())
            return false;  // the caret lands out of view, which scrolls at once
        m_text.replace(0, 0, text);
        m_topLater.push_back(ToDisplay(text.data(), text.size()));
        const int caret = static_cast<int>(text.size());
        m_programSel = std::pair(caret, caret);
        if (!m_userTouched)
            m_caretLater = caret;  // as AfterProgramChange leaves it; the caret stays in view
        ShowLater();
        return true;
    }

    void ShowLater()
    {
        if (m_showLater)
            return;
        m_showLater = true;
        QTimer::singleShot(0, this, [this] { ShowTextNow(); });
    }

    int LinesInView() const
    {
        return this->viewport()->height() / std::max(1, this->fontMetrics().lineSpacing());
    }

    struct ViewBefore {
        int x, top, blocks;
    };
    ViewBefore SaveView()
    {
        return {this->horizontalScrollBar()->value(), this->verticalScrollBar()->value(), this->document()->blockCount()};
    }

    std::optional<QTextCursor> TakeUserSelection()
    {
        // The user's selection: a cursor of its own, so it moves with its text.
        std::optional<QTextCursor> user = std::exchange(m_userSel, std::nullopt);
        if (!user && m_userTouched)
            user = this->textCursor();
        return user;
    }

    // After the program changed the text: the user's selection back, or the program's
    // caret kept for when the user comes; the same lines in view.
    void AfterProgramChange(const ViewBefore& view, bool aboveView, int added, const std::optional<QTextCursor>& user,
                            std::optional<int> caret, int caretBlock)
    {
        if (user) {
            this->setTextCursor(*user);
        } else if (caret) {
            // As on the platform, the caret goes after the new text. Placing Qt's
            // cursor lays its line out, and a laid-out line keeps its glyphs: a caret
            // nobody sees (the user has not come to the box) is placed when the user
            // comes.
            m_caretLater = *caret;
        }
        this->horizontalScrollBar()->setValue(view.x);
        if (view.top > 0) {  // the same lines stay in view
            this->verticalScrollBar()->setValue(aboveView ? view.top + added : view.top);
        } else if (user) {
            this->verticalScrollBar()->setValue(0);
        } else if (caret && caretBlock >= LinesInView()) {
            PlaceCaret();
            this->ensureCursorVisible();  // the platform scrolls the caret into view
        }
    }

protected:
    // Gives Qt what the window holds, if it has not got it yet: the single-line text
    // set last, or the lines waiting to go on top of the multi-line document.
    void ShowTextNow()
    {
        if (!m_showLater)
            return;
        m_showLater = false;
        if constexpr (kMulti) {
            if (m_topLater.empty())
                return;
            QString lines;
            for (auto it = m_topLater.rbegin(); it != m_topLater.rend(); ++it)
                lines += *it;
            m_topLater.clear();
            const ViewBefore view = SaveView();
            std::optional<QTextCursor> user = TakeUserSelection();
            QTextCursor c(this->document());
            c.beginEditBlock();  // see ReplaceSelection
            c.insertText(lines);
            c.endEditBlock();
            // The caret was left when the lines came.
            AfterProgramChange(view, true, this->document()->blockCount() - view.blocks, user, std::nullopt, 0);
        } else {
            const std::u16string all = m_text.str();
            this->setText(ToDisplay(all.data(), all.size()));
            this->setCursorPosition(0);
        }
    }

private:
    // The user clicked or typed in the box: from now on their selection is theirs.
    void NoteUser()
    {
        if constexpr (kMulti)
            PlaceCaret();
        m_userTouched = m_userSince = true;
        m_userSel.reset();
    }

    // Puts Qt's cursor where the program left the caret, without scrolling.
    void PlaceCaret()
    {
        if constexpr (kMulti) {
            if (!m_caretLater)
                return;
            int caret = *m_caretLater;
            m_caretLater.reset();
            SelectMirror(caret, caret);
        }
    }

    // A laid-out line keeps its shaped glyphs, about two kilobytes for a result line.
    // Lines that were painted and are out of view again give them back; they are laid
    // out anew if they come back into view.
    void ReleaseUnseenLayouts()
    {
        if constexpr (kMulti) {
            std::vector<QTextBlock> shown;
            int lines = LinesInView() + 2;
            for (QTextBlock b = this->firstVisibleBlock(); b.isValid() && lines > 0; b = b.next(), --lines)
                shown.push_back(b);
            for (const QTextBlock& b : m_painted)
                if (b.isValid() && std::find(shown.begin(), shown.end(), b) == shown.end() && b.layout()->lineCount() > 0)
                    b.layout()->setText(QString());  // frees the glyphs; the block's text stays
            m_painted = std::move(shown);
        }
    }

    std::pair<int, int> ClampSelection(int start, int end) const
    {
        int len = static_cast<int>(m_text.size());
        if (start == -1) {
            start = end = -1;
        } else if (end == -1 || end > len) {
            end = len;
        }
        return {std::clamp(start, 0, len), std::clamp(end, 0, len)};
    }

    // Mirror positions (CR LF counts two) of the current selection.
    std::pair<int, int> SelectionMirror() const
    {
        if constexpr (kMulti) {
            if (m_caretLater)
                return {*m_caretLater, *m_caretLater};
            QTextCursor c = this->textCursor();
            auto toMirror = [&](int pos) {
                QTextBlock b = this->document()->findBlock(pos);
                return pos + (b.isValid() ? b.blockNumber() : 0);
            };
            return {toMirror(c.selectionStart()), toMirror(c.selectionEnd())};
        } else {
            if (!this->hasSelectedText())
                return {this->cursorPosition(), this->cursorPosition()};
            int s = this->selectionStart();
            return {s, s + static_cast<int>(this->selectedText().size())};
        }
    }

    void SelectMirror(int start, int end)
    {
        std::tie(start, end) = ClampSelection(start, end);
        if constexpr (kMulti) {
            QTextCursor c(this->document());
            c.setPosition(DocumentPosition(start));
            c.setPosition(DocumentPosition(end), QTextCursor::KeepAnchor);
            // Selecting does not scroll on the platform; EM_REPLACESEL and the user do.
            int x = this->horizontalScrollBar()->value(), y = this->verticalScrollBar()->value();
            this->setTextCursor(c);
            this->horizontalScrollBar()->setValue(x);
            this->verticalScrollBar()->setValue(y);
        } else {
            this->setSelection(start, end - start);
        }
    }

    // The document position of a mirror position: each line break before it is one
    // character in the document and two (CR LF) in the mirror. Block k starts at its
    // document position + k in the mirror; the block is found by halving, so a long
    // text is not walked.
    int DocumentPosition(int mirror) const
    {
        if (mirror <= 0)
            return 0;  // where every line of the result box goes in
        const QTextDocument* doc = this->document();
        int lo = 0, hi = doc->blockCount() - 1;
        while (lo < hi) {
            int mid = lo + (hi - lo + 1) / 2;
            if (doc->findBlockByNumber(mid).position() + mid <= mirror)
                lo = mid;
            else
                hi = mid - 1;
        }
        QTextBlock b = doc->findBlockByNumber(lo);
        // Between the CR and the LF of a break: the end of the line.
        return std::min(mirror - lo, b.position() + b.length() - 1);
    }

    void Copy()
    {
        auto [start, end] = SelectionMirror();
        if (end > start)
            QGuiApplication::clipboard()->setText(
                ToQString(m_text.substr(static_cast<size_t>(start), static_cast<size_t>(end - start))));
    }

    void ShowContextMenu(const QPoint& global)
    {
        // The platform edit's menu, as far as a read-only box needs it.
        QMenu menu(this);
        auto [start, end] = SelectionMirror();
        // In the user's language, as Qt words the same entries of its own edits' menus;
        // Qt's "Select All" has no mnemonic, the platform's English one has.
        const char* context = kMulti ? "QWidgetTextControl" : "QLineEdit";
        QAction* copy = menu.addAction(LayerText(context, "&Copy"));
        copy->setShortcut(QKeySequence::Copy);
        copy->setEnabled(end > start);
        menu.addSeparator();
        QString selectAll = LayerText(context, "Select All");
        QAction* all = menu.addAction(selectAll == QLatin1String("Select All") ? QStringLiteral("Select &All") : selectAll);
        all->setShortcut(QKeySequence::SelectAll);
        all->setEnabled(!m_text.empty());
        QObject::connect(copy, &QAction::triggered, &menu, [this] { Copy(); });
        QObject::connect(all, &QAction::triggered, &menu, [this] {
            NoteUser();
            this->selectAll();
        });
        menu.exec(global);
    }

    void RefreshColors()
    {
        HWND h = this->m_hwnd;
        WindowRecord* rec = Lookup(h);
        if (!rec)
            return;
        QImage scratch(1, 1, gdi::kSurfaceFormat);
        HDC hdc = gdi::CreateSurfaceDC(&scratch, QRect(0, 0, 1, 1));
        SetTextColor(hdc, GetSysColor(COLOR_WINDOWTEXT));
        SetBkColor(hdc, GetSysColor(COLOR_WINDOW));
        bool asStatic = (rec->style & (ES_READONLY | WS_DISABLED)) != 0;
        HBRUSH brush = RequestColors(h, asStatic ? WM_CTLCOLORSTATIC : WM_CTLCOLOREDIT, hdc);
        QColor background;
        if (!gdi::BrushColor(brush, &background))
            background = gdi::ToQColor(GetSysColor(asStatic ? COLOR_BTNFACE : COLOR_WINDOW));
        QColor text = gdi::ToQColor(GetTextColor(hdc));
        DeleteDC(hdc);
        if (!Lookup(h) || (background == m_background && text == m_foreground))
            return;
        m_background = background;
        m_foreground = text;
        QPalette pal = this->palette();
        for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
            pal.setColor(group, QPalette::Base, background);
            pal.setColor(group, QPalette::Window, background);
            pal.setColor(group, QPalette::Text, text);
        }
        this->setPalette(pal);
    }

    TextMirror m_text;
    QColor m_background, m_foreground;
    bool m_inViewport = false;
    // The selection the program set or left with EM_SETSEL / EM_REPLACESEL, in mirror
    // positions; whether the user has clicked or typed in the box since its text was
    // set, and since the program last selected.
    std::optional<std::pair<int, int>> m_programSel;
    std::optional<QTextCursor> m_userSel;  // the user's, while the program has selected
    std::optional<int> m_caretLater;       // the program's caret, not yet given to Qt's cursor
    std::vector<QTextBlock> m_painted;     // the lines the last paint showed
    bool m_userTouched = false;
    bool m_userSince = false;
    bool m_showLater = false;         // m_text is not yet what Qt shows
    std::vector<QString> m_topLater;  // multi-line: lines for the top, oldest first
};

class MultiLineEdit : public EditWidget<QPlainTextEdit> {
public:
    using EditWidget<QPlainTextEdit>::EditWidget;

protected:
    // Input, painting and focus meet the text the window holds.
    bool event(QEvent* e) override
    {
        ShowTextNow();
        return EditWidget<QPlainTextEdit>::event(e);
    }
    bool viewportEvent(QEvent* e) override
    {
        ShowTextNow();
        return viewportEventImpl(e);
    }
    QMimeData* createMimeDataFromSelection() const override { return createMimeDataImpl(); }
};

class SingleLineEdit : public EditWidget<QLineEdit> {
public:
    using EditWidget<QLineEdit>::EditWidget;

protected:
    bool event(QEvent* e) override
    {
        ShowTextNow();  // input, painting and focus meet the text the window holds
        return EditWidget<QLineEdit>::event(e);
    }
    void paintEvent(QPaintEvent* e) override
    {
        QLineEdit::paintEvent(e);
        PaintBorder();
    }
};

}  // namespace

WindowHost* NewEditHost(QWidget* parent, DWORD style)
{
    if (style & ES_MULTILINE)
        return new MultiLineEdit(parent);
    return new SingleLineEdit(parent);
}

}  // namespace quillet::user
