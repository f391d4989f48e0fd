#pragma once

#include <QCoreApplication>
#include <QString>

// The texts of the status line, as written in the source; Translated gives them in the installed language.
namespace StatusText {
inline constexpr char NotConnected[] = QT_TRANSLATE_NOOP("StatusText", "未连接到开发板");
inline constexpr char Connected[] = QT_TRANSLATE_NOOP("StatusText", "连接成功");
inline constexpr char ConnectFailed[] = QT_TRANSLATE_NOOP("StatusText", "连接失败");
inline constexpr char Reading[] = QT_TRANSLATE_NOOP("StatusText", "开始读取...");
inline constexpr char Writing[] = QT_TRANSLATE_NOOP("StatusText", "开始写入...");
inline constexpr char ReadOk[] = QT_TRANSLATE_NOOP("StatusText", "数据读取成功");
inline constexpr char ReadFailed[] = QT_TRANSLATE_NOOP("StatusText", "数据读取失败");
inline constexpr char WriteOk[] = QT_TRANSLATE_NOOP("StatusText", "数据写入成功");
inline constexpr char WriteFailed[] = QT_TRANSLATE_NOOP("StatusText", "数据写入失败");

inline QString Translated(const char *text) {
    return QCoreApplication::translate("StatusText", text);
}
} // namespace StatusText
