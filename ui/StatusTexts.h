#pragma once

#include <QCoreApplication>
#include <QString>

// The texts of the status line, in the language the application was given.
namespace StatusText {
inline QString NotConnected() {
    return QCoreApplication::translate("StatusText", "未连接到开发板");
}
inline QString Connected() {
    return QCoreApplication::translate("StatusText", "连接成功");
}
inline QString ConnectFailed() {
    return QCoreApplication::translate("StatusText", "连接失败");
}
inline QString Reading() {
    return QCoreApplication::translate("StatusText", "开始读取...");
}
inline QString Writing() {
    return QCoreApplication::translate("StatusText", "开始写入...");
}
inline QString ReadOk() {
    return QCoreApplication::translate("StatusText", "数据读取成功");
}
inline QString ReadFailed() {
    return QCoreApplication::translate("StatusText", "数据读取失败");
}
inline QString WriteOk() {
    return QCoreApplication::translate("StatusText", "数据写入成功");
}
inline QString WriteFailed() {
    return QCoreApplication::translate("StatusText", "数据写入失败");
}
} // namespace StatusText
