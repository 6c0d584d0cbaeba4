// Drags the files named on its command line as a Shift-drag from a file manager does,
// proposing a move. Usage: quillet_drag_source OFFERS FILE...; OFFERS lists what each
// drag in turn offers, "copy+move" or "move", comma-separated. A press in its window
// starts the next drag; after the last it exits. It says on its standard output, one
// line each, what the test needs to steer it: "over X Y" where the pointer moves over
// its window outside a drag (Wayland tells no client where its window is), "answer
// ACTION" when the window under the pointer answers the drag anew, and "done ACTION"
// with the action the drop was finished with (ignore: refused or cancelled).
#include <QtCore/QFileInfo>
#include <QtCore/QMimeData>
#include <QtCore/QUrl>
#include <QtGui/QDrag>
#include <QtGui/QMouseEvent>
#include <QtWidgets/QApplication>
#include <QtWidgets/QWidget>

#include <cstdio>

namespace {

const char* Name(Qt::DropAction action)
{
    switch (action) {
    case Qt::CopyAction: return "copy";
    case Qt::MoveAction: return "move";
    case Qt::LinkAction: return "link";
    default: return "ignore";
    }
}

class DragSource : public QWidget {
public:
    DragSource(QList<Qt::DropActions> offers, QList<QUrl> urls) : m_offers(std::move(offers)), m_urls(std::move(urls))
    {
        setMouseTracking(true);
    }

protected:
    void mouseMoveEvent(QMouseEvent* e) override
    {
        if (e->buttons() == Qt::NoButton) {
            const QPoint at = e->position().toPoint();
            std::printf("over %d %d\n", at.x(), at.y());
            std::fflush(stdout);
        }
    }
    void mousePressEvent(QMouseEvent*) override
    {
        if (m_offers.isEmpty())
            return;
        auto* drag = new QDrag(this);
        auto* data = new QMimeData;
        data->setUrls(m_urls);
        drag->setMimeData(data);
        QObject::connect(drag, &QDrag::actionChanged, [](Qt::DropAction action) {
            std::printf("answer %s\n", Name(action));
            std::fflush(stdout);
        });
        const Qt::DropAction done = drag->exec(m_offers.takeFirst(), Qt::MoveAction);
        std::printf("done %s\n", Name(done));
        std::fflush(stdout);
        if (m_offers.isEmpty())
            QApplication::exit(0);
    }

private:
    QList<Qt::DropActions> m_offers;
    QList<QUrl> m_urls;
};

}  // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    if (argc < 3)
        return 2;
    QList<Qt::DropActions> offers;
    for (const QString& offer : QString::fromLatin1(argv[1]).split(u','))
        offers << (offer == u"move" ? Qt::DropActions(Qt::MoveAction) : Qt::CopyAction | Qt::MoveAction);
    QList<QUrl> urls;
    for (int i = 2; i < argc; ++i)
        urls << QUrl::fromLocalFile(QFileInfo(QString::fromLocal8Bit(argv[i])).absoluteFilePath());
    DragSource source(offers, urls);
    source.setWindowFlags(Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    source.setGeometry(0, 0, 160, 160);
    source.show();
    return app.exec();
}
