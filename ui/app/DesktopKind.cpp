/*
 * Matches Qt's platform name by prefix, so "wayland-egl" counts too.
 */
#include "ui/app/DesktopKind.h"

#include <QGuiApplication>
#include <QString>

bool CDesktopKind::IsWayland()
{
    return QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
}
