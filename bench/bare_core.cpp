// The floor for the start of any Qt program without a display: a bare
// QCoreApplication that starts its event loop and leaves it at once.
#include <QCoreApplication>
#include <QTimer>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTimer::singleShot(0, &app, &QCoreApplication::quit);
    return QCoreApplication::exec();
}
