// The yardsticks for the desktop program: an empty Qt Widgets dialog with a tray icon, the least
// a Qt tray program can be (its resident memory), and, given a count of labels, the same dialog
// with that many labels in a group box whose texts all change once a second (the least Qt
// Widgets spends showing that many new figures a second, beside the window thread's CPU per poll).
//
//   bench_qt_baseline [seconds [labels]]
//
// Seconds 0 runs until terminated.
#include <QApplication>
#include <QDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QIcon>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QVBoxLayout>
#include <cstdlib>
#include <vector>

namespace {

constexpr int kTickMilliseconds = 1000;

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

// Captions and values in two columns of a group box, as the monitor's window lays out figures.
std::vector<QLabel*> AddLabels(QDialog& dialog, int count)
{
    if (count <= 0)
        return {};
    auto* group = new QGroupBox("Figures");
    auto* grid = new QGridLayout(group);
    std::vector<QLabel*> values;
    for (int row = 0; row < count; ++row) {
        grid->addWidget(new QLabel(QString("Figure %1:").arg(row + 1)), row, 0);
        auto* value = new QLabel;
        value->setTextFormat(Qt::PlainText);
        value->setMinimumWidth(120);
        grid->addWidget(value, row, 1);
        values.push_back(value);
    }
    (new QVBoxLayout(&dialog))->addWidget(group);
    return values;
}

// Texts shaped like the monitor's figures: a rate and a running time.
void ShowTick(const std::vector<QLabel*>& values, int tick)
{
    for (std::size_t i = 0; i < values.size(); ++i) {
        const int figure = tick * 37 + static_cast<int>(i) * 1009;
        values[i]->setText(i % 2 == 0 ? QString("%1.%2 kbit/s").arg(figure % 9000).arg(tick % 10)
                                      : QString("%1:%2:%3")
                                            .arg(tick / 3600, 2, 10, QChar('0'))
                                            .arg(tick / 60 % 60, 2, 10, QChar('0'))
                                            .arg(tick % 60, 2, 10, QChar('0')));
    }
}

} // namespace

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    QDialog dialog;
    dialog.setWindowTitle("Baseline");
    const int labels = argc > 2 ? std::atoi(argv[2]) : 0;
    const std::vector<QLabel*> values = AddLabels(dialog, labels);
    dialog.show();
    QSystemTrayIcon tray(DrawIcon());
    tray.setToolTip("Baseline");
    tray.show();

    int tick = 0;
    QTimer ticks;
    if (labels > 0) {
        QObject::connect(&ticks, &QTimer::timeout, [&] { ShowTick(values, ++tick); });
        ticks.start(kTickMilliseconds);
    }
    const int seconds = argc > 1 ? std::atoi(argv[1]) : 0;
    if (seconds > 0)
        QTimer::singleShot(seconds * 1000, &application, &QApplication::quit);
    return application.exec();
}
