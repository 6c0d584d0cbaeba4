// What screen readers hear of the layer's windows. Qt builds the AT-SPI tree from each
// widget's accessibility interface; the layer's dialog, button, static and progress bar
// are widgets of its own, so each gets an interface that asks its window, through the
// messages the window already answers (WM_GETTEXT, BM_GETSTATE, PBM_GETPOS...), for
// what the platform's accessibility reports of the same control: role, name, state,
// value. Presses arrive as the messages a click sends. Edits keep the interfaces Qt
// gives its own line and text edits.
#include <QtCore/QCoreApplication>
#include <QtCore/QLocale>
#include <QtCore/QPointer>
#include <QtCore/QTimer>
#include <QtGui/QAccessible>
#include <QtGui/QGuiApplication>
#include <QtWidgets/QAccessibleWidget>
#include <QtWidgets/QWidget>

#include <algorithm>
#include <climits>
#include <new>

#include "platform/user/accessibility_p.h"
#include "platform/user/oleacc.h"
#include "platform/user/registry_p.h"

namespace quillet::user {

namespace {

// Value-change events of a progress bar at most this often: a file's thousand
// positions would otherwise flood the bus and the screen reader's speech queue.
constexpr int kValueEventIntervalMs = 250;

const char* const kRoleProperty = "quilletAccessibleRole";
const char* const kLabelProperty = "quilletLabelledBy";

QString WindowText(HWND h)
{
    auto n = static_cast<int>(SendMessageW(h, WM_GETTEXTLENGTH, 0, 0));
    if (n <= 0)
        return {};
    std::u16string buffer(static_cast<size_t>(n) + 1, u'\0');
    auto got = static_cast<int>(SendMessageW(h, WM_GETTEXT, static_cast<WPARAM>(n) + 1,
                                             reinterpret_cast<LPARAM>(buffer.data())));
    return QString::fromUtf16(buffer.data(), std::clamp(got, 0, n));
}

// "&Open" reads "Open", "A && B" reads "A & B": the marker only underlines.
QString WithoutMnemonic(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == u'&') {
            if (i + 1 < text.size() && text[i + 1] == u'&')
                out += u'&';
            ++i;
            if (i < text.size() && text[i] != u'&')
                out += text[i];
            continue;
        }
        out += text[i];
    }
    return out;
}

DWORD StyleOf(HWND h) { return static_cast<DWORD>(GetWindowLongW(h, GWL_STYLE)); }

// What a static text reads as: its text, the mnemonic marker taken out unless the
// static shows '&' as it is.
QString StaticName(HWND h)
{
    QString text = WindowText(h);
    return (StyleOf(h) & SS_NOPREFIX) ? text : WithoutMnemonic(text);
}

class WindowAccessible : public QAccessibleWidget {
public:
    WindowAccessible(QWidget* widget, HWND hwnd, QAccessible::Role role)
        : QAccessibleWidget(widget, role), m_hwnd(hwnd)
    {
    }

    bool isValid() const override { return QAccessibleWidget::isValid() && IsWindow(m_hwnd); }

    QAccessible::Role role() const override
    {
        if (widget()->property(kRoleProperty).toUInt() == ROLE_SYSTEM_LINK)
            return QAccessible::Link;
        return QAccessibleWidget::role();
    }

protected:
    HWND m_hwnd;
};

class DialogAccessible : public WindowAccessible {
public:
    DialogAccessible(QWidget* w, HWND h) : WindowAccessible(w, h, QAccessible::Dialog) {}

    QString text(QAccessible::Text t) const override
    {
        if (t != QAccessible::Name)
            return QAccessibleWidget::text(t);
        // A window without a caption is the program's, as the task switcher says.
        QString caption = WindowText(m_hwnd);
        return caption.isEmpty() ? QGuiApplication::applicationDisplayName() : caption;
    }
};

class ButtonAccessible : public WindowAccessible {
public:
    ButtonAccessible(QWidget* w, HWND h) : WindowAccessible(w, h, QAccessible::Button) {}

    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Name)
            return WithoutMnemonic(WindowText(m_hwnd));
        return QAccessibleWidget::text(t);
    }

    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        LRESULT st = SendMessageW(m_hwnd, BM_GETSTATE, 0, 0);
        s.pressed = (st & BST_PUSHED) != 0;
        s.focused = s.focused || (st & BST_FOCUS) != 0;
        return s;
    }

    QStringList actionNames() const override
    {
        QStringList names = QAccessibleWidget::actionNames();
        if (widget()->isEnabled())
            names.prepend(pressAction());
        return names;
    }

    void doAction(const QString& name) override
    {
        if (name != pressAction()) {
            QAccessibleWidget::doAction(name);
            return;
        }
        // What a click does: the button tells its parent it was clicked.
        if (widget()->isEnabled())
            SendMessageW(m_hwnd, BM_CLICK, 0, 0);
    }
};

class StaticAccessible : public WindowAccessible {
public:
    StaticAccessible(QWidget* w, HWND h) : WindowAccessible(w, h, QAccessible::StaticText) {}

    QString text(QAccessible::Text t) const override
    {
        if (t != QAccessible::Name)
            return QAccessibleWidget::text(t);
        return StaticName(m_hwnd);
    }

    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        s.readOnly = true;  // as Qt's labels say: text to read, not to edit
        if (role() == QAccessible::Link)
            s.linked = true;
        return s;
    }

    // A static that notifies its parent of clicks can be pressed, a link above all.
    QStringList actionNames() const override
    {
        QStringList names = QAccessibleWidget::actionNames();
        if (Clickable())
            names.prepend(pressAction());
        return names;
    }

    void doAction(const QString& name) override
    {
        if (name != pressAction()) {
            QAccessibleWidget::doAction(name);
            return;
        }
        if (!Clickable())
            return;
        // The click a mouse gives it, at its centre: whatever the control does with a
        // click (a link opens its target) happens.
        QPoint c = widget()->rect().center();
        LPARAM at = MAKELPARAM(static_cast<WORD>(c.x()), static_cast<WORD>(c.y()));
        SendMessageW(m_hwnd, WM_LBUTTONDOWN, MK_LBUTTON, at);
        if (IsWindow(m_hwnd))
            SendMessageW(m_hwnd, WM_LBUTTONUP, 0, at);
    }

private:
    bool Clickable() const { return widget()->isEnabled() && (StyleOf(m_hwnd) & SS_NOTIFY); }
};

class ProgressAccessible : public WindowAccessible, public QAccessibleValueInterface {
public:
    ProgressAccessible(QWidget* w, HWND h) : WindowAccessible(w, h, QAccessible::ProgressBar) {}

    void* interface_cast(QAccessible::InterfaceType t) override
    {
        if (t == QAccessible::ValueInterface)
            return static_cast<QAccessibleValueInterface*>(this);
        return QAccessibleWidget::interface_cast(t);
    }

    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        // The bar's disabled style only keeps the mouse off it; it shows progress all
        // the same, and a screen reader must not call it unavailable.
        s.disabled = false;
        s.readOnly = true;
        return s;
    }

    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Value) {
            long long span = static_cast<long long>(Maximum()) - Minimum();
            if (span <= 0)
                return {};
            return QLocale().toString((static_cast<long long>(Position()) - Minimum()) * 100 / span) +
                   QLocale().percent();
        }
        return QAccessibleWidget::text(t);
    }

    QVariant currentValue() const override { return Position(); }
    void setCurrentValue(const QVariant&) override {}  // the bar only shows
    QVariant maximumValue() const override { return Maximum(); }
    QVariant minimumValue() const override { return Minimum(); }
    QVariant minimumStepSize() const override { return 1; }

private:
    int Position() const { return static_cast<int>(SendMessageW(m_hwnd, PBM_GETPOS, 0, 0)); }
    int Minimum() const { return static_cast<int>(SendMessageW(m_hwnd, PBM_GETRANGE, TRUE, 0)); }
    int Maximum() const { return static_cast<int>(SendMessageW(m_hwnd, PBM_GETRANGE, FALSE, 0)); }
};

AccessibilityObserver g_observer = nullptr;

// Whether anyone hears the events: a screen reader through Qt, or a test.
bool Listening() { return g_observer || QAccessible::isActive(); }

void Notify(QAccessibleEvent* event)
{
    if (g_observer)
        g_observer(event);
    QAccessible::updateAccessibility(event);
}

QRect Box(HWND h)
{
    WindowRecord* rec = Lookup(h);
    return rec ? rec->widget->geometry() : QRect();
}

}  // namespace

// Registered with Qt as the window's interface before anything can ask for one: Qt's
// own factory would otherwise answer for the plain QWidget each of these classes is.
void MakeAccessible(HWND hwnd)
{
    WindowRecord* rec = Lookup(hwnd);
    if (!rec)
        return;
    QAccessibleInterface* iface = nullptr;
    switch (rec->kind) {
    case WindowKind::Dialog: iface = new DialogAccessible(rec->widget, hwnd); break;
    case WindowKind::Button: iface = new ButtonAccessible(rec->widget, hwnd); break;
    case WindowKind::Static: iface = new StaticAccessible(rec->widget, hwnd); break;
    case WindowKind::Progress: iface = new ProgressAccessible(rec->widget, hwnd); break;
    case WindowKind::Edit: return;
    }
    QAccessible::registerAccessibleInterface(iface);
}

void ObserveAccessibilityEvents(AccessibilityObserver observer) { g_observer = observer; }

void ProgressValueChanged(QWidget* bar)
{
    if (!Listening() || bar->property("quilletValueEventDue").toBool())
        return;
    bar->setProperty("quilletValueEventDue", true);
    QPointer<QWidget> target(bar);
    QTimer::singleShot(kValueEventIntervalMs, bar, [target] {
        if (!target)
            return;
        target->setProperty("quilletValueEventDue", false);
        QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(target);
        if (!iface || !iface->valueInterface())
            return;
        QAccessibleValueChangeEvent event(target, iface->valueInterface()->currentValue());
        Notify(&event);
    });
}

void NameFieldsByLabels(HWND dialog)
{
    std::vector<HWND> children = ChildWindows(dialog);
    for (HWND field : children) {
        WindowRecord* rec = Lookup(field);
        if (!rec || rec->kind != WindowKind::Edit)
            continue;
        QWidget* w = rec->widget;
        // A name given some other way stays.
        if (!w->accessibleName().isEmpty() && !w->property(kLabelProperty).isValid())
            continue;
        QRect box = Box(field);
        HWND label = nullptr;
        int labelRight = INT_MIN;
        for (HWND other : children) {
            WindowRecord* o = Lookup(other);
            if (!o || o->kind != WindowKind::Static || !(o->style & WS_VISIBLE) || WindowText(other).isEmpty())
                continue;
            QRect r = Box(other);
            bool sameLine = r.top() <= box.center().y() && box.center().y() <= r.bottom();
            if (sameLine && r.right() < box.left() && r.right() > labelRight) {
                label = other;
                labelRight = r.right();
            }
        }
        if (!label)
            continue;
        QString text = StaticName(label);
        w->setProperty(kLabelProperty, QVariant::fromValue<qulonglong>(reinterpret_cast<ULONG_PTR>(label)));
        if (w->accessibleName() != text)
            w->setAccessibleName(text);
    }
}

void WindowTextChanged(HWND hwnd)
{
    WindowRecord* rec = Lookup(hwnd);
    if (!rec)
        return;
    if (Listening()) {
        QAccessibleEvent event(rec->widget, QAccessible::NameChanged);
        Notify(&event);
    }
    if (rec->kind == WindowKind::Static && rec->parent)
        NameFieldsByLabels(rec->parent);
}

}  // namespace quillet::user

// The values the platform gives these ids.
const MSAAPROPID PROPID_ACC_ROLE = {0xCB905FF2, 0x7BD1, 0x4C05, {0xB3, 0xC8, 0xE6, 0xC2, 0x41, 0x36, 0x4D, 0x70}};
const CLSID CLSID_AccPropServices = {0xB5F8350B, 0x0548, 0x48B1, {0xA6, 0xEE, 0x88, 0xBD, 0x00, 0xB4, 0xA5, 0xE7}};
const IID IID_IAccPropServices = {0x6E26E776, 0x04F0, 0x495D, {0x80, 0xE4, 0x33, 0x30, 0x35, 0x2E, 0x31, 0x69}};

namespace quillet::user {

namespace {

// The role annotation lives on the window's widget, where its accessible interface
// reads it.
class AccPropServices final : public IAccPropServices {
public:
    ULONG AddRef() override { return ++m_refs; }
    ULONG Release() override
    {
        ULONG left = --m_refs;
        if (left == 0)
            delete this;
        return left;
    }

    HRESULT SetHwndProp(HWND hwnd, DWORD idObject, DWORD idChild, MSAAPROPID idProp, VARIANT var) override
    {
        if (!(idProp == PROPID_ACC_ROLE) || var.vt != VT_I4 || var.lVal != ROLE_SYSTEM_LINK)
            return E_INVALIDARG;
        return SetRole(hwnd, idObject, idChild, static_cast<uint>(var.lVal));
    }

    HRESULT ClearHwndProps(HWND hwnd, DWORD idObject, DWORD idChild, const MSAAPROPID* paProps, int cProps) override
    {
        if (!paProps || cProps < 0)
            return E_INVALIDARG;
        for (int i = 0; i < cProps; ++i) {
            if (!(paProps[i] == PROPID_ACC_ROLE))
                continue;
            if (HRESULT hr = SetRole(hwnd, idObject, idChild, 0); FAILED(hr))
                return hr;
        }
        return S_OK;
    }

private:
    static HRESULT SetRole(HWND hwnd, DWORD idObject, DWORD idChild, uint role)
    {
        if (idObject != static_cast<DWORD>(OBJID_CLIENT) || idChild != static_cast<DWORD>(CHILDID_SELF))
            return E_INVALIDARG;
        WindowRecord* rec = Lookup(hwnd);
        if (!rec)
            return E_INVALIDARG;
        rec->widget->setProperty(kRoleProperty, QVariant::fromValue<uint>(role));
        return S_OK;
    }

    ULONG m_refs = 1;
};

}  // namespace

IAccPropServices* NewAccPropServices() { return new (std::nothrow) AccPropServices; }

}  // namespace quillet::user
