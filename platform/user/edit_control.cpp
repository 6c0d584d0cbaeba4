// The edit control: single-line over QLineEdit, multi-line over QPlainTextEdit.
//
// What the edit holds, its window text, is an EditState: the messages that only read
// or set the text are handled there, from any thread, and a text set is shown at the
// edit's next frame. The document shows "\r\n" as a line break; a lone CR or LF (a file
// name may hold one) shows as its control picture (U+240D, U+240A) and so never splits
// a line.
//
// There is one selection, as on the platform: Qt's cursor, which the user moves with
// the mouse and the keys, and which EM_SETSEL sets, EM_GETSEL reads and EM_REPLACESEL
// replaces, in window-text positions. Those messages, and those of the view
// (EM_GETFIRSTVISIBLELINE, EM_LINESCROLL), run on the edit's own thread (from another
// thread they are handed over), after a text set that waits has been shown, so the
// document is the window text whenever they look at it. A replacement goes into the
// document at once. As on the platform, the first line in view stays the same line
// number when text goes in above it, and the caret of a replacement is scrolled into
// view; a program that wants the user's view kept puts it back itself.
//
// Colours come from the parent's colour request (WM_CTLCOLOREDIT, or WM_CTLCOLORSTATIC
// for a read-only or disabled edit, as on the platform): the brush's colour is the
// background, the context's text colour the text.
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
#include <memory>
#include <optional>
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

// A selection in window-text positions (CR LF counts two): where it was started and
// where the caret is.
struct EditSelection {
    int anchor = 0, caret = 0;
    int Start() const { return std::min(anchor, caret); }
    int End() const { return std::max(anchor, caret); }
};

// What both edits share: the messages, the colours, the context menu, the copy, and the
// frame that shows a text set. Each edit shows the text, the selection and its styles
// its own way (the hooks below), over the Qt widget `Base`.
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
        case EM_SETSEL:
            // Selecting does not scroll on the platform; replacing and the user do.
            ShowTextSet();
            Select(Clamp(static_cast<int>(wParam), static_cast<int>(lParam)));
            return 0;
        case EM_GETSEL: {
            ShowTextSet();
            const EditSelection sel = Selection();
            if (auto* ps = reinterpret_cast<DWORD*>(wParam))
                *ps = static_cast<DWORD>(sel.Start());
            if (auto* pe = reinterpret_cast<DWORD*>(lParam))
                *pe = static_cast<DWORD>(sel.End());
            // Positions that do not fit a word are only in the out-parameters.
            if (sel.End() > 0xFFFF)
                return -1;
            return MAKELONG(static_cast<WORD>(sel.Start()), static_cast<WORD>(sel.End()));
        }
        case EM_REPLACESEL: {
            // Also on a read-only edit: read-only keeps the user from typing, not the
            // program from writing. The caret goes after the new text, into view.
            ShowTextSet();
            auto* text = reinterpret_cast<LPCWSTR>(lParam);
            const EditSelection sel = Selection();
            bool inPlace = false;
            const std::u16string put = m_state->Replace(static_cast<size_t>(sel.Start()), static_cast<size_t>(sel.End()),
                                                        text ? std::u16string_view(text) : std::u16string_view(),
                                                        &inPlace);
            ReplaceInQt(sel, put, inPlace);
            const int caret = sel.Start() + static_cast<int>(put.size());
            Select({caret, caret});
            ScrollCaretIntoView();
            m_frame.Schedule();  // which gives back the glyphs of lines pushed out of view
            return 0;
        }
        case EM_GETFIRSTVISIBLELINE:
            ShowTextSet();
            return FirstVisibleLine();
        case EM_LINESCROLL:
            ShowTextSet();
            return ScrollBy(static_cast<int>(wParam), static_cast<int>(lParam)) ? TRUE : FALSE;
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
            if (QKeyEvent* ke = dynamic_cast<QKeyEvent*>(this->CurrentEvent())) {
                if (ke->matches(QKeySequence::Copy)) {
                    Copy();
                    return 0;
                }
                // The platform's classic edit has no Ctrl+A; a program that wants one
                // handles the key itself.
                if (ke->matches(QKeySequence::SelectAll))
                    return 0;
            }
            return this->RunBaseDefault();
        case WM_SYSKEYDOWN:
            if (wParam == VK_F4 || wParam == VK_SPACE || wParam == VK_F10)
                return DefWindowProcW(h, msg, wParam, lParam);
            return this->RunBaseDefault();
        case WM_LBUTTONDOWN:
            ShowTextSet();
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
    // Shows a text set, with the caret and the view at its start.
    virtual void ShowText(std::u16string_view text) = 0;
    // Puts what EM_REPLACESEL put in the window text in place of `sel` in Qt's text;
    // `inPlace`: no line break around it was made or broken.
    virtual void ReplaceInQt(EditSelection sel, std::u16string_view text, bool inPlace) = 0;
    // Qt's selection on `sel`, without scrolling.
    virtual void SelectInQt(EditSelection sel) = 0;
    // The platform scrolls a replacement's caret into view.
    virtual void ScrollCaretIntoView() {}
    virtual LRESULT FirstVisibleLine() const { return 0; }
    virtual bool ScrollBy(int chars, int lines)
    {
        (void)chars;
        (void)lines;
        return false;  // a single-line edit scrolls no lines
    }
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

    // The window text as it now stands.
    std::u16string WholeText() const { return m_state->Text(0, m_state->Length()); }

    // The widget's events: its frame first.
    bool event(QEvent* e) override { return m_frame.Event(e) || HostedWidget<Base>::event(e); }

    // The text of the selection as the window text holds it. Before a text set that
    // waits is shown, the document still shows the old text: what it shows selected is
    // read back from it.
    std::u16string SelectedText()
    {
        if (m_state->TextSetWaiting())
            return SelectedAsShown();
        const EditSelection sel = Selection();
        return m_state->Text(static_cast<size_t>(sel.Start()), static_cast<size_t>(sel.End() - sel.Start()));
    }

private:
    void ShowTextSet()
    {
        if (std::optional<std::u16string> text = m_state->TakeTextSet()) {
            m_programSelection.reset();
            ShowText(*text);
        }
    }

    // The one selection. A position between the CR and the LF of a line break, which a
    // program may select, shows at the end of the line in Qt; the positions the program
    // gave are kept while Qt's selection is the one they showed as, so EM_GETSEL and a
    // replacement get them back exactly.
    void Select(EditSelection sel)
    {
        SelectInQt(sel);
        m_programSelection = {sel, SelectionInQt()};
    }
    EditSelection Selection() const
    {
        const EditSelection shown = SelectionInQt();
        if (m_programSelection && m_programSelection->shown.anchor == shown.anchor &&
            m_programSelection->shown.caret == shown.caret)
            return m_programSelection->set;
        return shown;
    }

    void ShowFrame()
    {
        ShowTextSet();
        FrameShown();
    }

    // EM_SETSEL's range: -1 as the start takes the selection away and leaves the caret
    // where it is; -1 (or past the end) as the end means the end of the text.
    EditSelection Clamp(int start, int end) const
    {
        const int len = static_cast<int>(m_state->Length());
        if (start == -1) {
            const int caret = Selection().caret;
            return {caret, caret};
        }
        if (end == -1 || end > len)
            end = len;
        return {std::clamp(start, 0, len), std::clamp(end, 0, len)};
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
        ShowTextSet();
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
    struct ProgramSelection {
        EditSelection set, shown;
    };
    std::optional<ProgramSelection> m_programSelection;
    QColor m_background, m_foreground;
};

// The multi-line edit: a document that takes each replacement in place and gives back
// the glyphs of the lines out of view.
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

    void ShowText(std::u16string_view text) override
    {
        setPlainText(ToDisplay(text));
        horizontalScrollBar()->setValue(0);
        verticalScrollBar()->setValue(0);
    }

    void ReplaceInQt(EditSelection sel, std::u16string_view text, bool inPlace) override
    {
        // The first line in view keeps its number, as on the platform, whatever Qt
        // would do to keep its text in view.
        const int x = horizontalScrollBar()->value(), top = verticalScrollBar()->value();
        if (inPlace) {
            // Inside an edit block the cursor does not lay out the lines it is placed
            // on to find its x position: that layout would cost a shaping of the line
            // per insert, and the line would keep its glyphs for good.
            QTextCursor c(document());
            c.beginEditBlock();
            c.setPosition(DocumentPosition(sel.Start()));
            c.setPosition(DocumentPosition(sel.End()), QTextCursor::KeepAnchor);
            c.insertText(ToDisplay(text));
            c.endEditBlock();
        } else {
            // A CR and an LF met or parted at its edges: the lines around it change too.
            setPlainText(ToDisplay(WholeText()));
        }
        horizontalScrollBar()->setValue(x);
        verticalScrollBar()->setValue(top);
    }

    void SelectInQt(EditSelection sel) override
    {
        QTextCursor c(document());
        c.setPosition(DocumentPosition(sel.anchor));
        c.setPosition(DocumentPosition(sel.caret), QTextCursor::KeepAnchor);
        SetCursorKeepingView(c);
    }

    void ScrollCaretIntoView() override { ensureCursorVisible(); }

    // Lines as the platform counts them: with no wrapping, the scroll position is the
    // number of the first line in view.
    LRESULT FirstVisibleLine() const override { return firstVisibleBlock().blockNumber(); }

    bool ScrollBy(int chars, int lines) override
    {
        horizontalScrollBar()->setValue(horizontalScrollBar()->value() + chars * AverageCharWidth(font()));
        verticalScrollBar()->setValue(verticalScrollBar()->value() + lines);
        return true;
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

// The single-line edit: each change shows the whole line anew.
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

    void ShowText(std::u16string_view text) override
    {
        setText(ToDisplay(text));
        setCursorPosition(0);
    }

    void ReplaceInQt(EditSelection, std::u16string_view, bool) override
    {
        setText(ToDisplay(WholeText()));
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
