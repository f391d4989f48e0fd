#pragma once

#include <QString>

inline const QString ApplicationTitle = QStringLiteral("Quorvan系列上位机演示程序");

// Gives the application its title (shown on the task bar and in error reports), its icon, and the desktop
// entry that desktops match its windows with.
void SetUpApplication();
