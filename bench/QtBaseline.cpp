// The yardstick for the desktop program's resident memory: an empty Qt Widgets dialog with a
// tray icon, the least a Qt tray program can be. It runs until it is terminated, or for the
// given number of seconds.
//
//   bench_qt_baseline [seconds]
#include <QApplication>
#include <QDialog>
#include <QIcon>
#include <QPainter>
#include <QPixmap>
#include <QSystemTrayIcon>
#include <QTimer>
#include <cstdlib>

namespace {

// A small drawn icon, as the program draws its own.
QIcon DrawIcon()
{
    QPixmap picture(16, 16);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setBrush(Qt::darkGreen);
    painter.drawEllipse(1, 1, 14, 14);
    return QIcon(picture);
}

} // namespace

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    QDialog dialog;
    dialog.setWindowTitle("Baseline");
    dialog.show();
    QSystemTrayIcon tray(DrawIcon());
    tray.setToolTip("Baseline");
    tray.show();
    if (argc > 1)
        QTimer::singleShot(std::atoi(argv[1]) * 1000, &application, &QApplication::quit);
    return application.exec();
}
