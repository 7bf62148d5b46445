/*
 * Shows one QML window and runs until it is closed, or returns 1 at once when the QML gave no
 * window as its first root object. With the environment variable set, it instead prints the
 * wall-clock time of the first swapped frame and exits with 0.
 */
#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQuickWindow>

#include <chrono>
#include <cstdio>

int main(int argc, char *argv[])
{
    QGuiApplication app(argc, argv);
    QQmlApplicationEngine engine;
    engine.load(QUrl(u"qrc:/qt/qml/BareWindow/Main.qml"_qs));
    const QList<QObject *> roots = engine.rootObjects();
    auto *window = roots.isEmpty() ? nullptr : qobject_cast<QQuickWindow *>(roots.constFirst());
    if (!window)
        return 1;
    // Reports its first frame the way the launcher does, so that both are measured alike.
    if (qEnvironmentVariableIsSet("KAVNIR_REPORT_FIRST_FRAME")) {
        QObject::connect(
            window, &QQuickWindow::frameSwapped, &app,
            [] {
                const auto now = std::chrono::system_clock::now().time_since_epoch();
                std::printf("first-frame-epoch-ns %lld\n",
                            static_cast<long long>(std::chrono::nanoseconds(now).count()));
                // Output to a pipe is held in a buffer, so the flush hands the line to its reader
                // at once.
                std::fflush(stdout);
                QCoreApplication::exit(0);
            },
            Qt::SingleShotConnection);
    }
    return app.exec();
}
