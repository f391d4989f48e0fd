#pragma once

#include <QStringList>

// The languages the window speaks: Chinese, the language its texts are written in, and English from the
// translation built into the program.
namespace Translation {
inline const QString Chinese = QStringLiteral("zh");
inline const QString English = QStringLiteral("en");
inline const QStringList Languages{Chinese, English};

// Installs the translation for the language, one of Languages, before any window is built; false when the
// translation cannot be loaded.
bool Install(const QString &language);
} // namespace Translation
