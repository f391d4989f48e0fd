#pragma once

#include <QString>

// The texts of the status line.
namespace StatusText {
inline const QString NotConnected = QStringLiteral("未连接到开发板");
inline const QString Connected = QStringLiteral("连接成功");
inline const QString ConnectFailed = QStringLiteral("连接失败");
inline const QString Reading = QStringLiteral("开始读取...");
inline const QString Writing = QStringLiteral("开始写入...");
inline const QString ReadOk = QStringLiteral("数据读取成功");
inline const QString ReadFailed = QStringLiteral("数据读取失败");
inline const QString WriteOk = QStringLiteral("数据写入成功");
inline const QString WriteFailed = QStringLiteral("数据写入失败");
} // namespace StatusText
