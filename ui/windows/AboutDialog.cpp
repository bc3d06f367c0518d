#include "ui/windows/AboutDialog.h"

#include "resources/Artwork.h"
#include "resources/StringIds.h"
#include "resources/StringTable.h"

#include <QDesktopServices>
#include <QPainter>
#include <QTimerEvent>
#include <algorithm>

namespace {

constexpr int kLinkFontHeight = 19; // pixels from the top of the tallest letter to the lowest
constexpr int kSmallestLinkFontHeight = 10;
const QColor kOrange(255, 175, 0);
const QColor kGreen(0, 255, 0);

int& SplashTime()
{
    static int milliseconds = CAboutDialog::kSplashMilliseconds;
    return milliseconds;
}

CAboutDialog::LinkOpener& Opener()
{
    static CAboutDialog::LinkOpener opener;
    return opener;
}

// "Times New Roman" whose letters fill `height` pixels from ascent to descent.
QFont LinkFont(int height, bool underline)
{
    QFont font(QStringLiteral("Times New Roman"));
    font.setStyleHint(QFont::Serif);
    font.setWeight(QFont::Normal);
    font.setPixelSize(height);
    const int cell = QFontMetrics(font).height();
    if (cell > height) {
        font.setPixelSize(std::max(1, height * height / cell));
    }
    font.setUnderline(underline);
    return font;
}

} // namespace

CAboutDialog::CAboutDialog(bool splash, QWidget* parent) : QDialog(parent), splash(splash)
{
    Initialise();
}

CAboutDialog::~CAboutDialog() = default;

void CAboutDialog::Initialise()
{
    using namespace dialogs;
    controls = CDialogBuilder::Build(AboutDialogTemplate(), *this);

    QString version;
    initFailed = !GetVersionText(version);

    // Bright texts on black, the dialog itself included.
    QPalette black = palette();
    black.setColor(QPalette::Window, Qt::black);
    setPalette(black);
    setAutoFillBackground(true);
    for (int id : {IDC_EMAIL_LABEL, IDC_EMAIL_LINK, IDC_WEB_LABEL, IDC_WEB_LINK}) {
        CDialogBuilder::SetTextColour(controls.Control(id), kOrange);
    }
    for (int id : {IDC_NOTICE, IDC_VERSION}) {
        CDialogBuilder::SetTextColour(controls.Control(id), kGreen);
    }

    controls.Get<QLabel>(IDC_VERSION)->setText(version);
    controls.Get<QLabel>(IDC_EMAIL_LINK)->setText(QString::fromLatin1(kEmailAddress));
    controls.Get<QLabel>(IDC_WEB_LINK)->setText(QString::fromLatin1(kWebSite));
    SetLinkFonts();
    for (int id : {IDC_EMAIL_LINK, IDC_WEB_LINK}) {
        controls.Control(id)->setCursor(CArtwork::HandCursor());
    }
    connect(controls.Get<CClickableLabel>(IDC_EMAIL_LINK), &CClickableLabel::Clicked, this,
            [this] { OpenLink(MailLink()); });
    connect(controls.Get<CClickableLabel>(IDC_WEB_LINK), &CClickableLabel::Clicked, this,
            [this] { OpenLink(WebLink()); });

    // The logo fills its place, drawn for the screen's pixel density.
    auto* logo = controls.Get<QLabel>(IDC_LOGO);
    const QPixmap picture = CArtwork::Logo(devicePixelRatioF());
    logo->setScaledContents(true);
    logo->setPixmap(picture);
    logo->resize(logo->width(), logo->width() * CArtwork::kLogoHeight / CArtwork::kLogoWidth);

    if (splash) {
        MakeSplash();
    } else {
        setWindowIcon(CArtwork::Icon(artwork::IDI_ACTIVE));
    }
}

void CAboutDialog::SetLinkFonts()
{
    using namespace dialogs;
    // A caption may use the gap up to its link, as its text is wider in the faces found here.
    for (const auto& [caption, link] :
         {std::pair{IDC_EMAIL_LABEL, IDC_EMAIL_LINK}, std::pair{IDC_WEB_LABEL, IDC_WEB_LINK}}) {
        QWidget* label = controls.Control(caption);
        const int room = controls.Control(link)->x() - controls.Units().ToPixelsX(2) - label->x();
        label->resize(std::max(label->width(), room), label->height());
    }
    // The fonts' full height where the texts fit their places, smaller where they would not.
    const int ids[] = {IDC_EMAIL_LABEL, IDC_EMAIL_LINK, IDC_WEB_LABEL, IDC_WEB_LINK};
    const auto fits = [&](const QFont& font) {
        const QFontMetrics metrics(font);
        for (int id : ids) {
            const auto* label = controls.Get<QLabel>(id);
            if (metrics.horizontalAdvance(label->text()) > label->width()) {
                return false;
            }
        }
        return true;
    };
    int height = kLinkFontHeight;
    while (height > kSmallestLinkFontHeight && !fits(LinkFont(height, false))) {
        --height;
    }
    for (int id : {IDC_EMAIL_LINK, IDC_WEB_LINK}) {
        controls.Control(id)->setFont(LinkFont(height, true));
    }
    for (int id : {IDC_EMAIL_LABEL, IDC_WEB_LABEL}) {
        controls.Control(id)->setFont(LinkFont(height, false));
    }
}

void CAboutDialog::MakeSplash()
{
    // No caption bar, a thin frame, above every other window; the client area keeps its size.
    setWindowTitle(QString());
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
}

void CAboutDialog::paintEvent(QPaintEvent* event)
{
    QDialog::paintEvent(event);
    if (!splash) {
        return;
    }
    // The frame that stays where the caption went: a raised edge around a sunken one.
    QPainter painter(this);
    const QRect outer = rect().adjusted(0, 0, -1, -1);
    painter.setPen(QColor(0xC0, 0xC0, 0xC0));
    painter.drawRect(outer);
    painter.setPen(QColor(0x40, 0x40, 0x40));
    painter.drawRect(outer.adjusted(1, 1, -1, -1));
}

int CAboutDialog::exec()
{
    if (initFailed) {
        return dialogs::ResultFailed;
    }
    return QDialog::exec();
}

void CAboutDialog::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (splash && splashTimerId == 0) {
        splashTimerId = startTimer(SplashTime());
    }
}

void CAboutDialog::timerEvent(QTimerEvent* event)
{
    if (event->timerId() != splashTimerId || splashTimerId == 0) {
        QDialog::timerEvent(event);
        return;
    }
    killTimer(splashTimerId);
    splash = false;
    splashTimerId = 0;
    done(dialogs::ResultOk);
}

void CAboutDialog::reject()
{
    // Nobody closes the splash but its timer.
    if (splash) {
        return;
    }
    splashTimerId = 0;
    done(dialogs::ResultCancel);
}

bool CAboutDialog::GetVersionText(QString& text)
{
    const QString version = QStringLiteral(CORVALINK_VERSION);
    if (version.isEmpty()) {
        return false;
    }
    text = QStringLiteral("v") + version;
    return true;
}

QUrl CAboutDialog::MailLink()
{
    std::string title;
    CStringTable::Load(strings::IDS_APP_TITLE, title);
    return QUrl(QStringLiteral("mailto:") + QString::fromLatin1(kEmailAddress) +
                QStringLiteral("?subject=") + QString::fromLocal8Bit(title));
}

QUrl CAboutDialog::WebLink()
{
    return QUrl(QStringLiteral("https://") + QString::fromLatin1(kWebSite) + QStringLiteral("/"));
}

void CAboutDialog::SetSplashTime(int milliseconds)
{
    SplashTime() = milliseconds > 0 ? milliseconds : kSplashMilliseconds;
}

void CAboutDialog::SetLinkOpener(LinkOpener opener)
{
    Opener() = std::move(opener);
}

void CAboutDialog::OpenLink(const QUrl& url)
{
    // A link that cannot be opened is not reported.
    if (Opener()) {
        Opener()(url);
    } else {
        QDesktopServices::openUrl(url);
    }
}
