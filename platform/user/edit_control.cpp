// The edit control: single-line over QLineEdit, multi-line over QPlainTextEdit.
//
// What the edit holds, its window text and the selection that messages set, is an
// EditState; the messages that read or change them are handled there, from any
// thread. Qt shows
// the state at the edit's next frame: the document takes the changes since the last
// frame together, a run of lines put on top as one insert, and the cursor follows the
// selection the program set. The document shows "\r\n" as a line break; a lone CR or
// LF (a file name may hold one) shows as its control picture (U+240D, U+240A) and so
// never splits a line.
//
// There are two selections. The state's is the one that messages set and read
// (EM_SETSEL, EM_GETSEL, and EM_REPLACESEL, which replaces it), in window-text
// positions. Qt's cursor is the one the user sees and moves with the mouse and keys; a
// copy takes what it covers. At the first frame after the program set the state's
// selection, Qt's cursor is put on it, in place of whatever the user had selected, as
// the platform's edit shows a selection the program made. What the user selects never
// reaches the state's: a click in the result box can never move where the worker's
// next line goes, which a click between its EM_SETSEL and its EM_REPLACESEL would
// otherwise do. A view the user scrolled away from the top keeps showing the same lines
// when lines come in above it; at the top it shows the newest.
//
// Colours come from the parent's colour request (WM_CTLCOLOREDIT, or WM_CTLCOLORSTATIC
// for a read-only or disabled edit, as on the platform): the brush's colour is the
// background, the context's text colour the text.
#include <QtCore/QElapsedTimer>
#include <QtCore/QMimeData>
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
#include <chrono>
#include <iterator>
#include <mutex>
#include <string_view>
#include <vector>

#include "platform/gdi/gdi.h"
#include "platform/gdi/gdi_bridge_p.h"
#include "platform/user/control_state_p.h"
#include "platform/user/edit_state_p.h"
#include "platform/user/host_p.h"
#include "platform/user/next_frame_p.h"
#include "platform/user/paint_cycle_p.h"
#include "platform/user/registry_p.h"
#include "platform/user/translations_p.h"
#include "platform/user/window_class_p.h"

namespace quillet::user {

namespace {

constexpr char16_t kPictureCR = 0x240D;
constexpr char16_t kPictureLF = 0x240A;

// The document's form of a text: "\r\n" a line break, lone CR and LF their pictures.
void AppendDisplay(QString& out, std::u16string_view s)
{
    for (size_t i = 0; i < s.size(); ++i) {
        char16_t c = s[i];
        if (c == u'\r' && i + 1 < s.size() && s[i + 1] == u'\n') {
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
}

// The window text of a text Qt shows (a selection Qt gives has a paragraph separator
// for a line break). The one place where what Qt shows cannot say what the text held: a
// control picture that was in the text itself comes back as the CR or LF it pictures.
std::u16string FromDisplay(const QString& shown)
{
    std::u16string out;
    out.reserve(static_cast<size_t>(shown.size()));
    for (QChar c : shown) {
        if (c == QChar::ParagraphSeparator || c == QChar(u'\n'))
            out += u"\r\n";
        else if (c == QChar(kPictureCR))
            out += u'\r';
        else if (c == QChar(kPictureLF))
            out += u'\n';
        else
            out += c.unicode();
    }
    return out;
}

QString ToDisplay(std::u16string_view s)
{
    QString out;
    out.reserve(static_cast<qsizetype>(s.size()));
    AppendDisplay(out, s);
    return out;
}

// Text for the clipboard. A byte of a file name that is not UTF-8 lives in the box as a
// lone surrogate; the clipboard carries UTF-8, where Qt would turn it into '?', a
// character a name may really hold. U+FFFD, which the box also shows, says what it is.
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

int AverageCharWidth(const QFont& font)
{
    QFontMetrics fm(font);
    int width = fm.horizontalAdvance(QStringLiteral("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ"));
    return (width / 26 + 1) / 2;
}

// What both edits share: the messages, the colours, the context menu, the copy, and the
// frame that takes the state's changes. Each edit shows the changes, the selection and
// its styles its own way (the hooks below), over the Qt widget `Base`.
template <class Base>
class EditWidget : public HostedWidget<Base> {
public:
    EditWidget(QWidget* parent, bool multiLine)
        : HostedWidget<Base>(parent), m_state(std::make_shared<EditState>(multiLine, &m_frame))
    {
        this->setFocusPolicy(Qt::ClickFocus);
        // It paints all of itself (background, frame, scroll bars): the parent need
        // not be repainted beneath it each time its text changes.
        this->setAttribute(Qt::WA_OpaquePaintEvent);
    }

    std::shared_ptr<ControlState> State() override { return m_state; }

    LRESULT ClassProc(UINT msg, WPARAM wParam, LPARAM lParam) override
    {
        HWND h = this->m_hwnd;
        switch (msg) {
        case WM_SETFONT: {
            DefWindowProcW(h, msg, wParam, 0);
            QFont font = gdi::ToQFont(reinterpret_cast<HFONT>(wParam));
            this->setFont(font);
            FontSet(font);
            if (LOWORD(static_cast<DWORD_PTR>(lParam)))
                this->update();
            return 0;
        }
        case EM_SETREADONLY: {
            WindowRecord* rec = Lookup(h);
            SetWindowLongW(h, GWL_STYLE,
                           static_cast<LONG>(wParam ? (rec->style | ES_READONLY) : (rec->style & ~ES_READONLY)));
            return TRUE;
        }
        case WM_GETDLGCODE:
            return DialogCode();
        case WM_CONTEXTMENU: {
            QPoint at(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
            if (at == QPoint(-1, -1))  // from the keyboard
                at = this->mapToGlobal(this->rect().center());
            ShowContextMenu(at);
            return 0;
        }
        case WM_KEYDOWN:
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
            BeforeLeftPress(wParam);
            return this->RunBaseDefault();
        case WM_LBUTTONDBLCLK:
        case WM_RBUTTONDOWN:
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
        this->setReadOnly(rec->style & ES_READONLY);
        ApplyStyle(rec->style);
        ApplyCommonStyle(rec);
        RefreshColors();
    }

    void Invalidated() override { RefreshColors(); }

protected:
    // What each edit does its own way.
    virtual UINT DialogCode() const = 0;
    virtual void FontSet(const QFont&) {}
    virtual void ApplyStyle(DWORD style) = 0;
    // Before Qt's own handling of a press of the left button.
    virtual void BeforeLeftPress(WPARAM keys) { (void)keys; }
    // Shows taken changes from `from` on until `budget` is spent; returns where it
    // stopped.
    virtual size_t ShowChanges(const EditState::Update& taken, size_t from, std::chrono::nanoseconds budget) = 0;
    // Qt's selection on the state's, without scrolling: selecting does not scroll on
    // the platform.
    virtual void SelectInQt(EditSelection sel) = 0;
    // The platform scrolls a replacement's caret into view.
    virtual void ScrollCaretIntoView() {}
    // At the end of each frame.
    virtual void FrameShown() {}
    // The selection Qt shows, in window-text positions (a line break is one character in
    // Qt and two, CR LF, in the window text).
    virtual EditSelection SelectionInQt() const = 0;
    // The text Qt shows selected, read back as window text.
    virtual std::u16string SelectedAsShown() const = 0;
    virtual bool ShowsText() const = 0;
    // Where Qt's translations of its own edit menu are.
    virtual const char* MenuContext() const = 0;

    bool OwnDrawn() const override { return false; }
    void BeforeBasePaint() override { RefreshColors(); }

    // The widget's events: its frame first.
    bool event(QEvent* e) override { return m_frame.Event(e) || HostedWidget<Base>::event(e); }

    // What the user sees selected, as the window text holds it: a click, a key and the
    // context menu act on the text Qt shows, however many lines came in since. Qt shows
    // the text as it stood before the changes it has yet to show; the state follows the
    // selection through them. Only a text set since then leaves nothing to follow: the
    // selection is then read back from what Qt shows.
    std::u16string SelectedText()
    {
        std::u16string text;
        const auto unshown = std::span(m_taken.changes).subspan(m_shownUpTo);
        if (m_state->TextOfShown(SelectionInQt(), unshown, &text))
            return text;
        return SelectedAsShown();
    }

private:
    // The frame: what changed since the last, for at most half a frame of the widget's
    // screen. A worker can put lines on top faster than the document takes them; what is
    // left goes in at the next frame, so the window stays responsive. One take per frame,
    // so the selection is shown once per frame: showing it lays out the line it is on,
    // and a line laid out and pushed down before anyone looked would keep its glyphs.
    void ShowFrame()
    {
        if (m_shownUpTo == m_taken.changes.size()) {
            m_taken = m_state->TakeUpdate(std::move(m_taken));
            m_shownUpTo = 0;
            if (m_taken.Empty())
                return;
        }
        m_shownUpTo = ShowChanges(m_taken, m_shownUpTo, m_frame.Period() / 2);
        if (m_shownUpTo == m_taken.changes.size()) {
            if (m_taken.selection)
                SelectInQt(*std::exchange(m_taken.selection, std::nullopt));
            if (std::exchange(m_taken.scrollToCaret, false))
                ScrollCaretIntoView();
        }
        FrameShown();
        // Either changes are left, or more may have come while these were shown: the
        // next frame looks, and ends the chain with an empty take.
        m_frame.Schedule();
    }

    void Copy()
    {
        const std::u16string text = SelectedText();
        if (!text.empty())
            QGuiApplication::clipboard()->setText(ToQString(text));
    }

    void ShowContextMenu(const QPoint& global)
    {
        // The platform edit's menu, as far as a read-only box needs it.
        QMenu menu(this);
        // In the user's language, as Qt words the same entries of its own edits' menus;
        // Qt's "Select All" has no mnemonic, the platform's English one has.
        QAction* copy = menu.addAction(LayerText(MenuContext(), "&Copy"));
        copy->setShortcut(QKeySequence::Copy);
        const EditSelection shown = SelectionInQt();
        copy->setEnabled(shown.Start() != shown.End());
        menu.addSeparator();
        QString selectAll = LayerText(MenuContext(), "Select All");
        QAction* all = menu.addAction(selectAll == QLatin1String("Select All") ? QStringLiteral("Select &All") : selectAll);
        all->setShortcut(QKeySequence::SelectAll);
        all->setEnabled(ShowsText());
        QObject::connect(copy, &QAction::triggered, &menu, [this] { Copy(); });
        QObject::connect(all, &QAction::triggered, &menu, [this] { this->selectAll(); });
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

    NextFrame m_frame{this, [this] { ShowFrame(); }};
    std::shared_ptr<EditState> m_state;
    // Taken from the state, shown up to the change at m_shownUpTo.
    EditState::Update m_taken;
    size_t m_shownUpTo = 0;
    QColor m_background, m_foreground;
};

// The multi-line edit: a document that takes the changes in place, a run of lines put on
// top as one insert, and gives back the glyphs of the lines out of view.
class MultiLineEdit final : public EditWidget<QPlainTextEdit> {
public:
    explicit MultiLineEdit(QWidget* parent) : EditWidget<QPlainTextEdit>(parent, true)
    {
        setUndoRedoEnabled(false);
        document()->setDocumentMargin(2);
        viewport()->setAcceptDrops(true);
        viewport()->setMouseTracking(true);
        setContextMenuPolicy(Qt::DefaultContextMenu);
    }

protected:
    UINT DialogCode() const override { return DLGC_WANTCHARS | DLGC_HASSETSEL | DLGC_WANTARROWS | DLGC_WANTALLKEYS; }

    // The platform edit's tab stops: every 32 dialog units of its font.
    void FontSet(const QFont& font) override { setTabStopDistance(8.0 * AverageCharWidth(font)); }

    void ApplyStyle(DWORD style) override
    {
        if (style & ES_READONLY)
            // Read-only but still selectable and copyable, by mouse and keyboard.
            setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
        setFrameStyle((style & WS_BORDER) ? (QFrame::Box | QFrame::Plain) : QFrame::NoFrame);
        setLineWidth(1);
        setVerticalScrollBarPolicy((style & WS_VSCROLL) ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
        setHorizontalScrollBarPolicy((style & WS_HSCROLL) ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
        const bool noWrap = (style & (ES_AUTOHSCROLL | WS_HSCROLL)) != 0;
        setLineWrapMode(noWrap ? QPlainTextEdit::NoWrap : QPlainTextEdit::WidgetWidth);
    }

    // The platform's edit drags no text: a press on the selection starts a new one
    // there, as anywhere else. Qt's would start a drag instead.
    void BeforeLeftPress(WPARAM keys) override
    {
        if (keys & MK_SHIFT)
            return;
        QTextCursor c = textCursor();
        c.clearSelection();
        SetCursorKeepingView(c);
    }

    size_t ShowChanges(const EditState::Update& taken, size_t from, std::chrono::nanoseconds budget) override
    {
        QScrollBar* hs = horizontalScrollBar();
        QScrollBar* vs = verticalScrollBar();
        int x = hs->value(), top = vs->value();
        QTextDocument* doc = document();
        int above = 0;  // lines that came in above the first line in view
        auto onTop = [](const EditState::Change& c) { return !c.whole && c.at == 0 && c.removed == 0; };
        QElapsedTimer clock;
        clock.start();
        const auto end = taken.changes.end();
        auto run = taken.changes.begin() + static_cast<std::ptrdiff_t>(from);
        while (run != end && std::chrono::nanoseconds(clock.nsecsElapsed()) < budget) {
            if (run->whole) {
                setPlainText(ToDisplay(taken.TextOf(*run)));
                if (run->toTop)
                    x = top = 0;
                above = 0;
                ++run;
                continue;
            }
            // A run of lines put on top goes in as one insert, newest first: the
            // document's bookkeeping (layout, scroll range, signals) once per run, not
            // once per line.
            constexpr std::ptrdiff_t kRun = 1024;
            auto next = onTop(*run) ? std::find_if_not(run, run + std::min(kRun, end - run), onTop) : run + 1;
            QString text;
            qsizetype length = 0;
            for (auto c = run; c != next; ++c)
                length += static_cast<qsizetype>(c->length);
            text.reserve(length);
            for (auto c = next; c != run;)
                AppendDisplay(text, taken.TextOf(*--c));
            const int blocks = doc->blockCount();
            const int start = DocumentPosition(static_cast<int>(run->at));
            const bool aboveView = doc->findBlock(start).blockNumber() <= top + above;
            // Inside an edit block the cursor does not lay out the lines it is placed
            // on to find its x position: that layout would cost a shaping of the line
            // per insert, and the line would keep its glyphs for good.
            QTextCursor c(doc);
            c.beginEditBlock();
            c.setPosition(start);
            c.setPosition(DocumentPosition(static_cast<int>(run->at + run->removed)), QTextCursor::KeepAnchor);
            c.insertText(text);
            c.endEditBlock();
            if (aboveView)
                above += doc->blockCount() - blocks;
            run = next;
        }
        hs->setValue(x);
        vs->setValue(top > 0 ? top + above : 0);  // a scrolled view keeps its lines
        return static_cast<size_t>(run - taken.changes.begin());
    }

    void SelectInQt(EditSelection sel) override
    {
        QTextCursor c(document());
        c.setPosition(DocumentPosition(sel.anchor));
        c.setPosition(DocumentPosition(sel.caret), QTextCursor::KeepAnchor);
        SetCursorKeepingView(c);
    }

    // A view the user scrolled down stays where it is.
    void ScrollCaretIntoView() override
    {
        if (verticalScrollBar()->value() == 0 && textCursor().blockNumber() >= LinesInView())
            ensureCursorVisible();
    }

    void FrameShown() override { ReleaseUnseenLayouts(); }  // a paint need not come between two frames

    EditSelection SelectionInQt() const override
    {
        const QTextCursor c = textCursor();
        auto inText = [&](int pos) { return pos + std::max(0, document()->findBlock(pos).blockNumber()); };
        return {inText(c.anchor()), inText(c.position())};
    }

    std::u16string SelectedAsShown() const override { return FromDisplay(textCursor().selectedText()); }
    bool ShowsText() const override { return !document()->isEmpty(); }
    const char* MenuContext() const override { return "QWidgetTextControl"; }

    void BeforeBasePaint() override
    {
        EditWidget::BeforeBasePaint();
        ReleaseUnseenLayouts();
    }

    // Events of the viewport (mouse, paint, drops, context menu) are the window's too.
    bool viewportEvent(QEvent* e) override
    {
        const bool saved = m_inViewport;
        m_inViewport = true;
        const bool r = Translate(e, [this](QEvent* x) { return QPlainTextEdit::viewportEvent(x); });
        m_inViewport = saved;
        return r;
    }
    QPoint ClientPos(const QPoint& p) const override
    {
        return m_inViewport ? viewport()->mapTo(const_cast<MultiLineEdit*>(this), p) : p;
    }

    // A copy (and the selection Qt offers the desktop) carries the text as the box holds it.
    QMimeData* createMimeDataFromSelection() const override
    {
        auto* mime = new QMimeData;
        mime->setText(ToQString(const_cast<MultiLineEdit*>(this)->SelectedText()));
        return mime;
    }

private:
    // Qt's cursor, without the scrolling to it that Qt does.
    void SetCursorKeepingView(const QTextCursor& c)
    {
        const int x = horizontalScrollBar()->value(), y = verticalScrollBar()->value();
        setTextCursor(c);
        horizontalScrollBar()->setValue(x);
        verticalScrollBar()->setValue(y);
    }

    // The document position of a window-text position. Block k starts at its document
    // position + k in the window text; the block is found by halving, so a long text is
    // not walked.
    int DocumentPosition(int inText) const
    {
        if (inText <= 0)
            return 0;  // where every line of the result box goes in
        const QTextDocument* doc = document();
        int lo = 0, hi = doc->blockCount() - 1;
        while (lo < hi) {
            int mid = lo + (hi - lo + 1) / 2;
            if (doc->findBlockByNumber(mid).position() + mid <= inText)
                lo = mid;
            else
                hi = mid - 1;
        }
        QTextBlock b = doc->findBlockByNumber(lo);
        // Between the CR and the LF of a break: the end of the line.
        return std::min(inText - lo, b.position() + b.length() - 1);
    }

    int LinesInView() const { return viewport()->height() / std::max(1, fontMetrics().lineSpacing()); }

    // A laid-out line keeps its shaped glyphs, about two kilobytes for a result line.
    // Lines that were in view at a paint or a frame and are out of view again give them
    // back; they are laid out anew if they come back into view. So do the lines just
    // below the view that Qt laid out when lines went in on top: those are never
    // painted, and the next lines on top push them down and out of reach.
    void ReleaseUnseenLayouts()
    {
        auto release = [](const QTextBlock& b) {
            if (b.isValid() && b.layout()->lineCount() > 0)
                b.layout()->setText(QString());  // the block's text stays
        };
        // Made on a block, a cursor lays nothing out (placed with setPosition, it would).
        std::vector<QTextCursor> shown;
        QTextBlock b = firstVisibleBlock();
        const int firstShown = b.blockNumber();
        for (int lines = LinesInView() + 2; b.isValid() && lines > 0; b = b.next(), --lines)
            shown.emplace_back(b);
        const int endShown = firstShown + static_cast<int>(shown.size());
        for (; b.isValid() && b.layout()->lineCount() > 0; b = b.next())
            release(b);
        for (const QTextCursor& was : m_inView) {
            const QTextBlock line = was.block();
            if (line.blockNumber() < firstShown || line.blockNumber() >= endShown)
                release(line);
        }
        m_inView = std::move(shown);
    }

    bool m_inViewport = false;
    // The lines in view when last looked at. Cursors, not blocks: the document moves a
    // cursor with its text, and when that text goes (a text set, a line break made or
    // broken) to where it was; a block kept from one frame to the next would point
    // into a table the change has freed or shrunk.
    std::vector<QTextCursor> m_inView;
};

// The single-line edit: each change is the whole line, shown anew.
class SingleLineEdit final : public EditWidget<QLineEdit> {
public:
    explicit SingleLineEdit(QWidget* parent) : EditWidget<QLineEdit>(parent, false)
    {
        setFrame(false);
        setMaxLength(1 << 24);
    }

protected:
    UINT DialogCode() const override { return DLGC_WANTCHARS | DLGC_HASSETSEL | DLGC_WANTARROWS; }

    void ApplyStyle(DWORD style) override
    {
        setAlignment((style & ES_RIGHT) ? Qt::AlignRight : (style & ES_CENTER) ? Qt::AlignHCenter : Qt::AlignLeft);
        setTextMargins((style & WS_BORDER) ? 1 : 0, 0, (style & WS_BORDER) ? 1 : 0, 0);
    }

    size_t ShowChanges(const EditState::Update& taken, size_t from, std::chrono::nanoseconds) override
    {
        if (from < taken.changes.size())
            setText(ToDisplay(taken.TextOf(taken.changes.back())));  // each is the whole line
        return taken.changes.size();
    }

    void SelectInQt(EditSelection sel) override
    {
        const QString shown = text();
        auto toShown = [&](int inText) {
            qsizetype pos = 0;
            for (int m = 0; m < inText && pos < shown.size(); ++pos)
                m += shown[pos] == QChar(u'\n') ? 2 : 1;
            return static_cast<int>(pos);
        };
        const int anchor = toShown(sel.anchor), caret = toShown(sel.caret);
        setSelection(anchor, caret - anchor);
    }

    EditSelection SelectionInQt() const override
    {
        const QString shown = text();
        auto inText = [&](int pos) { return pos + static_cast<int>(shown.left(pos).count(QChar(u'\n'))); };
        const int caret = cursorPosition();
        int anchor = caret;
        if (hasSelectedText())
            anchor = selectionStart() == caret ? selectionEnd() : selectionStart();
        return {inText(anchor), inText(caret)};
    }

    std::u16string SelectedAsShown() const override { return FromDisplay(selectedText()); }
    bool ShowsText() const override { return !text().isEmpty(); }
    const char* MenuContext() const override { return "QLineEdit"; }

    void paintEvent(QPaintEvent* e) override
    {
        QLineEdit::paintEvent(e);
        WindowRecord* rec = Lookup(m_hwnd);
        if (!rec || !(rec->style & WS_BORDER))
            return;
        QPainter p(this);
        p.setPen(gdi::ToQColor(GetSysColor(COLOR_WINDOWFRAME)));
        p.drawRect(rect().adjusted(0, 0, -1, -1));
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
