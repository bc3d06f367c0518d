#pragma once

#include "resources/DialogBuilder.h"

#include <QDialog>
#include <QUrl>
#include <functional>

// The About window (145): logo, version, mail and web links, notice; bright on black.
// Normal form: closed by the user (ResultCancel). Splash form: no caption, on top, closes itself
// after the splash time (ResultOk) and ignores Escape and the close box. ResultFailed when the
// window cannot be made.
class CAboutDialog : public QDialog
{
    Q_OBJECT

public:
    static constexpr int kSplashMilliseconds = 5000;
    static constexpr const char* kEmailAddress = "corvalink@example.org";
    static constexpr const char* kWebSite = "corvalink.example.org"; // shown; opened over https

    explicit CAboutDialog(bool splash, QWidget* parent = nullptr);
    ~CAboutDialog() override;

    int exec() override;

    // "v" and the program's version, e.g. "v1.0.0"; false when there is none.
    static bool GetVersionText(QString& text);
    // "mailto:" + address + "?subject=" + the program's title.
    static QUrl MailLink();
    static QUrl WebLink(); // "https://" + the web site + "/"

    // The time every splash made afterwards stays up (tests make it short); 0 restores 5 s.
    static void SetSplashTime(int milliseconds);
    // Who opens the links; an empty function restores QDesktopServices::openUrl.
    using LinkOpener = std::function<void(const QUrl&)>;
    static void SetLinkOpener(LinkOpener opener);

    bool IsSplash() const { return splash; }
    bool InitFailed() const { return initFailed; }
    const CDialogControls& Controls() const { return controls; }

protected:
    void reject() override;
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void timerEvent(QTimerEvent* event) override;

private:
    void Initialise();
    void SetLinkFonts();
    void MakeSplash();
    void OpenLink(const QUrl& url);

    bool splash;
    int splashTimerId = 0;
    bool initFailed = false;
    CDialogControls controls;
};
